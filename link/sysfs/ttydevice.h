#pragma once

#include <optional>
#include <string>

// What the kernel tells of a serial device under /sys: the driver behind it,
// the latency timer of a driver that has one, and the USB device it is part of.
struct TtyDevice {
    std::string driver;              // "ftdi_sio", "cp210x", "cdc_acm"; empty when unknown
    std::optional<int> latencyTimer; // milliseconds; none where the driver has no timer
    std::string usbId;               // "0403:6001", USB vendor and product; empty off USB
    // The USB interface the port is on: its class and protocol, two hex digits
    // each ("02" and "01": a modem's AT commands); empty off USB.
    std::string interfaceClass;
    std::string interfaceProtocol;
    // The device numbers of the tty and of its USB device, "188:0", by which
    // udev keeps their properties; empty when unknown.
    std::string ttyNumbers;
    std::string usbNumbers;
};

// The kernel's device tree, at /sys or, for tests, at a folder laid out as it.
class SysfsTree {
public:
    explicit SysfsTree(std::string root = "/sys") : root_(std::move(root)) {}

    const std::string& root() const { return root_; }

    // The device of a port, by the name of its node under /dev ("ttyUSB0");
    // all empty for a device the kernel lists under no tty (a pseudo-terminal).
    TtyDevice device(const std::string& ttyName) const;

private:
    std::string root_;
};

// The name of the node a port name opens, after every link: "ttyUSB0" for
// "ttyUSB0", "/dev/ttyUSB0" or a /dev/serial/by-id link to it.
std::string ttyNameOf(const std::string& portName);
