#include "devicemap.h"

#include "core/error.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

// The name of the process id value beside the entry `name`.
std::string processIdName(const std::string& name) {
    return name + std::string(ProcessIdSuffix);
}

// The process id recorded beside the entry `name`, if any.
std::optional<pid_t> processOf(const SettingsKey& key, const std::string& name) {
    try {
        return static_cast<pid_t>(key.readInteger(processIdName(name)));
    } catch (const AppError&) {
        return std::nullopt; // a value missing, not a number or unreadable names no process
    }
}

bool gone(pid_t process) {
    // Another user's process cannot be signalled, but it is there.
    return process <= 0 || (::kill(process, 0) != 0 && errno == ESRCH);
}

bool isGone(const SettingsKey& key, const std::string& name) {
    const std::optional<pid_t> process = processOf(key, name);
    return process && gone(*process);
}

} // namespace

std::vector<std::string> listedPorts(SettingsStore& store) {
    std::vector<std::string> ports;
    const auto key = store.openKeyReadOnly(DeviceMapKey);
    if (!key) {
        return ports;
    }
    for (const auto& [name, port] : key->stringValues()) {
        if (!isGone(*key, name)) {
            ports.push_back(port);
        }
    }
    return ports;
}

std::vector<std::string> portList(std::vector<std::string> systemNames, SettingsStore& store) {
    std::vector<std::string> names = std::move(systemNames);
    for (std::string& port : listedPorts(store)) {
        if (std::find(names.begin(), names.end(), port) == names.end()) {
            names.push_back(std::move(port));
        }
    }
    return names;
}

bool listPort(SettingsStore& store, const std::string& name, const std::string& port) {
    const auto key = store.openKey(DeviceMapKey, true);
    if (!key) {
        return false;
    }
    std::vector<std::string> stale;
    for (const auto& [entry, data] : key->stringValues()) {
        if (isGone(*key, entry)) {
            stale.push_back(entry);
            stale.push_back(processIdName(entry));
        }
    }
    key->deleteValues(stale);
    const std::string idName = processIdName(name);
    key->writeValues({{name, encodeString(port)},
                      {idName, encodeDword(static_cast<std::uint32_t>(::getpid()))}});
    return true;
}

void unlistPort(SettingsStore& store, const std::string& name) {
    if (const auto key = store.openKey(DeviceMapKey, false)) {
        key->deleteValues({name, processIdName(name)});
    }
}
