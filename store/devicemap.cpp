#include "devicemap.h"

#include "core/error.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// The name of the process id value beside the entry `name`.
std::string processIdName(const std::string& name) {
    return name + std::string(ProcessIdSuffix);
}

std::string startTimeName(const std::string& name) {
    return name + std::string(StartTimeSuffix);
}

// What `read` gives, or nothing when it raises: a value missing, not a
// number or unreadable names no process.
template <typename Read> auto whenReadable(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// The process id recorded beside the entry `name`, if any.
std::optional<pid_t> processOf(const SettingsKey& key, const std::string& name) {
    return whenReadable([&] { return static_cast<pid_t>(key.readInteger(processIdName(name))); });
}

std::optional<std::uint64_t> startTimeOf(const SettingsKey& key, const std::string& name) {
    return whenReadable([&] { return key.readWideInteger(startTimeName(name)); });
}

bool isGone(const SettingsKey& key, const std::string& name) {
    const std::optional<pid_t> process = processOf(key, name);
    if (!process) {
        return false;
    }
    if (*process <= 0) {
        return true;
    }
    if (const std::optional<std::uint64_t> started = processStartTime(*process)) {
        return started != startTimeOf(key, name);
    }
    // Hidden from this user, another user's process cannot be signalled
    // either, but it is there.
    return ::kill(*process, 0) != 0 && errno == ESRCH;
}

} // namespace

std::optional<std::uint64_t> startTimeInStat(std::string_view statLine) {
    // The command's name, in parentheses after the id, may hold blanks and
    // parentheses itself: the fields are counted from the last ")", which
    // ends field 2.
    const std::size_t nameEnd = statLine.rfind(')');
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = statLine.substr(nameEnd + 1);
    for (int field = 3;; ++field) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(start);
        const std::string_view text = rest.substr(0, rest.find(' '));
        if (field == 22) {
            std::uint64_t ticks = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), ticks);
            const bool whole = error == std::errc() && end == text.data() + text.size();
            return whole ? std::optional(ticks) : std::nullopt;
        }
        rest.remove_prefix(text.size());
    }
}

std::optional<std::uint64_t> processStartTime(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    return startTimeInStat(line);
}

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
            stale.insert(stale.end(), {entry, processIdName(entry), startTimeName(entry)});
        }
    }
    key->deleteValues(stale);
    // StoredValue holds a view of its name.
    const std::string idName = processIdName(name);
    const std::string startName = startTimeName(name);
    std::vector<StoredValue> values{{name, encodeString(port)},
                                    {idName, encodeDword(static_cast<std::uint32_t>(::getpid()))}};
    if (const std::optional<std::uint64_t> started = processStartTime(::getpid())) {
        values.push_back({startName, encodeQword(*started)});
    }
    key->writeValues(values);
    return true;
}

void unlistPort(SettingsStore& store, const std::string& name) {
    if (const auto key = store.openKey(DeviceMapKey, false)) {
        key->deleteValues({name, processIdName(name), startTimeName(name)});
    }
}
