#pragma once

#include <string>

#include <unistd.h>

// A missing device's name that no other test opens at the same time, in this
// program or in another one: the serial layer takes a lock file named after
// the device in the machine-wide lock folder while it tries to open it, so
// two tests trying one name at once would see each other's lock instead of a
// missing device.
inline std::string ownDeviceName(const std::string& stem) {
    return stem + "-" + std::to_string(::getpid());
}
