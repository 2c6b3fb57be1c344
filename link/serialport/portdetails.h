#pragma once

#include "link/sysfs/ttydevice.h"

#include <optional>
#include <string>
#include <vector>

// What the system tells of a serial port beyond its name, for a person
// choosing among several: empty texts where it tells nothing.
struct PortDetails {
    std::string name;        // as the port list gives it
    std::string description; // the device's own name, "USB Serial"
    std::string maker;       // its manufacturer
    std::string usbId;       // "1a86:7523", USB vendor and product; empty off USB
    std::string serialNumber;
    std::string byId;   // the name under /dev/serial/by-id that leads to it
    std::string holder; // who has it open or locked, "minicom (pid 812)"; empty when free
    std::string driver; // the kernel's driver behind it, "ftdi_sio"
    std::optional<int> latencyTimer; // the driver's latency timer in ms, where it has one
};

// What the system's port enumeration and `sysfs` tell of each port named, in
// that order: the name, description, maker, USB identity, serial number,
// driver and latency timer, without the by-id name and the holder, which take
// a look through every process. A bare name is a device under /dev. No port
// is opened to find out.
std::vector<PortDetails> systemPortDetails(const std::vector<std::string>& names,
                                           const SysfsTree& sysfs = SysfsTree());

// All details of each port named, in that order: systemPortDetails, then the
// by-id name and the holder. A port is held when a process this user may look
// into has it open, or a live process holds its lock file.
std::vector<PortDetails> portDetails(const std::vector<std::string>& names,
                                     const SysfsTree& sysfs = SysfsTree());

// The details after the name, as one line: "USB Serial, QinHeng Electronics,
// USB 1a86:7523, serial number 0001, driver ch341", what is known in that
// order; empty when nothing is.
std::string detailsLine(const PortDetails& port);
