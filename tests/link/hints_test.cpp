/*
 * Checks how the text of a failure message is taken apart and turned into advice for the user.
 * failureOf picks the kind, the error number and the path out of the message, and failureHint
 * combines a message with what a SystemFacts object knows of the machine. FakeFacts answers from
 * plain maps, so a case can set up groups, lock files, processes and paths without touching the
 * system. Several cases change one FakeFacts step by step, so their expectations hold only in the
 * order written. The last case asks the running machine instead.
 */
#include "link/hints/hints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace {

constexpr unsigned Dialout = 20;
constexpr unsigned Uucp = 14;
constexpr unsigned Users = 100;

// A machine made up for each case.
class FakeFacts : public SystemFacts {
public:
    // A path without an entry has no node, which is how the ttyS9 case gets a device that nothing
    // is known about.
    std::optional<DeviceNode> deviceNode(const std::string& path) const override {
        const auto found = nodes.find(path);
        return found != nodes.end() ? std::optional(found->second) : std::nullopt;
    }
    // A group without a name is given as its number in text, so group 5 of /dev/pts/3 would read
    // "5".
    std::string groupName(unsigned group) const override {
        const auto found = groupNames.find(group);
        return found != groupNames.end() ? found->second : std::to_string(group);
    }
    std::vector<unsigned> sessionGroups() const override { return session; }
    std::vector<unsigned> accountGroups() const override { return account; }
    // A path that is not in links is its own real path, so only cases about links need an entry.
    std::string realPath(const std::string& path) const override {
        const auto found = links.find(path);
        return found != links.end() ? found->second : path;
    }
    std::optional<std::string> fileText(const std::string& path) const override {
        const auto found = files.find(path);
        return found != files.end() ? std::optional(found->second) : std::nullopt;
    }
    std::vector<RunningProcess> processes() const override { return running; }
    // Also true for the numbers in hidden, which processes() leaves out. That makes a process
    // which is alive but has no name to show, unlike a number found in neither place, which counts
    // as ended.
    bool isRunning(int pid) const override {
        return std::any_of(running.begin(), running.end(),
                           [&](const RunningProcess& p) { return p.pid == pid; }) ||
               hidden.count(pid) != 0;
    }
    // The second argument is ignored, so one entry answers for a path whichever way it is asked
    // about. A path without an entry gets a default PathState, which the cases below expect to be
    // reported as missing.
    PathState pathState(const std::string& path, bool) const override {
        const auto found = paths.find(path);
        return found != paths.end() ? found->second : PathState{};
    }
    bool spaceLeft(const std::string&) const override { return space; }

    // Mode 0660 lets the group read and write, so membership of dialout is what decides about
    // access here.
    std::map<std::string, DeviceNode> nodes{{"/dev/ttyUSB0", {Dialout, 0660}}};
    std::map<unsigned, std::string> groupNames{
        {Dialout, "dialout"}, {Uucp, "uucp"}, {Users, "users"}};
    // The groups this session runs with and those the account is listed in are kept apart, because
    // a user added to a group gains it only at the next login. Both start without dialout.
    std::vector<unsigned> session{Users};
    std::vector<unsigned> account{Users};
    std::map<std::string, std::string> links;
    std::map<std::string, std::string> files;
    // bash has another terminal open, not the tested port, so it may be named as a holder only
    // when a lock file gives its number.
    std::vector<RunningProcess> running{{1, "systemd", {}}, {4711, "bash", {"/dev/pts/0"}}};
    std::set<int> hidden; // running, but not to be seen in the process list
    std::map<std::string, PathState> paths;
    bool space = true;
};

const std::string Denied = "Can't open specified device ttyUSB0 (Error 13, Permission denied)";
const std::string Busy = "Can't open specified device ttyUSB0 (Error 16, Device or resource busy)";
const std::string Unplugged = "The cable was unplugged or the adapter was reset.";

// Puts a reason into the sentence that reports a stopped transfer. A reason such as "Read error
// (6), No such device or address" brings its own parentheses, so the parser meets nested ones and
// has to find the 6 inside.
std::string transferStopped(const std::string& reason) {
    return "The dialer was not completely programmed: the transfer stopped at record 31 of 239 (" +
           reason + "). Send the configuration again.";
}

} // namespace

// The code is the number written in the message, for example 5 for EIO, and file messages carry
// none, so it stays 0. The path is kept as the message spells it: "ttyUSB0" does not become
// "/dev/ttyUSB0". Messages without a system error or a file name give Kind::None with an empty
// path.
TEST(FailureOf, ReadsTheFailureFromEachMessageOfThePortAndTheFile) {
    using Kind = Failure::Kind;
    struct Case {
        std::string message;
        Kind kind;
        int code;
        std::string path;
    };
    const Case cases[] = {
        {Denied, Kind::PortOpen, EACCES, "ttyUSB0"},
        {"Can't open specified device /dev/pts/3 (Error 16, Device or resource busy)",
         Kind::PortOpen, EBUSY, "/dev/pts/3"},
        // A name may hold the words of the code's part; the last one is the code.
        {"Can't open specified device /tmp/a (Error 1) (Error 5, Input/output error)",
         Kind::PortOpen, EIO, "/tmp/a (Error 1)"},
        {"Write error (5), Input/output error", Kind::PortTransfer, EIO, ""},
        {transferStopped("Read error (6), No such device or address"), Kind::PortTransfer, ENXIO,
         ""},
        {transferStopped("Write error (5), Input/output error"), Kind::PortTransfer, EIO, ""},
        {"Unable to read /home/u/a b.kst", Kind::FileRead, 0, "/home/u/a b.kst"},
        {"Unable to write to full.kst", Kind::FileWrite, 0, "full.kst"},
        {"Specified device not found (ttyUSB0).", Kind::None, 0, ""},
        {"Invalid data type for 'COMI'", Kind::None, 0, ""},
        {transferStopped("the dialer did not answer"), Kind::None, 0, ""},
    };
    for (const Case& c : cases) {
        const Failure failure = failureOf(c.message);
        EXPECT_EQ(failure.kind, c.kind) << c.message;
        EXPECT_EQ(failure.code, c.code) << c.message;
        EXPECT_EQ(failure.path, c.path) << c.message;
    }
}

// Goes through the three states a user can be in: outside the group, added to it but with an old
// session, and in it for this session. Each step adds to the same facts, so the order matters.
TEST(FailureHint, PermissionDeniedNamesTheDevicesGroupAndTheCure) {
    FakeFacts facts;
    EXPECT_EQ(failureHint(Denied, facts),
              "The device /dev/ttyUSB0 belongs to the group dialout, and you are not in it. "
              "Add yourself to the group dialout (sudo usermod -aG dialout $USER), then log out "
              "and in again.");

    // Only the account gains the group. The advice changes from joining to logging in again, since
    // the usermod command has already done its part.
    facts.account.push_back(Dialout);
    EXPECT_EQ(failureHint(Denied, facts),
              "The device /dev/ttyUSB0 belongs to the group dialout. You are in that group, but "
              "this session began before you were added to it: log out and in again.");

    // Already in the group in this session: joining it is no cure.
    facts.session.push_back(Dialout);
    EXPECT_EQ(failureHint(Denied, facts), "");
}

TEST(FailureHint, PermissionDeniedFollowsTheDeviceNode) {
    FakeFacts facts;
    facts.nodes["/dev/ttyACM0"] = {Uucp, 0660};
    // Mode 0620 lets group 5 write but not read. Joining the group would not open the port, so the
    // hint speaks of the owner and names no group.
    facts.nodes["/dev/pts/3"] = {5, 0620};
    EXPECT_EQ(
        failureHint("Can't open specified device ttyACM0 (Error 13, Permission denied)", facts),
        "The device /dev/ttyACM0 belongs to the group uucp, and you are not in it. Add "
        "yourself to the group uucp (sudo usermod -aG uucp $USER), then log out and in "
        "again.");
    EXPECT_EQ(
        failureHint("Can't open specified device /dev/pts/3 (Error 13, Permission denied)", facts),
        "Only the owner of /dev/pts/3 may read and write it.");
    // ttyS9 has no entry in nodes, so there is no group or mode to speak of and the hint stays
    // empty.
    EXPECT_EQ(
        failureHint("Can't open specified device ttyS9 (Error 1, Operation not permitted)", facts),
        "");
}

TEST(FailureHint, BusyPortNamesItsHolderAndThePortTakingServices) {
    FakeFacts facts;
    // With no lock file and no open descriptor on the port, all that can be said is that something
    // holds it.
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port.");

    facts.running.push_back({812, "minicom", {}});
    // minicom has no descriptors listed, so only this lock leads to it. The number is padded with
    // blanks to ten characters, which the reader has to skip to get 812.
    facts.files["/run/lock/LCK..ttyUSB0"] = "       812\n";
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port: minicom (process 812).");

    // Another user's lock left by a program that ended stands in the way.
    facts.files["/run/lock/LCK..ttyUSB0"] = "999\ntarvik-programmer\nhost\n";
    // 999 is neither in running nor in hidden, so the lock counts as left over. The process number
    // stands on the first line, and the lines after it must not disturb the reading.
    EXPECT_EQ(failureHint(Busy, facts),
              "The lock file /run/lock/LCK..ttyUSB0 is left from a program that has ended: remove "
              "it (sudo rm /run/lock/LCK..ttyUSB0).");
    // A lock of a process that runs out of sight is no stale lock.
    facts.hidden.insert(999);
    // isRunning(999) is now true, yet the process list has no name for it. The advice to remove
    // the lock must go, as it would take the lock from a living process.
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port.");

    // An open descriptor names its process, whatever the lock says.
    facts.running.push_back({4712, "screen", {"/dev/null", "/dev/ttyUSB0"}});
    // The lock still names 999. The descriptor on /dev/ttyUSB0 is found among the others of
    // process 4712 and supplies the name that the lock could not.
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port: screen (process 4712).");
    // A port named by a link is held as the device the link leads to.
    facts.links["/dev/serial/by-id/usb-dialer"] = "/dev/ttyUSB0";
    EXPECT_EQ(failureHint("Can't open specified device /dev/serial/by-id/usb-dialer (Error 16, "
                          "Device or resource busy)",
                          facts),
              "Another program holds the port: screen (process 4712).");

    facts.running.push_back({640, "ModemManager", {}});
    facts.running.push_back({641, "brltty", {}});
    // Neither service has the port among its descriptors. Each is mentioned because it is running,
    // after the sentence about the actual holder and with its own command.
    EXPECT_EQ(failureHint(Busy, facts),
              "Another program holds the port: screen (process 4712). ModemManager is running: it "
              "probes new serial ports for a modem and holds them open for some seconds (sudo "
              "systemctl stop ModemManager). brltty is running: it takes some USB serial adapters "
              "for a braille display (sudo systemctl mask --now brltty-udev.service "
              "brltty.service).");
}

// The lock's name is the path without "/dev/" and with slashes turned into underscores: /dev/pts/3
// gives LCK..pts_3. It lies in /var/lock this time, so that folder is searched as well as
// /run/lock.
TEST(FailureHint, BusyPseudoTerminalIsFoundByItsLockFileName) {
    FakeFacts facts;
    facts.files["/var/lock/LCK..pts_3"] = "4711\n";
    EXPECT_EQ(
        failureHint("Can't open specified device /dev/pts/3 (Error 16, Device or resource busy)",
                    facts),
        "Another program holds the port: bash (process 4711).");
}

// One lock carries the device's name and the other the link's, each in a different folder. Both
// have to be found when the port is asked for by its link.
TEST(PortHolders, APortNamedByALinkIsHeldThroughTheLockOfEitherName) {
    FakeFacts facts;
    facts.links["/dev/serial/by-id/usb-dialer"] = "/dev/ttyUSB0";
    facts.running.push_back({812, "minicom", {}});
    facts.files["/var/lock/LCK..ttyUSB0"] = "812\n";
    facts.files["/run/lock/LCK..serial_by-id_usb-dialer"] = "999\n";
    facts.hidden.insert(999);
    std::vector<std::pair<int, std::string>> holders;
    const PortHolders held = portHolders("/dev/serial/by-id/usb-dialer", facts.processes(), facts);
    for (const PortHolder& holder : held.processes) {
        holders.emplace_back(holder.pid, holder.name);
    }
    // The holder from the device's own lock comes first. Process 999 is alive but hidden, so it is
    // reported with its number and an empty name.
    const std::vector<std::pair<int, std::string>> expected{{812, "minicom"}, {999, ""}};
    EXPECT_EQ(holders, expected);
    // Both lock owners are running, so no lock may be offered for removal.
    EXPECT_EQ(held.staleLock, "");
    // The hint names minicom alone, because an empty name would tell the user nothing.
    EXPECT_EQ(failureHint("Can't open specified device /dev/serial/by-id/usb-dialer (Error 16, "
                          "Device or resource busy)",
                          facts),
              "Another program holds the port: minicom (process 812).");
}

// Errors 5, 6 and 19 (EIO, ENXIO and ENODEV) all mean that the device went away, whether they come
// from opening, reading or writing. Error 11 (EAGAIN) passes by itself and must not blame the
// cable.
TEST(FailureHint, PortThatWentAwaySaysTheCableOrAdapter) {
    const FakeFacts facts;
    const std::pair<std::string, std::string> cases[] = {
        {transferStopped("Read error (5), Input/output error"), Unplugged},
        {transferStopped("Write error (6), No such device or address"), Unplugged},
        {"Write error (5), Input/output error", Unplugged},
        {"Read error (19), No such device", Unplugged},
        {"Can't open specified device ttyUSB0 (Error 5, Input/output error)", Unplugged},
        {"Write error (11), Resource temporarily unavailable", ""},
        {"Specified device not found (ttyUSB0).", ""},
    };
    for (const auto& [message, hint] : cases) {
        EXPECT_EQ(failureHint(message, facts), hint) << message;
    }
}

TEST(FailureHint, FileThatCannotBeReadOrWrittenGivesTheSystemsReason) {
    FakeFacts facts;
    // The three values say whether the path exists, whether it is a folder and which error access
    // to it gives, with 0 for none.
    facts.paths["/home/u/folder.kst"] = {true, true, 0};
    facts.paths["/home/u/locked.kst"] = {true, false, EACCES};
    facts.paths["/home/u/plain.kst"] = {true, false, 0};
    facts.paths["/home/u"] = {true, true, 0};
    // The file to be written in /etc does not exist yet, so the error of the folder around it has
    // to supply the reason.
    facts.paths["/etc"] = {true, true, EACCES};
    // Same as having no entry: the file is missing, and what stands in its folder's place is the
    // plain file above. That must give "Not a directory." and not "No such file or directory."
    facts.paths["/home/u/plain.kst/x.kst"] = {};
    const std::pair<std::string, std::string> cases[] = {
        {"Unable to read /home/u/missing.kst", "No such file or directory."},
        {"Unable to read /home/u/folder.kst", "Is a directory."},
        {"Unable to read /home/u/locked.kst", "Permission denied."},
        {"Unable to read /home/u/plain.kst", ""},
        {"Unable to write to /home/u/folder.kst", "Is a directory."},
        {"Unable to write to /home/u/locked.kst", "Permission denied."},
        {"Unable to write to /nowhere/new.kst", "No such file or directory."},
        {"Unable to write to /home/u/plain.kst/x.kst", "Not a directory."},
        {"Unable to write to /etc/new.kst", "Permission denied."},
        {"Unable to write to /home/u/new.kst", ""},
        {"Unable to write to /home/u/plain.kst", ""},
    };
    for (const auto& [message, hint] : cases) {
        EXPECT_EQ(failureHint(message, facts), hint) << message;
    }
    // Writing to plain.kst and new.kst had no explanation so far. A full device is the reason left
    // once path and permissions are in order, and it applies to existing and new files alike.
    facts.space = false;
    EXPECT_EQ(failureHint("Unable to write to /home/u/plain.kst", facts),
              "No space left on device.");
    EXPECT_EQ(failureHint("Unable to write to /home/u/new.kst", facts), "No space left on device.");
}

// The machine's own answers, for what a test may set up as any user.
TEST(LiveSystemFacts, FindFoldersAndMissingFilesAndThisProcess) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hints_test_" + std::to_string(::getpid()));
    // Makes the outer folder too. a.kst is a folder despite its name, so the hint has to go by the
    // file system and not by the ending.
    std::filesystem::create_directories(folder / "a.kst");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the checks below.
    std::ofstream(folder / "plain.kst") << "[TCV]\n";
    EXPECT_EQ(failureHint("Unable to read " + (folder / "a.kst").string()), "Is a directory.");
    EXPECT_EQ(failureHint("Unable to write to " + (folder / "a.kst").string()), "Is a directory.");
    EXPECT_EQ(failureHint("Unable to read " + (folder / "none.kst").string()),
              "No such file or directory.");
    EXPECT_EQ(failureHint("Unable to write to " + (folder / "none" / "x.kst").string()),
              "No such file or directory.");
    EXPECT_EQ(failureHint("Unable to write to " + (folder / "plain.kst" / "x.kst").string()),
              "Not a directory.");
    EXPECT_EQ(failureHint("Unable to write to " + (folder / "plain.kst").string()), "");

    const auto processes = liveSystemFacts().processes();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const RunningProcess& p) { return p.pid == ::getpid(); });
    // Has to stop the test on failure, since the next line reads through the iterator.
    ASSERT_NE(self, processes.end());
    // This is the name of the test program itself, so renaming the executable means changing it
    // here.
    EXPECT_EQ(self->name, "hints_tests");
    const auto sessionGroups = liveSystemFacts().sessionGroups();
    // POSIX leaves open whether getgroups() lists the effective group, so sessionGroups() has to
    // contain it in either case.
    EXPECT_NE(std::find(sessionGroups.begin(), sessionGroups.end(), ::getegid()),
              sessionGroups.end());
    std::filesystem::remove_all(folder);
}
