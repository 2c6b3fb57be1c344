#pragma once

#include "commandline.h"

#include "link/hints/hints.h"
#include "link/serialport/portnames.h"

#include <string>
#include <vector>

// What doctor says: each port's checks and the settings store's, one verdict
// a line, the cure on the line after it where something is wrong.
struct DoctorReport {
    std::string text;
    bool blocked = false; // something stands in the way
};

// The checks of each of `ports` (as listed, or as named with --port) and of
// the settings store at `storePath`. No port at all stands in the way.
DoctorReport doctorReport(const std::vector<std::string>& ports, const std::string& storePath,
                          const SystemFacts& facts);

// doctor [--port PORT]...: the report, for the ports named or else every port
// listed; Success when nothing stands in the way, Blocked when something does.
ExitCode doctorCommand(const Invocation& invocation, const SystemPortNames& systemPorts);
