#pragma once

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
};

// The details of each port named, in that order. A bare name is a device under
// /dev; a port is held when a process this user may look into has it open, or
// a live process holds its lock file.
std::vector<PortDetails> portDetails(const std::vector<std::string>& names);
