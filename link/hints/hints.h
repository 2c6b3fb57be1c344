#pragma once

#include "core/error.h"
#include "link/sysfs/ttydevice.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What to do about a failure: one short paragraph shown under the error's own
// message (the window's informative text, the command line's second line).
// Free of Qt; what the system knows comes through SystemFacts, so tests can
// stand in for the machine.

// The owner, group and mode bits of a device node or a folder.
struct DeviceNode {
    unsigned group = 0;
    unsigned mode = 0;
    unsigned owner = 0;
};

// A running process: its number, its name, and the files its open
// descriptors lead to (known only for the user's own processes).
struct RunningProcess {
    int pid = 0;
    std::string name;
    std::vector<std::string> openFiles;
};

// What a path is and whether the wanted use would be allowed: `useError` is
// the system's code refusing reading (or writing; for a folder, making a file
// in it), 0 when allowed.
struct PathState {
    bool exists = false;
    bool folder = false;
    int useError = 0;
};

class SystemFacts {
public:
    virtual ~SystemFacts() = default;

    virtual std::optional<DeviceNode> deviceNode(const std::string& path) const = 0;
    // The group's name, or its number when it has none.
    virtual std::string groupName(unsigned group) const = 0;
    // The groups of this session, and those the group database gives the user
    // now (a new login gets these).
    virtual std::vector<unsigned> sessionGroups() const = 0;
    virtual std::vector<unsigned> accountGroups() const = 0;
    // Where a path leads after every symbolic link; the path itself when it leads nowhere.
    virtual std::string realPath(const std::string& path) const = 0;
    virtual std::optional<std::string> fileText(const std::string& path) const = 0;
    virtual std::vector<RunningProcess> processes() const = 0;
    // Whether a process runs, also one that processes() cannot see.
    virtual bool isRunning(int pid) const = 0;
    virtual PathState pathState(const std::string& path, bool writing) const = 0;
    // Whether the file system holding `folder` has room for one more block.
    virtual bool spaceLeft(const std::string& folder) const = 0;
    // The user this runs as (the effective one), and a user's name, or
    // number when there is none.
    virtual unsigned userId() const = 0;
    virtual std::string userName(unsigned user) const = 0;
    // What the kernel tells of the serial device at `device` (a path).
    virtual TtyDevice ttyDevice(const std::string& device) const = 0;
    // A process's command line, its words joined by spaces.
    virtual std::string commandLine(int pid) const = 0;
    // The names of the plain files in a folder; none when it cannot be read.
    virtual std::vector<std::string> filesIn(const std::string& folder) const = 0;
};

// The machine this runs on.
const SystemFacts& liveSystemFacts();

// A process that holds a port; its name is empty when the process list cannot
// see it (another user's), and then `user` names the user it runs as where
// the system tells. `locked`: it holds the port's lock file, which keeps
// others out.
struct PortHolder {
    int pid = 0;
    std::string name;
    bool locked = false;
    std::string user;
};

// Who holds a serial device: each process with it open, and each live process
// whose lock file names it (under the name given or the device it leads to).
struct PortHolders {
    std::vector<PortHolder> processes;
    std::string staleLock; // a lock file left by a process that has ended
};

// `processes` is what facts.processes() gives, so that a look at several
// ports goes through the processes once.
PortHolders portHolders(const std::string& device, const std::vector<RunningProcess>& processes,
                        const SystemFacts& facts = liveSystemFacts());

// The device a port name opens: a full path as it stands, a bare name under /dev.
std::string devicePath(const std::string& portName);

// Whether a failure is the port's (it is not there, did not open, failed
// while open, or stopped a transfer): its hint says what to do, where a
// file's failure carries the system's reason already.
bool isPortFailure(const Failure& failure);

// The hint for a failure; empty when there is nothing to add. A port's ends
// in a line that points to `doctor`, whose checks it takes its words from.
std::string failureHint(const Failure& failure, const SystemFacts& facts = liveSystemFacts());
