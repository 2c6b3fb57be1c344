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
    std::optional<DeviceNode> deviceNode(const std::string& path) const override {
        const auto found = nodes.find(path);
        return found != nodes.end() ? std::optional(found->second) : std::nullopt;
    }
    std::string groupName(unsigned group) const override {
        const auto found = groupNames.find(group);
        return found != groupNames.end() ? found->second : std::to_string(group);
    }
    std::vector<unsigned> sessionGroups() const override { return session; }
    std::vector<unsigned> accountGroups() const override { return account; }
    std::string realPath(const std::string& path) const override {
        const auto found = links.find(path);
        return found != links.end() ? found->second : path;
    }
    std::optional<std::string> fileText(const std::string& path) const override {
        const auto found = files.find(path);
        return found != files.end() ? std::optional(found->second) : std::nullopt;
    }
    std::vector<RunningProcess> processes() const override { return running; }
    bool isRunning(int pid) const override {
        return std::any_of(running.begin(), running.end(),
                           [&](const RunningProcess& p) { return p.pid == pid; }) ||
               hidden.count(pid) != 0;
    }
    PathState pathState(const std::string& path, bool) const override {
        const auto found = paths.find(path);
        return found != paths.end() ? found->second : PathState{};
    }
    bool spaceLeft(const std::string&) const override { return space; }

    std::map<std::string, DeviceNode> nodes{{"/dev/ttyUSB0", {Dialout, 0660}}};
    std::map<unsigned, std::string> groupNames{
        {Dialout, "dialout"}, {Uucp, "uucp"}, {Users, "users"}};
    std::vector<unsigned> session{Users};
    std::vector<unsigned> account{Users};
    std::map<std::string, std::string> links;
    std::map<std::string, std::string> files;
    std::vector<RunningProcess> running{{1, "systemd", {}}, {4711, "bash", {"/dev/pts/0"}}};
    std::set<int> hidden; // running, but not to be seen in the process list
    std::map<std::string, PathState> paths;
    bool space = true;
};

Failure portOpen(const std::string& port, int code) {
    return {Failure::Kind::PortOpen, port, code};
}

Failure transferStopped(const std::string& reason, int code) {
    Failure failure{Failure::Kind::TransferStopped, {}, code, false, reason};
    failure.record = 31;
    return failure;
}

Failure fileFailure(Failure::Kind kind, const std::string& path) {
    return {kind, path};
}

const Failure Denied = portOpen("ttyUSB0", EACCES);
const Failure Busy = portOpen("ttyUSB0", EBUSY);
const std::string Unplugged = "The cable was unplugged or the adapter was reset.";

} // namespace

TEST(FailureHint, PermissionDeniedNamesTheDevicesGroupAndTheCure) {
    FakeFacts facts;
    EXPECT_EQ(failureHint(Denied, facts),
              "The device /dev/ttyUSB0 belongs to the group dialout, and you are not in it. "
              "Add yourself to the group dialout (sudo usermod -aG dialout $USER), then log out "
              "and in again.");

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
    facts.nodes["/dev/pts/3"] = {5, 0620};
    EXPECT_EQ(failureHint(portOpen("ttyACM0", EACCES), facts),
              "The device /dev/ttyACM0 belongs to the group uucp, and you are not in it. Add "
              "yourself to the group uucp (sudo usermod -aG uucp $USER), then log out and in "
              "again.");
    EXPECT_EQ(failureHint(portOpen("/dev/pts/3", EACCES), facts),
              "Only the owner of /dev/pts/3 may read and write it.");
    EXPECT_EQ(failureHint(portOpen("ttyS9", EPERM), facts), "");
}

TEST(FailureHint, BusyPortNamesItsHolderAndThePortTakingServices) {
    FakeFacts facts;
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port.");

    facts.running.push_back({812, "minicom", {}});
    facts.files["/run/lock/LCK..ttyUSB0"] = "       812\n";
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port: minicom (process 812).");

    // Another user's lock left by a program that ended stands in the way.
    facts.files["/run/lock/LCK..ttyUSB0"] = "999\ntarvik-programmer\nhost\n";
    EXPECT_EQ(failureHint(Busy, facts),
              "The lock file /run/lock/LCK..ttyUSB0 is left from a program that has ended: remove "
              "it (sudo rm /run/lock/LCK..ttyUSB0).");
    // A lock of a process that runs out of sight is no stale lock.
    facts.hidden.insert(999);
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port.");

    // An open descriptor names its process, whatever the lock says.
    facts.running.push_back({4712, "screen", {"/dev/null", "/dev/ttyUSB0"}});
    EXPECT_EQ(failureHint(Busy, facts), "Another program holds the port: screen (process 4712).");
    // A port named by a link is held as the device the link leads to.
    facts.links["/dev/serial/by-id/usb-dialer"] = "/dev/ttyUSB0";
    EXPECT_EQ(failureHint(portOpen("/dev/serial/by-id/usb-dialer", EBUSY), facts),
              "Another program holds the port: screen (process 4712).");

    facts.running.push_back({640, "ModemManager", {}});
    facts.running.push_back({641, "brltty", {}});
    EXPECT_EQ(failureHint(Busy, facts),
              "Another program holds the port: screen (process 4712). ModemManager is running: it "
              "probes new serial ports for a modem and holds them open for some seconds (sudo "
              "systemctl stop ModemManager). brltty is running: it takes some USB serial adapters "
              "for a braille display (sudo systemctl mask --now brltty-udev.service "
              "brltty.service).");
}

TEST(FailureHint, BusyPseudoTerminalIsFoundByItsLockFileName) {
    FakeFacts facts;
    facts.files["/var/lock/LCK..pts_3"] = "4711\n";
    EXPECT_EQ(failureHint(portOpen("/dev/pts/3", EBUSY), facts),
              "Another program holds the port: bash (process 4711).");
}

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
    const std::vector<std::pair<int, std::string>> expected{{812, "minicom"}, {999, ""}};
    EXPECT_EQ(holders, expected);
    EXPECT_EQ(held.staleLock, "");
    EXPECT_EQ(failureHint(portOpen("/dev/serial/by-id/usb-dialer", EBUSY), facts),
              "Another program holds the port: minicom (process 812).");
}

TEST(FailureHint, PortThatWentAwaySaysTheCableOrAdapter) {
    const FakeFacts facts;
    using Kind = Failure::Kind;
    const std::pair<Failure, std::string> cases[] = {
        {transferStopped("Read error (5), Input/output error", EIO), Unplugged},
        {transferStopped("Write error (6), No such device or address", ENXIO), Unplugged},
        {transferStopped("the dialer did not answer", 0), ""},
        {{Kind::PortWrite, "ttyUSB0", EIO}, Unplugged},
        {{Kind::PortRead, "ttyUSB0", ENODEV}, Unplugged},
        {portOpen("ttyUSB0", EIO), Unplugged},
        {{Kind::PortWrite, "ttyUSB0", EAGAIN}, ""},
        {{Kind::PortNotFound, "ttyUSB0"}, ""},
        {{Kind::ValueType, "COMI"}, ""},
    };
    for (const auto& [failure, hint] : cases) {
        EXPECT_EQ(failureHint(failure, facts), hint) << failureText(failure);
    }
}

TEST(FailureHint, FileThatCannotBeReadOrWrittenGivesTheSystemsReason) {
    FakeFacts facts;
    facts.paths["/home/u/folder.kst"] = {true, true, 0};
    facts.paths["/home/u/locked.kst"] = {true, false, EACCES};
    facts.paths["/home/u/plain.kst"] = {true, false, 0};
    facts.paths["/home/u"] = {true, true, 0};
    facts.paths["/etc"] = {true, true, EACCES};
    facts.paths["/home/u/plain.kst/x.kst"] = {};
    using Kind = Failure::Kind;
    const std::pair<Failure, std::string> cases[] = {
        {{Kind::FileRead, "/home/u/missing.kst"}, "No such file or directory."},
        {{Kind::FileRead, "/home/u/folder.kst"}, "Is a directory."},
        {{Kind::FileRead, "/home/u/locked.kst"}, "Permission denied."},
        {{Kind::FileRead, "/home/u/plain.kst"}, ""},
        {{Kind::FileWrite, "/home/u/folder.kst"}, "Is a directory."},
        {{Kind::FileWrite, "/home/u/locked.kst"}, "Permission denied."},
        {{Kind::FileWrite, "/nowhere/new.kst"}, "No such file or directory."},
        {{Kind::FileWrite, "/home/u/plain.kst/x.kst"}, "Not a directory."},
        {{Kind::FileWrite, "/etc/new.kst"}, "Permission denied."},
        {{Kind::FileWrite, "/home/u/new.kst"}, ""},
        {{Kind::FileWrite, "/home/u/plain.kst"}, ""},
        // The reason said in the message does not change the path looked at.
        {{Kind::FileWrite, "/home/u/locked.kst", ENOSPC, true}, "Permission denied."},
        {{Kind::FileBusy, "/home/u/locked.kst"}, ""},
    };
    for (const auto& [failure, hint] : cases) {
        EXPECT_EQ(failureHint(failure, facts), hint) << failureText(failure);
    }
    facts.space = false;
    EXPECT_EQ(failureHint({Kind::FileWrite, "/home/u/plain.kst"}, facts),
              "No space left on device.");
    EXPECT_EQ(failureHint({Kind::FileWrite, "/home/u/new.kst"}, facts), "No space left on device.");
}

// The machine's own answers, for what a test may set up as any user.
TEST(LiveSystemFacts, FindFoldersAndMissingFilesAndThisProcess) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hints_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "a.kst");
    std::ofstream(folder / "plain.kst") << "[TCV]\n";
    EXPECT_EQ(failureHint(fileFailure(Failure::Kind::FileRead, (folder / "a.kst").string())),
              "Is a directory.");
    EXPECT_EQ(failureHint(fileFailure(Failure::Kind::FileWrite, (folder / "a.kst").string())),
              "Is a directory.");
    EXPECT_EQ(failureHint(fileFailure(Failure::Kind::FileRead, (folder / "none.kst").string())),
              "No such file or directory.");
    EXPECT_EQ(
        failureHint(fileFailure(Failure::Kind::FileWrite, (folder / "none" / "x.kst").string())),
        "No such file or directory.");
    EXPECT_EQ(failureHint(
                  fileFailure(Failure::Kind::FileWrite, (folder / "plain.kst" / "x.kst").string())),
              "Not a directory.");
    EXPECT_EQ(failureHint(fileFailure(Failure::Kind::FileWrite, (folder / "plain.kst").string())),
              "");

    const auto processes = liveSystemFacts().processes();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const RunningProcess& p) { return p.pid == ::getpid(); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->name, "hints_tests");
    const auto sessionGroups = liveSystemFacts().sessionGroups();
    EXPECT_NE(std::find(sessionGroups.begin(), sessionGroups.end(), ::getegid()),
              sessionGroups.end());
    std::filesystem::remove_all(folder);
}
