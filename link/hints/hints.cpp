/*
 * Turns a failure into the short advice shown under its message, and finds out which processes
 * hold a serial port. failureHint is the way in: a port's failure goes to portHint, which picks
 * checks by failure kind and system code and strings their sentences together, while a file's
 * failure goes to readHint or writeHint, which look at the path again to name the reason. What is
 * known of the machine comes through the SystemFacts argument, and LiveSystemFacts answers it from
 * /proc, the user and group databases and the file system. portHolders joins two sources, lock
 * files and open descriptors, into one list with one entry for a process. Results are gathered
 * afresh on each call, so two calls may differ when the machine changes between them.
 */
#include "hints.h"

#include "portchecks.h"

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

// Leading blanks are skipped by hand because from_chars does not skip them, and lock files
// commonly pad the process number: "      1230\n" gives 1230. Text without a number, or with one
// too large for an int, gives 0, which callers that look for a process take as none. A minus sign
// is read too, so such callers test for pid <= 0.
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

// A text shorter than the prefix compares unequal, since substr stops at its end; an empty prefix
// matches everything.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The system's own words for an errno value, closed as a sentence: ENOENT gives "No such file or
// directory."
std::string sentence(int code) {
    return std::string(std::strerror(code)) + ".";
}

// The lock file's name for a device: its path under /dev, with every further
// slash an underscore ("LCK..ttyUSB0", "LCK..pts_3").
std::string lockFileName(const std::string& device) {
    std::string name = startsWith(device, "/dev/") ? device.substr(5) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

// The user a process runs as (its real user, the first number of the "Uid:"
// line of its status), by name; empty where the system does not tell.
std::string processUser(int pid, const SystemFacts& facts) {
    const auto status = facts.fileText("/proc/" + std::to_string(pid) + "/status");
    if (!status) {
        return {};
    }
    // The newline in the search ties the match to the start of a line, and the 5 added below is
    // the length of "\nUid:".
    const std::size_t line = status->find("\nUid:");
    if (line == std::string::npos) {
        return {};
    }
    const std::size_t digits = status->find_first_of("0123456789", line + 5);
    if (digits == std::string::npos) {
        return {};
    }
    return facts.userName(static_cast<unsigned>(leadingNumber(status->substr(digits))));
}

} // namespace

PortHolders portHolders(const std::string& device, const std::vector<RunningProcess>& processes,
                        const SystemFacts& facts) {
    PortHolders found;
    // Keeps one entry per process number. A process met again, by a second lock file or by an open
    // descriptor after its lock, adds no entry, and `locked` can only go from false to true. The
    // name and user of the first meeting stay, which is why the lock files are read before the
    // descriptors.
    auto hold = [&](int pid, const std::string& name, bool locked, std::string user = {}) {
        const auto known =
            std::find_if(found.processes.begin(), found.processes.end(),
                         [&](const PortHolder& holder) { return holder.pid == pid; });
        if (known == found.processes.end()) {
            found.processes.push_back({pid, name, locked, std::move(user)});
        } else {
            known->locked = known->locked || locked;
        }
    };
    // A port may be named by a symbolic link such as /dev/serial/by-id/..., while another program
    // used the plain name. Both lock names are therefore looked for, here the one for the link and
    // "LCK..ttyUSB0"; when the two are equal, only one is kept.
    const std::string node = facts.realPath(device);
    std::vector<std::string> lockNames{lockFileName(device)};
    if (lockFileName(node) != lockNames.front()) {
        lockNames.push_back(lockFileName(node));
    }
    for (std::string_view folder : LockFolders) {
        for (const std::string& lockName : lockNames) {
            const std::string lock = std::string(folder) + "/" + lockName;
            const auto text = facts.fileText(lock);
            // A lock file that is absent, unreadable or without a number gives 0 and is passed
            // over, so it counts neither as held nor as stale. The test also keeps 0 and negative
            // numbers from isRunning, where kill() would take them for process groups.
            const int pid = text ? leadingNumber(*text) : 0;
            if (pid <= 0) {
                continue;
            }
            const auto process =
                std::find_if(processes.begin(), processes.end(),
                             [&](const RunningProcess& p) { return p.pid == pid; });
            // Three cases, in this order: a process on the list gives its name; one that runs but
            // is not on the list gives its user instead; one that no longer runs leaves a stale
            // lock, of which the first found is kept.
            if (process != processes.end()) {
                hold(pid, process->name, true);
            } else if (facts.isRunning(pid)) {
                hold(pid, "", true, processUser(pid, facts));
            } else if (found.staleLock.empty()) {
                found.staleLock = lock;
            }
        }
    }
    for (const RunningProcess& process : processes) {
        const auto& files = process.openFiles;
        // The links under /proc/<pid>/fd show the resolved path, so the comparison is with `node`;
        // a symbolic link's own name would never match.
        if (std::find(files.begin(), files.end(), node) != files.end()) {
            hold(process.pid, process.name, false);
        }
    }
    return found;
}

namespace {

// The codes a serial port gives when its device has gone from under an open descriptor or a device
// node.
bool portGone(int code) {
    return code == EIO || code == ENXIO || code == ENODEV;
}

std::string folderOfFile(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent part, so "." stands for the working folder: "a.bin" gives
    // ".", "/tmp/a.bin" gives "/tmp".
    return folder.empty() ? "." : folder;
}

// Empty when the file can be read now. The folder test comes before useError because a folder may
// well be readable and would then give no reason at all.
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

// Goes through the reasons from the nearest to the farthest: the path itself, then its folder,
// then the room left. The folder's permissions matter only when the file has yet to be made, since
// writing an existing file needs no right on its folder. Free space is asked for in both cases,
// and last, because a full disk explains a failure only where nothing else refused it.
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

// Holds no data, so each answer is read from the system at the time of the call. Failures of the
// system calls become empty or neutral answers, which lets the hints leave out what they cannot
// learn.
class LiveSystemFacts : public SystemFacts {
public:
    std::optional<DeviceNode> deviceNode(const std::string& path) const override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return std::nullopt;
        }
        // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
        // bits, in the order group, mode, owner that DeviceNode declares.
        return DeviceNode{info.st_gid, info.st_mode & 07777u, info.st_uid};
    }

    std::string groupName(unsigned group) const override {
        const ::group* entry = ::getgrgid(group);
        return entry != nullptr ? entry->gr_name : std::to_string(group);
    }

    std::vector<unsigned> sessionGroups() const override {
        // The first call, with size 0, only asks for the number of groups. A result of -1 is
        // raised to 0 in both places, so a failure gives no supplementary groups instead of a huge
        // vector size.
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
        const int got = ::getgroups(count, groups.data());
        std::vector<unsigned> result(groups.begin(), groups.begin() + std::max(got, 0));
        // getgroups need not include the effective group, so it is added here. It may then stand
        // twice in the list, which does no harm to a membership search.
        result.push_back(::getegid());
        return result;
    }

    std::vector<unsigned> accountGroups() const override {
        const ::passwd* user = ::getpwuid(::getuid());
        if (user == nullptr) {
            return {};
        }
        // getpwuid returns storage that a later database call may overwrite, so the name and group
        // are copied before getgrouplist runs.
        const std::string name = user->pw_name;
        const gid_t primary = user->pw_gid;
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        // With more than 64 groups the call returns -1 and leaves the needed number in `count`;
        // the vector grows to that and the call is repeated. The clamp below keeps the copied
        // range inside the vector whatever the second call reports.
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
        // Lock files and a process's names are short, udev's rules and data
        // files some tens of kilobytes; a file beyond a megabyte is cut there.
        constexpr std::size_t Limit = 1 << 20;
        std::string text;
        char chunk[4096];
        // Files under /proc report a size of 0, so the text is read in chunks until nothing more
        // comes. The last, partly filled chunk sets the stream's fail state, yet its bytes count,
        // hence the test of gcount() and not of the stream.
        while (text.size() < Limit && file.read(chunk, sizeof chunk).gcount() > 0) {
            text.append(chunk, static_cast<std::size_t>(file.gcount()));
        }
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
        // For "/usr/bin/gnome-settings-daemon" the kernel keeps "gnome-settings-", a prefix of the
        // full name, so the full name is given. A login shell started as "-bash" does not begin
        // with "bash", so the kernel's name is given.
        return startsWith(program, name) ? program : name;
    }

    std::vector<RunningProcess> processes() const override {
        namespace fs = std::filesystem;
        std::vector<RunningProcess> result;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
            const std::string pidText = entry.path().filename().string();
            const int pid = leadingNumber(pidText);
            // /proc also holds entries such as "self" and "meminfo". Writing the number back and
            // comparing it admits just the names that are a process number and nothing else.
            if (pid <= 0 || std::to_string(pid) != pidText) {
                continue;
            }
            RunningProcess process{pid, processName(entry.path()), {}};
            // The descriptors of another user's process usually cannot be listed; the error then
            // gives an empty iteration, and the process stays on the list with its name and no
            // files. A descriptor closed during the walk fails in read_symlink and is left out.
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

    // Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but
    // belongs to someone else, so it counts as running.
    bool isRunning(int pid) const override { return ::kill(pid, 0) == 0 || errno == EPERM; }

    PathState pathState(const std::string& path, bool writing) const override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            // Only these two codes mean that nothing is there. With another, such as EACCES on a
            // folder along the way, the path is reported as existing with that code, so the hint
            // names the refusal and not a missing file.
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            return {!missing, false, missing ? 0 : errno};
        }
        PathState state{true, S_ISDIR(info.st_mode), 0};
        int wanted = writing ? W_OK : R_OK;
        if (state.folder) {
            // Making or reaching a file in a folder needs the search right as well as the write or
            // read right.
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

    unsigned userId() const override { return ::geteuid(); }

    std::string userName(unsigned user) const override {
        const ::passwd* entry = ::getpwuid(user);
        return entry != nullptr ? entry->pw_name : std::to_string(user);
    }

    TtyDevice ttyDevice(const std::string& device) const override {
        return SysfsTree().device(ttyNameOf(device));
    }

    std::string commandLine(int pid) const override {
        std::string words = fileText("/proc/" + std::to_string(pid) + "/cmdline").value_or("");
        // The kernel ends each word with a zero byte. Those at the end go first, or the joined
        // line would end in spaces.
        while (!words.empty() && words.back() == '\0') {
            words.pop_back();
        }
        std::replace(words.begin(), words.end(), '\0', ' ');
        return words;
    }

    std::vector<std::string> filesIn(const std::string& folder) const override {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::error_code typeError;
            if (entry.is_regular_file(typeError)) {
                names.push_back(entry.path().filename().string());
            }
        }
        // Folder iteration has no fixed order; sorting makes a search that stops at the first
        // match give the same file each time.
        std::sort(names.begin(), names.end());
        return names;
    }

    bool spaceLeft(const std::string& folder) const override {
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) != 0) {
            // When the system does not tell, room is assumed, so that writeHint does not blame a
            // full disk without grounds.
            return true;
        }
        // f_bfree includes the blocks reserved for root, f_bavail leaves them out; a disk can thus
        // be full for a user and not for root.
        return (::geteuid() == 0 ? info.f_bfree : info.f_bavail) > 0;
    }
};

} // namespace

const SystemFacts& liveSystemFacts() {
    // Built on the first call and kept until the program ends, so the reference may be held for as
    // long as needed.
    static const LiveSystemFacts facts;
    return facts;
}

std::string devicePath(const std::string& portName) {
    return startsWith(portName, "/") ? portName : "/dev/" + portName;
}

bool isPortFailure(const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::PortNotFound:
    case Failure::Kind::PortOpen:
    case Failure::Kind::PortRead:
    case Failure::Kind::PortWrite:
    case Failure::Kind::TransferStopped:
        return true;
    // A kind not listed above counts as no port failure, so a new port kind must be added here to
    // get a port hint.
    default:
        return false;
    }
}

namespace {

// A result's sentences after those of the hint so far, where it has
// something to say.
void say(std::string& hint, const CheckResult& result) {
    if (result.verdict == Verdict::Ok) {
        return;
    }
    // A Note speaks here just as a Fails does; only Ok is silent. The two parts follow each other
    // with a space, and an empty cure adds nothing.
    for (const std::string& part : {result.found, result.cure}) {
        if (!part.empty()) {
            hint += (hint.empty() ? "" : " ") + part;
        }
    }
}

// What the checks of the port that failed say of the failure, then where to
// find all of them.
std::string portHint(const Failure& failure, const SystemFacts& facts) {
    const std::string device = devicePath(failure.subject);
    // An empty subject would make the device "/dev/", so the checks that could be misled by it run
    // only when a port was named.
    const bool named = !failure.subject.empty();
    std::string hint;
    if (failure.kind == Failure::Kind::PortNotFound && named) {
        say(hint, deviceCheck(device, facts));
        say(hint, brlttyCheck(device, facts));
    } else if (failure.kind == Failure::Kind::PortOpen &&
               (failure.code == EACCES || failure.code == EPERM)) {
        // There is no result when the device node has gone since the failure; the hint is then the
        // closing advice alone.
        if (const std::optional<CheckResult> group = groupCheck(device, facts)) {
            say(hint, *group);
        }
    } else if (failure.kind == Failure::Kind::PortOpen && failure.code == EBUSY) {
        // The process list is read once and shared by the two checks that need it. The `true`
        // tells holderCheck that the open was refused, so it reports a holder even when no process
        // can be found.
        const std::vector<RunningProcess> processes = facts.processes();
        say(hint, holderCheck(device, processes, facts, true));
        say(hint, modemManagerCheck(device, processes, facts));
        say(hint, brlttyCheck(device, facts));
    } else if (portGone(failure.code)) {
        hint = Unplugged;
        if (named) {
            say(hint, brlttyCheck(device, facts));
        }
    }
    return (hint.empty() ? "" : hint + "\n") + std::string(DoctorAdvice);
}

} // namespace

std::string failureHint(const Failure& failure, const SystemFacts& facts) {
    // A transfer stopped without the system's word (the dialer did not
    // answer, the user interrupted it) says nothing of the port.
    const bool dialersOwn = failure.kind == Failure::Kind::TransferStopped && failure.code == 0;
    if (isPortFailure(failure) && !dialersOwn) {
        return portHint(failure, facts);
    }
    switch (failure.kind) {
    case Failure::Kind::FileRead:
        return readHint(failure.subject, facts);
    case Failure::Kind::FileWrite:
        return writeHint(failure.subject, facts);
    default:
        return "";
    }
}
