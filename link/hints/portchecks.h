#pragma once

#include "hints.h"

#include <optional>
#include <string>
#include <vector>

// The checks of what may keep a serial port from working, each with its
// verdict and, where something is wrong, the cure. `doctor` prints them all;
// the hint of a port's failure says those that bear on it, so both speak
// from the same checks. Free of Qt; the machine comes through SystemFacts.

enum class Verdict {
    Ok,
    Note,  // worth knowing, but in nobody's way: the port works, slower or unremembered
    Fails, // stands in the way
};

struct CheckResult {
    Verdict verdict = Verdict::Ok;
    std::string found; // what the check found, in a sentence or two
    std::string cure;  // what to do, one line; empty where there is nothing to do

    bool operator==(const CheckResult&) const = default;
};

// The device a port name opens, by its path ("/dev/ttyUSB0").
CheckResult deviceCheck(const std::string& device, const SystemFacts& facts);
// Its group, whether the user is in it and whether this session has it; none
// when the device is not there.
std::optional<CheckResult> groupCheck(const std::string& device, const SystemFacts& facts);
// Who holds it: a lock file of a live process, a stale one, a process that
// has it open. `refused`: the port was refused as busy, so whoever has it
// open holds it, and someone out of sight does when nobody is found.
CheckResult holderCheck(const std::string& device, const std::vector<RunningProcess>& processes,
                        const SystemFacts& facts, bool refused = false);
// Whether ModemManager runs and would probe the port, by its filter policy
// and the udev properties that keep it off.
CheckResult modemManagerCheck(const std::string& device,
                              const std::vector<RunningProcess>& processes,
                              const SystemFacts& facts);
// Whether brltty is installed with udev rules that take the adapter for a
// braille display.
CheckResult brlttyCheck(const std::string& device, const SystemFacts& facts);
// The driver's latency timer and whether low latency lowers it; none for a
// device without a driver the kernel names (a pseudo-terminal).
std::optional<CheckResult> latencyCheck(const std::string& device, const SystemFacts& facts);
// The settings store's folder: its owner, group and mode, and whether the
// user may write in it.
CheckResult storeCheck(const std::string& storePath, const SystemFacts& facts);

// Every check of one port (its name as listed), in the order doctor says them.
std::vector<CheckResult> portChecks(const std::string& portName, const SystemFacts& facts);

// The last line of every port failure's hint.
inline constexpr std::string_view DoctorAdvice = "Run 'tarvik-programmer doctor' for a full check.";
