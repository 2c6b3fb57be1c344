#pragma once

#include "settingsstore.h"

#include <string>
#include <vector>

// The serial device map (DeviceMapKey): one string value a port, its device
// name. A simulated dialer lists its pseudo-terminal there while it runs, with
// its process id beside it as an integer value of its own (the entry's name
// with ProcessIdSuffix), so that the entry of one that was killed without a
// chance to remove it is known: its process is gone. An entry without a
// process id (one an administrator made) is always kept.

inline constexpr std::string_view ProcessIdSuffix = ".ProcessId";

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
