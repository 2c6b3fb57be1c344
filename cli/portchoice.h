#pragma once

#include <optional>
#include <string>
#include <vector>

// The port `send` writes to, and why that one.
struct PortChoice {
    std::string name;
    const char* how; // "given", "remembered", "first listed", "the only adapter" or "listed"
};

// Without --port: the remembered port when it agrees with the port list
// (`remembered` is its position); else the only port listed that is not a
// built-in ttyS* one. CommandFailure when there is none (the port exit
// status), and when several are listed and none chosen (the usage exit
// status, naming the ports): the first port listed is as likely a built-in
// one as the dialer.
PortChoice choosePort(const std::vector<std::string>& listed, std::optional<int> remembered);

// Every port named by --port, in order; with --all-ports (`all`) after them
// every port listed but not given, except the built-in ttyS* ports, which
// are the system's own (a console, a modem on the board); with neither, the
// one choosePort picks. CommandFailure (the port exit status) when
// --all-ports finds none.
std::vector<PortChoice> choosePorts(const std::vector<std::string>& given, bool all,
                                    const std::vector<std::string>& listed,
                                    std::optional<int> remembered);

// CommandFailure (the usage exit status) when two of the ports are one
// device, the device file a name opens: a /dev/serial/by-id name and the
// ttyUSB name it stands for count as one.
void refuseSameDevice(const std::vector<PortChoice>& ports);

// "Using port ttyUSB0 (remembered)"
std::string usingPortLine(const PortChoice& choice);
