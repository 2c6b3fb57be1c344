/*
 * Checks the hint that goes with a failure, word for word, against a made-up system. A test builds
 * a Failure, sets up in FakeFacts the device nodes, groups, processes, lock files and paths that
 * bear on it, and compares what failureHint makes of the two. Many tests change the same facts
 * step by step, so an expectation rests on all the steps above it and their order matters. The
 * last test asks the real system instead, using only files and processes that any user has.
 */
#include "link/hints/hints.h"

#include "fakefacts.h"
#include "link/hints/portchecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <unistd.h>

namespace {

// The port may be a bare name such as "ttyUSB0" or a full path; the hints name the device by its
// path under /dev either way.
Failure portOpen(const std::string& port, int code) {
    return {Failure::Kind::PortOpen, port, code};
}

// The code decides the hint, the reason is only the text for the message: with code 0 there is no
// system error behind the stop.
Failure transferStopped(const std::string& reason, int code) {
    Failure failure{Failure::Kind::TransferStopped, {}, code, false, reason};
    failure.record = 31;
    return failure;
}

// Leaves the error code unset, so the hint has to find the reason from the path itself.
Failure fileFailure(Failure::Kind kind, const std::string& path) {
    return {kind, path};
}

const Failure Denied = portOpen("ttyUSB0", EACCES);
const Failure Busy = portOpen("ttyUSB0", EBUSY);
const std::string Unplugged = "The cable was unplugged or the adapter was reset.";
const std::string Advice(DoctorAdvice);

} // namespace

// A port's hint: what the checks that bear on its failure say, then the
// line that points to doctor.
std::string portHint(const std::string& said) {
    // With nothing found by the checks the hint is the advice line alone, without an empty line
    // before it.
    return said.empty() ? Advice : said + "\n" + Advice;
}

TEST(FailureHint, PermissionDeniedNamesTheDevicesGroupAndTheCure) {
    FakeFacts facts;
    // The account is in the group neither in the system's records nor in this session, so joining
    // it is the cure.
    EXPECT_EQ(failureHint(Denied, facts),
              portHint("The device /dev/ttyUSB0 belongs to the group dialout, and you are not in "
                       "it. Add yourself to the group dialout (sudo usermod -aG dialout $USER), "
                       "then log out and in again."));

    // Now the records list the group but the session does not: a process keeps the groups it got
    // at login, hence the advice to log in again.
    facts.account.push_back(Dialout);
    EXPECT_EQ(failureHint(Denied, facts),
              portHint("The device /dev/ttyUSB0 belongs to the group dialout. You are in that "
                       "group, but this session began before you were added to it. Log out and "
                       "in again."));

    // Already in the group in this session: joining it is no cure.
    facts.session.push_back(Dialout);
    EXPECT_EQ(failureHint(Denied, facts), Advice);
}

TEST(FailureHint, PermissionDeniedFollowsTheDeviceNode) {
    FakeFacts facts;
    // Mode 0660 lets the group read and write, so joining uucp helps. Mode 0620 gives the group
    // writing only, so for the pseudo-terminal the hint turns to the owner, 1001, instead of the
    // group.
    facts.nodes["/dev/ttyACM0"] = {Uucp, 0660};
    facts.nodes["/dev/pts/3"] = {5, 0620, 1001};
    EXPECT_EQ(failureHint(portOpen("ttyACM0", EACCES), facts),
              portHint("The device /dev/ttyACM0 belongs to the group uucp, and you are not in it. "
                       "Add yourself to the group uucp (sudo usermod -aG uucp $USER), then log "
                       "out and in again."));
    EXPECT_EQ(failureHint(portOpen("/dev/pts/3", EACCES), facts),
              portHint("Only the owner of /dev/pts/3 may read and write it. Use it as its owner "
                       "(1001), or have it given to the group dialout (a udev rule with "
                       "GROUP=\"dialout\", MODE=\"0660\")."));
    // No node is set up here for ttyS9, so there is no group or owner to name and only the advice
    // is left.
    EXPECT_EQ(failureHint(portOpen("ttyS9", EPERM), facts), Advice);
}

TEST(FailureHint, BusyPortNamesItsHolderAndThePortTakingServices) {
    FakeFacts facts;
    // Busy, but neither a lock nor an open descriptor tells by whom.
    EXPECT_EQ(failureHint(Busy, facts), portHint("Another program holds the port."));

    const std::string endIt = " End it, or wait until it is done with the port.";
    facts.running.push_back({812, "minicom", {}});
    // Lock files carry the process number padded with spaces; it has to be read as 812 to find
    // minicom among the running processes.
    facts.files["/run/lock/LCK..ttyUSB0"] = "       812\n";
    EXPECT_EQ(failureHint(Busy, facts),
              portHint("Another program holds the port: minicom (process 812)." + endIt));

    // Another user's lock left by a program that ended stands in the way.
    facts.files["/run/lock/LCK..ttyUSB0"] = "999\ntarvik-programmer\nhost\n";
    // Process 999 is neither running nor hidden, so the lock counts as stale. The number stands on
    // the first line, and the lines after it do not disturb the reading.
    EXPECT_EQ(failureHint(Busy, facts),
              portHint("The lock file /run/lock/LCK..ttyUSB0 is left from a program that has "
                       "ended. Remove it (sudo rm /run/lock/LCK..ttyUSB0)."));
    // A lock of a process that runs out of sight is no stale lock; where the
    // system tells the user it runs as, that user is named.
    facts.hidden.insert(999);
    // The same lock file as before: only the hidden process makes the difference, and advice to
    // remove the file would now be wrong.
    EXPECT_EQ(failureHint(Busy, facts), portHint("Another program holds the port."));
    facts.files["/proc/999/status"] = "Name:\tminicom\nUmask:\t0022\nUid:\t0\t0\t0\t0\n";
    // The user comes from the Uid line, where 0 is root; the program's name in the same file is
    // not used.
    EXPECT_EQ(failureHint(Busy, facts),
              portHint("The port is held by a program of user root." + endIt));
    facts.files.erase("/proc/999/status");

    // An open descriptor names its process, whatever the lock says.
    facts.running.push_back({4712, "screen", {"/dev/null", "/dev/ttyUSB0"}});
    // The lock still names the hidden process 999, yet the hint names screen, which has the device
    // open.
    EXPECT_EQ(failureHint(Busy, facts),
              portHint("Another program holds the port: screen (process 4712)." + endIt));
    // A port named by a link is held as the device the link leads to.
    facts.links["/dev/serial/by-id/usb-dialer"] = "/dev/ttyUSB0";
    EXPECT_EQ(failureHint(portOpen("/dev/serial/by-id/usb-dialer", EBUSY), facts),
              portHint("Another program holds the port: screen (process 4712)." + endIt));

    // ModemManager and brltty are named where their checks find them in the way.
    facts.running.push_back({640, "ModemManager", {}});
    facts.running.push_back({641, "brltty", {}});
    // Running alone is not enough: without a filter policy, USB ids or rules that concern this
    // port, the hint stays as it was.
    EXPECT_EQ(failureHint(Busy, facts),
              portHint("Another program holds the port: screen (process 4712)." + endIt));
    // From here each check gets what it needs: the policy from the command line, and the adapter's
    // ids, which both the ModemManager and the brltty findings rest on.
    facts.commandLines[640] = "/usr/sbin/ModemManager --filter-policy=legacy";
    facts.ttys["/dev/ttyUSB0"] = ttyOf("ch341", std::nullopt, "1a86:7523");
    facts.paths["/usr/bin/brltty"] = {true, false, 0};
    // The rule writes the ids as 1a86/7523 and the device gives them as 1a86:7523; the check has
    // to match the two forms.
    facts.files["/usr/lib/udev/rules.d/85-brltty.rules"] =
        "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"\n";
    // The findings share one line, in a fixed order: the holder, ModemManager, brltty. The advice
    // follows on a line of its own.
    EXPECT_EQ(
        failureHint(Busy, facts),
        portHint("Another program holds the port: screen (process 4712)." + endIt +
                 " ModemManager is running, and its filter policy (legacy) lets it probe this "
                 "port for a modem, holding it open for some seconds. Keep it off the adapter "
                 "with a udev rule in /etc/udev/rules.d/99-tarvik.rules "
                 "(ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
                 "ENV{ID_MM_DEVICE_IGNORE}=\"1\"), or stop it (sudo systemctl stop "
                 "ModemManager). brltty is installed, and its udev rules "
                 "(/usr/lib/udev/rules.d/85-brltty.rules) take the adapter (USB 1a86:7523) for a "
                 "braille display. Without a braille display, remove it (sudo apt remove brltty) "
                 "or mask it (sudo systemctl mask --now brltty-udev.service brltty.service)."));
}

// The lock's name is the path below /dev with each slash turned into an underscore, so /dev/pts/3
// gives LCK..pts_3. Process 4711 is not added here: it is one that FakeFacts starts out with.
TEST(FailureHint, BusyPseudoTerminalIsFoundByItsLockFileName) {
    FakeFacts facts;
    facts.files["/var/lock/LCK..pts_3"] = "4711\n";
    EXPECT_EQ(failureHint(portOpen("/dev/pts/3", EBUSY), facts),
              portHint("Another program holds the port: bash (process 4711). End it, or wait "
                       "until it is done with the port."));
}

TEST(PortHolders, APortNamedByALinkIsHeldThroughTheLockOfEitherName) {
    FakeFacts facts;
    facts.links["/dev/serial/by-id/usb-dialer"] = "/dev/ttyUSB0";
    facts.running.push_back({812, "minicom", {}});
    facts.running.push_back({4712, "screen", {"/dev/ttyUSB0"}});
    facts.files["/var/lock/LCK..ttyUSB0"] = "812\n";
    // This lock is named after the link and the one above after the device it leads to. They lie
    // in different lock folders, and both must be found.
    facts.files["/run/lock/LCK..serial_by-id_usb-dialer"] = "999\n";
    facts.hidden.insert(999);
    std::vector<std::tuple<int, std::string, bool>> holders;
    const PortHolders held = portHolders("/dev/serial/by-id/usb-dialer", facts.processes(), facts);
    // Put into tuples, which compare as a whole and which the test framework can print when they
    // differ.
    for (const PortHolder& holder : held.processes) {
        holders.emplace_back(holder.pid, holder.name, holder.locked);
    }
    // The order is checked too: the processes named by locks come before the one known only by its
    // open descriptor. The hidden process has no name to give but still counts as a holder.
    const std::vector<std::tuple<int, std::string, bool>> expected{
        {812, "minicom", true}, {999, "", true}, {4712, "screen", false}};
    EXPECT_EQ(holders, expected);
    // A hidden process is alive, so its lock is not reported as stale.
    EXPECT_EQ(held.staleLock, "");
}

TEST(FailureHint, PortThatWentAwaySaysTheCableOrAdapter) {
    const FakeFacts facts;
    using Kind = Failure::Kind;
    const std::string gone = portHint(Unplugged);
    // EIO, ENXIO and ENODEV mean that the device went away, whether opening, reading, writing or a
    // transfer met them. EAGAIN does not, and gets the advice alone. An empty hint is something
    // else: where the dialer merely fell silent or a stored value has the wrong type, not even the
    // advice is given.
    const std::pair<Failure, std::string> cases[] = {
        {transferStopped("Read error (5), Input/output error", EIO), gone},
        {transferStopped("Write error (6), No such device or address", ENXIO), gone},
        {transferStopped("the dialer did not answer", 0), ""},
        {{Kind::PortWrite, "ttyUSB0", EIO}, gone},
        {{Kind::PortRead, "ttyUSB0", ENODEV}, gone},
        {portOpen("ttyUSB0", EIO), gone},
        {{Kind::PortWrite, "ttyUSB0", EAGAIN}, Advice},
        {{Kind::PortNotFound, "ttyUSB5"},
         portHint("There is no device /dev/ttyUSB5. Plug the cable in and see which name it gets "
                  "(ls /dev/ttyUSB* /dev/ttyACM*); one that is gone at once is taken by brltty.")},
        {{Kind::PortNotFound, ""}, Advice},
        {{Kind::ValueType, "COMI"}, ""},
    };
    for (const auto& [failure, hint] : cases) {
        // The failure's message is printed with a mismatch, to tell which case of the table it
        // was.
        EXPECT_EQ(failureHint(failure, facts), hint) << failureText(failure);
    }
}

TEST(FailureHint, FileThatCannotBeReadOrWrittenGivesTheSystemsReason) {
    FakeFacts facts;
    // Each entry says whether the path exists, whether it is a folder, and the error that using it
    // gives, 0 for none.
    facts.paths["/home/u/folder.kst"] = {true, true, 0};
    facts.paths["/home/u/locked.kst"] = {true, false, EACCES};
    facts.paths["/home/u/plain.kst"] = {true, false, 0};
    facts.paths["/home/u"] = {true, true, 0};
    facts.paths["/etc"] = {true, true, EACCES};
    facts.paths["/home/u/plain.kst/x.kst"] = {};
    using Kind = Failure::Kind;
    // A file to be written may not exist yet, and then its folder decides: /etc/new.kst is refused
    // because /etc is, /nowhere/new.kst lacks its folder, and plain.kst/x.kst has a file where the
    // folder should be. An empty hint means that nothing was found in the way.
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
    // Both paths gave an empty hint above, so the full disk is the only thing that can change the
    // answer, for a file that exists and for a new one.
    facts.space = false;
    EXPECT_EQ(failureHint({Kind::FileWrite, "/home/u/plain.kst"}, facts),
              "No space left on device.");
    EXPECT_EQ(failureHint({Kind::FileWrite, "/home/u/new.kst"}, facts), "No space left on device.");
}

// The machine's own answers, for what a test may set up as any user.
TEST(LiveSystemFacts, FindFoldersAndMissingFilesAndThisProcess) {
    // The process number in the name keeps runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hints_test_" + std::to_string(::getpid()));
    // Makes the test's folder and, inside it, a folder that merely looks like a file.
    std::filesystem::create_directories(folder / "a.kst");
    // The stream is a temporary that closes at the end of the statement, so the file is written
    // before the checks look at it.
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
    // Ends the test here when the process is not found, since the next line reads through the
    // iterator.
    ASSERT_NE(self, processes.end());
    // This is the name the test program runs under, so renaming the program means changing it
    // here.
    EXPECT_EQ(self->name, "hints_tests");
    // The effective group must be among them: the system's list of supplementary groups need not
    // contain it, and a permission check would miss it.
    const auto sessionGroups = liveSystemFacts().sessionGroups();
    EXPECT_NE(std::find(sessionGroups.begin(), sessionGroups.end(), ::getegid()),
              sessionGroups.end());
    std::filesystem::remove_all(folder);
}
