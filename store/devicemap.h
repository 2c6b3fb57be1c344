#pragma once

#include "settingsstore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The serial device map (DeviceMapKey): one string value a port, its device
// name. A simulated dialer lists its pseudo-terminal there while it runs, with
// its process id and its start time beside it as integer values of their own
// (the entry's name with ProcessIdSuffix and StartTimeSuffix), so that the
// entry of one that was killed without a chance to remove it is known: no
// process of that id runs, or the one that does started at another time (the
// id was given again). An entry without a process id (one an administrator
// made) is always kept.

inline constexpr std::string_view ProcessIdSuffix = ".ProcessId";
inline constexpr std::string_view StartTimeSuffix = ".StartTime";

// When a process started, in clock ticks after the boot: field 22 of its
// /proc/PID/stat line `statLine`; nothing when the line has no such field.
[[nodiscard]] std::optional<std::uint64_t> startTimeInStat(std::string_view statLine);

// The start time of the process `process`; nothing when it cannot be read
// (no such process, or one hidden from this user).
[[nodiscard]] std::optional<std::uint64_t> processStartTime(pid_t process);

// The ports of the map, in the order of the store, without the entries whose
// process is gone; none when the map cannot be read.
[[nodiscard]] std::vector<std::string> listedPorts(SettingsStore& store);

// The port list that the window, `ports` and `send` show (the serial
// component's ListPortNames): `systemNames`, the ports the system enumerates,
// in their order, then each port of the map not yet among them.
[[nodiscard]] std::vector<std::string> portList(std::vector<std::string> systemNames,
                                                SettingsStore& store);

// Lists `port` under `name` for this process, and drops the entries whose
// process is gone, under one hold of the writers' lock. False when the key cannot be
// opened or created; AppError when the store is refused or cannot be written.
[[nodiscard]] bool listPort(SettingsStore& store, const std::string& name, const std::string& port);

// Removes the entry `name` and its process id.
void unlistPort(SettingsStore& store, const std::string& name);
