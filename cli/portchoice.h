#pragma once

#include <optional>
#include <string>
#include <vector>

// The port `send` writes to, and why that one.
struct PortChoice {
    std::string name;
    const char* how; // "given", "remembered" or "first listed"
};

// The port named by --port; else the remembered one when it agrees with the
// port list (`remembered` is its position); else the only port listed.
// CommandFailure when there is none (the port exit status), and when several
// are listed and none chosen (the usage exit status, naming the ports): the
// first port listed is as likely a built-in one as the dialer.
PortChoice choosePort(const std::string& given, const std::vector<std::string>& listed,
                      std::optional<int> remembered);

// "Using port ttyUSB0 (remembered)"
std::string usingPortLine(const PortChoice& choice);
