#include "hints.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Where programs that open serial ports leave their lock files.
constexpr std::string_view LockFolders[] = {"/var/lock", "/run/lock", "/tmp"};

constexpr std::string_view Unplugged = "The cable was unplugged or the adapter was reset.";

// Services that take serial ports on their own, with what to say of each.
struct PortTaker {
    std::string_view name;
    std::string_view hint;
};
constexpr PortTaker PortTakers[] = {
    {"ModemManager", "ModemManager is running: it probes new serial ports for a modem and "
                     "holds them open for some seconds (sudo systemctl stop ModemManager)."},
    {"brltty", "brltty is running: it takes some USB serial adapters for a braille display "
               "(sudo systemctl mask --now brltty-udev.service brltty.service)."},
};

int leadingNumber(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) {
        return 0;
    }
    int number = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), number);
    return error == std::errc() ? number : 0;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(const std::vector<unsigned>& groups, unsigned group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string sentence(int code) {
    return std::string(std::strerror(code)) + ".";
}

std::string permissionHint(const std::string& device, const SystemFacts& facts) {
    const std::optional<DeviceNode> node = facts.deviceNode(device);
    if (!node) {
        return "";
    }
    if ((node->mode & 060) != 060) {
        return "Only the owner of " + device + " may read and write it.";
    }
    const std::string group = facts.groupName(node->group);
    const std::string belongs = "The device " + device + " belongs to the group " + group;
    if (contains(facts.sessionGroups(), node->group)) {
        return "";
    }
    if (contains(facts.accountGroups(), node->group)) {
        return belongs + ". You are in that group, but this session began before you were "
                         "added to it: log out and in again.";
    }
    return belongs + ", and you are not in it. Add yourself to the group " + group +
           " (sudo usermod -aG " + group + " $USER), then log out and in again.";
}

// The lock file's name for a device: its path under /dev, with every further
// slash an underscore ("LCK..ttyUSB0", "LCK..pts_3").
std::string lockFileName(const std::string& device) {
    std::string name = startsWith(device, "/dev/") ? device.substr(5) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

} // namespace

PortHolders portHolders(const std::string& device, const std::vector<RunningProcess>& processes,
                        const SystemFacts& facts) {
    PortHolders found;
    auto hold = [&](int pid, const std::string& name) {
        const bool known = std::any_of(found.processes.begin(), found.processes.end(),
                                       [&](const PortHolder& holder) { return holder.pid == pid; });
        if (!known) {
            found.processes.push_back({pid, name});
        }
    };
    const std::string node = facts.realPath(device);
    std::vector<std::string> lockNames{lockFileName(device)};
    if (lockFileName(node) != lockNames.front()) {
        lockNames.push_back(lockFileName(node));
    }
    for (std::string_view folder : LockFolders) {
        for (const std::string& lockName : lockNames) {
            const std::string lock = std::string(folder) + "/" + lockName;
            const auto text = facts.fileText(lock);
            const int pid = text ? leadingNumber(*text) : 0;
            if (pid <= 0) {
                continue;
            }
            const auto process =
                std::find_if(processes.begin(), processes.end(),
                             [&](const RunningProcess& p) { return p.pid == pid; });
            if (process != processes.end()) {
                hold(pid, process->name);
            } else if (facts.isRunning(pid)) {
                hold(pid, "");
            } else if (found.staleLock.empty()) {
                found.staleLock = lock;
            }
        }
    }
    for (const RunningProcess& process : processes) {
        const auto& files = process.openFiles;
        if (std::find(files.begin(), files.end(), node) != files.end()) {
            hold(process.pid, process.name);
        }
    }
    return found;
}

namespace {

std::string busyHint(const std::string& device, const SystemFacts& facts) {
    const std::vector<RunningProcess> processes = facts.processes();
    const PortHolders held = portHolders(device, processes, facts);
    std::string hint;
    if (held.processes.empty() && !held.staleLock.empty()) {
        // The serial layer removes a stale lock of its own user; this one is
        // another user's, left by a program that ended (often one run with sudo).
        hint = "The lock file " + held.staleLock +
               " is left from a program that has ended: remove it (sudo rm " + held.staleLock +
               ").";
    } else {
        hint = "Another program holds the port";
        const char* separator = ": ";
        for (const PortHolder& holder : held.processes) {
            if (!holder.name.empty()) {
                hint += separator + holder.name + " (process " + std::to_string(holder.pid) + ")";
                separator = ", ";
            }
        }
        hint += ".";
    }
    for (const PortTaker& taker : PortTakers) {
        const bool running =
            std::any_of(processes.begin(), processes.end(),
                        [&](const RunningProcess& p) { return p.name == taker.name; });
        if (running) {
            hint += " ";
            hint += taker.hint;
        }
    }
    return hint;
}

bool portGone(int code) {
    return code == EIO || code == ENXIO || code == ENODEV;
}

std::string folderOfFile(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string readHint(const std::string& path, const SystemFacts& facts) {
    const PathState file = facts.pathState(path, false);
    if (!file.exists) {
        return sentence(ENOENT);
    }
    if (file.folder) {
        return sentence(EISDIR);
    }
    return file.useError != 0 ? sentence(file.useError) : "";
}

std::string writeHint(const std::string& path, const SystemFacts& facts) {
    const PathState file = facts.pathState(path, true);
    if (file.exists && file.folder) {
        return sentence(EISDIR);
    }
    if (file.exists && file.useError != 0) {
        return sentence(file.useError);
    }
    const std::string folderPath = folderOfFile(path);
    if (!file.exists) {
        const PathState folder = facts.pathState(folderPath, true);
        if (!folder.exists) {
            return sentence(ENOENT);
        }
        if (!folder.folder) {
            return sentence(ENOTDIR);
        }
        if (folder.useError != 0) {
            return sentence(folder.useError);
        }
    }
    return facts.spaceLeft(folderPath) ? "" : sentence(ENOSPC);
}

class LiveSystemFacts : public SystemFacts {
public:
    std::optional<DeviceNode> deviceNode(const std::string& path) const override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return std::nullopt;
        }
        return DeviceNode{info.st_gid, info.st_mode & 07777u};
    }

    std::string groupName(unsigned group) const override {
        const ::group* entry = ::getgrgid(group);
        return entry != nullptr ? entry->gr_name : std::to_string(group);
    }

    std::vector<unsigned> sessionGroups() const override {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
        const int got = ::getgroups(count, groups.data());
        std::vector<unsigned> result(groups.begin(), groups.begin() + std::max(got, 0));
        result.push_back(::getegid());
        return result;
    }

    std::vector<unsigned> accountGroups() const override {
        const ::passwd* user = ::getpwuid(::getuid());
        if (user == nullptr) {
            return {};
        }
        const std::string name = user->pw_name;
        const gid_t primary = user->pw_gid;
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
            groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(name.c_str(), primary, groups.data(), &count);
        }
        return {groups.begin(), groups.begin() + std::clamp(count, 0, int(groups.size()))};
    }

    std::string realPath(const std::string& path) const override {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(path, error);
        return error ? path : target.string();
    }

    std::optional<std::string> fileText(const std::string& path) const override {
        std::ifstream file(path);
        if (!file) {
            return std::nullopt;
        }
        std::string text(256, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(file.gcount()));
        return text;
    }

    // The name a process goes by: its program's file name from its command
    // line, of which the kernel keeps the first 15 characters; the kernel's name
    // where the command line does not begin so (a kernel thread, a program that
    // rewrote its command line).
    std::string processName(const std::filesystem::path& folder) const {
        std::string name = fileText(folder / "comm").value_or("");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        const std::string command = fileText(folder / "cmdline").value_or("");
        const std::string program =
            std::filesystem::path(command.substr(0, command.find('\0'))).filename().string();
        return startsWith(program, name) ? program : name;
    }

    std::vector<RunningProcess> processes() const override {
        namespace fs = std::filesystem;
        std::vector<RunningProcess> result;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
            const std::string pidText = entry.path().filename().string();
            const int pid = leadingNumber(pidText);
            if (pid <= 0 || std::to_string(pid) != pidText) {
                continue;
            }
            RunningProcess process{pid, processName(entry.path()), {}};
            std::error_code fdError;
            for (const fs::directory_entry& fd :
                 fs::directory_iterator(entry.path() / "fd", fdError)) {
                std::error_code linkError;
                const fs::path target = fs::read_symlink(fd.path(), linkError);
                if (!linkError) {
                    process.openFiles.push_back(target.string());
                }
            }
            result.push_back(std::move(process));
        }
        return result;
    }

    bool isRunning(int pid) const override { return ::kill(pid, 0) == 0 || errno == EPERM; }

    PathState pathState(const std::string& path, bool writing) const override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            return {!missing, false, missing ? 0 : errno};
        }
        PathState state{true, S_ISDIR(info.st_mode), 0};
        int wanted = writing ? W_OK : R_OK;
        if (state.folder) {
            wanted = writing ? W_OK | X_OK : R_OK | X_OK;
        } else if (writing && (info.st_mode & 0222) == 0) {
            // Marked read-only, which the configuration file respects even for root.
            state.useError = EACCES;
            return state;
        }
        if (::access(path.c_str(), wanted) != 0) {
            state.useError = errno;
        }
        return state;
    }

    bool spaceLeft(const std::string& folder) const override {
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) != 0) {
            return true;
        }
        return (::geteuid() == 0 ? info.f_bfree : info.f_bavail) > 0;
    }
};

} // namespace

const SystemFacts& liveSystemFacts() {
    static const LiveSystemFacts facts;
    return facts;
}

std::string devicePath(const std::string& portName) {
    return startsWith(portName, "/") ? portName : "/dev/" + portName;
}

bool isPortFailure(const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::PortOpen:
    case Failure::Kind::PortRead:
    case Failure::Kind::PortWrite:
    case Failure::Kind::TransferStopped:
        return true;
    default:
        return false;
    }
}

std::string failureHint(const Failure& failure, const SystemFacts& facts) {
    switch (failure.kind) {
    case Failure::Kind::PortOpen:
        if (failure.code == EACCES || failure.code == EPERM) {
            return permissionHint(devicePath(failure.subject), facts);
        }
        if (failure.code == EBUSY) {
            return busyHint(devicePath(failure.subject), facts);
        }
        return portGone(failure.code) ? std::string(Unplugged) : "";
    case Failure::Kind::PortRead:
    case Failure::Kind::PortWrite:
    case Failure::Kind::TransferStopped:
        return portGone(failure.code) ? std::string(Unplugged) : "";
    case Failure::Kind::FileRead:
        return readHint(failure.subject, facts);
    case Failure::Kind::FileWrite:
        return writeHint(failure.subject, facts);
    default:
        return "";
    }
}
