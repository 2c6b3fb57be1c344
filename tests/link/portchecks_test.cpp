/*
 * Checks the advice given about a serial port: who may open it, who holds it, which services may
 * take it, its latency timer and the settings folder. Each check sees the system through a facts
 * object, here a fake that a test changes before the call. expectCases() runs a table of such
 * changes and compares the verdict, a part of the finding and the whole cure. Setups from
 * running() and installedBrltty() can be extended, provided that they are applied before the
 * changes that override them.
 */
#include "link/hints/portchecks.h"

#include "fakefacts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string Port = "/dev/ttyUSB0";
const TtyDevice Ch340 = ttyOf("ch341", std::nullopt, "1a86:7523");
const TtyDevice Ftdi = ttyOf("ftdi_sio", 16, "0403:6001");
// The last two values are device numbers, 166:0 of the tty and 189:4 of its USB device; the udev
// data files c166:0 and c189:4 below are named after them.
const TtyDevice Arduino = ttyOf("cdc_acm", std::nullopt, "2341:0043", "02", "01", "166:0", "189:4");

using Setup = std::function<void(FakeFacts&)>;

struct Case {
    const char* what;
    Setup setup;
    Verdict verdict;
    std::string found; // a part of what the check says
    std::string cure;  // the whole cure
};

// New facts for each case keep one setup from leaking into the next. A mismatch is reported with
// the name of the case and the loop goes on.
void expectCases(const std::vector<Case>& cases,
                 const std::function<CheckResult(const FakeFacts&)>& check) {
    for (const Case& c : cases) {
        FakeFacts facts;
        c.setup(facts);
        const CheckResult result = check(facts);
        EXPECT_EQ(result.verdict, c.verdict) << c.what << ": " << result.found;
        EXPECT_NE(result.found.find(c.found), std::string::npos) << c.what << ": " << result.found;
        EXPECT_EQ(result.cure, c.cure) << c.what;
    }
}

// The process and its command line are tied by the number 640. The returned function copies its
// arguments, as it runs after this call has returned.
Setup running(const std::string& commandLine, TtyDevice tty = Ch340) {
    return [=](FakeFacts& facts) {
        facts.running.push_back({640, "ModemManager", {}});
        facts.commandLines[640] = commandLine;
        facts.ttys[Port] = tty;
    };
}

// The second rules file names 1a86:7523 but is not brltty's. It is there in every installed case,
// so a check that read all udev rules would fail for a CH340 that brltty leaves alone.
Setup installedBrltty(const std::string& rules, TtyDevice tty = Ch340) {
    return [=](FakeFacts& facts) {
        facts.paths["/usr/bin/brltty"] = {true, false, 0};
        facts.files["/lib/udev/rules.d/90-brltty-device.rules"] = rules;
        facts.files["/lib/udev/rules.d/50-other.rules"] =
            "ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", MODE=\"0660\"\n";
        facts.ttys[Port] = tty;
    };
}

const std::string Mm = "/usr/sbin/ModemManager";
const std::string KeepOffCh340 =
    "Keep it off the adapter with a udev rule in /etc/udev/rules.d/99-tarvik.rules "
    "(ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"), or "
    "stop it (sudo systemctl stop ModemManager).";
const std::string BrlttyCure = "Without a braille display, remove it (sudo apt remove brltty) or "
                               "mask it (sudo systemctl mask --now brltty-udev.service "
                               "brltty.service).";

} // namespace

// Untouched facts describe a user outside the port's group, which the fourth case relies on. The
// session's groups and the account's are kept apart: a group just added to the account counts only
// after a new login, so that case fails with a shorter cure.
TEST(PortChecks, GroupAsRootAsOwnerAndWithTheGroupInThisSession) {
    expectCases(
        {
            {"root", [](FakeFacts& f) { f.user = 0; }, Verdict::Ok, "You are root", ""},
            {"owner",
             [](FakeFacts& f) {
                 // The values are group, mode and owner. Mode 0600 shuts the group out, so the Ok
                 // can come only from the owner, 1000.
                 f.nodes[Port] = {5, 0600, 1000};
             },
             Verdict::Ok, "/dev/ttyUSB0 is yours", ""},
            {"in session", [](FakeFacts& f) { f.session.push_back(Dialout); }, Verdict::Ok,
             "this session has that group", ""},
            {"not in it", [](FakeFacts&) {}, Verdict::Fails, "you are not in it",
             "Add yourself to the group dialout (sudo usermod -aG dialout $USER), then log out "
             "and in again."},
            {"new login", [](FakeFacts& f) { f.account.push_back(Dialout); }, Verdict::Fails,
             "this session began before", "Log out and in again."},
        },
        [](const FakeFacts& f) { return *groupCheck(Port, f); });
    FakeFacts facts;
    EXPECT_EQ(groupCheck("/dev/ttyUSB9", facts), std::nullopt);
}

TEST(PortChecks, HoldersByLockFileAndByOpenDescriptor) {
    expectCases(
        {
            {"nobody", [](FakeFacts&) {}, Verdict::Ok, "Nobody else", ""},
            {"open in screen",
             [](FakeFacts& f) {
                 f.running.push_back({4712, "screen", {Port}});
             },
             Verdict::Note, "has the port open: screen (process 4712)", "End it before sending."},
            {"locked by minicom",
             [](FakeFacts& f) {
                 f.running.push_back({812, "minicom", {}});
                 // The number in the lock file is looked up among the running processes: 812 is
                 // minicom, while 999 in the next case belongs to none and makes the lock stale.
                 f.files["/var/lock/LCK..ttyUSB0"] = "812\n";
             },
             Verdict::Fails, "holds the port: minicom (process 812)",
             "End it, or wait until it is done with the port."},
            {"stale lock", [](FakeFacts& f) { f.files["/var/lock/LCK..ttyUSB0"] = "999\n"; },
             Verdict::Fails, "left from a program that has ended",
             "Remove it (sudo rm /var/lock/LCK..ttyUSB0)."},
        },
        [](const FakeFacts& f) { return holderCheck(Port, f.processes(), f); });
}

TEST(PortChecks, ModemManagerByItsFilterPolicyAndTheUdevProperties) {
    // The property stands in the data of the USB device 189:4, not of the tty 166:0, so the check
    // must look at both. The legacy policy would otherwise let the port be probed.
    const auto ignoredOnTheUsbDevice = [](FakeFacts& f) {
        running(Mm + " --filter-policy=legacy")(f);
        f.ttys[Port] = Arduino;
        f.files["/run/udev/data/c189:4"] = "I:1\nE:ID_VENDOR=Arduino\nE:ID_MM_DEVICE_IGNORE=1\n";
    };
    // Differs from the case allowlist-only just by the property in the tty's data, which turns Ok
    // into Fails.
    const auto allowlisted = [](FakeFacts& f) {
        running(Mm + " --filter-policy=allowlist-only", Arduino)(f);
        f.files["/run/udev/data/c166:0"] = "E:ID_MM_DEVICE_PROCESS=1\n";
    };
    // The policy is read from the command line: absent or without a value it counts as strict, and
    // both --filter-policy=legacy and --filter-policy LEGACY are understood. Strict leaves the
    // CH340 alone but probes the ACM port described by 02 and 01; with 02 and 00 that port is left
    // alone.
    expectCases(
        {
            {"not running", [](FakeFacts&) {}, Verdict::Ok, "not running", ""},
            {"strict by default, a CH340", running(Mm), Verdict::Ok,
             "its filter policy (strict) leaves this port alone", ""},
            {"a policy option without its value", running(Mm + " --filter-policy"), Verdict::Ok,
             "(strict) leaves this port alone", ""},
            {"strict, an AT-command ACM port", running(Mm, Arduino), Verdict::Fails,
             "(strict) lets it probe this port",
             "Keep it off the adapter with a udev rule in /etc/udev/rules.d/99-tarvik.rules "
             "(ATTRS{idVendor}==\"2341\", ATTRS{idProduct}==\"0043\", "
             "ENV{ID_MM_DEVICE_IGNORE}=\"1\"), or stop it (sudo systemctl stop ModemManager)."},
            {"strict, an ACM port without AT commands",
             running(Mm, ttyOf("cdc_acm", std::nullopt, "2341:0043", "02", "00")), Verdict::Ok,
             "leaves this port alone", ""},
            {"legacy, a CH340", running(Mm + " --filter-policy=legacy"), Verdict::Fails,
             "(legacy) lets it probe", KeepOffCh340},
            {"legacy, a built-in port", running(Mm + " --filter-policy LEGACY", ttyOf("serial")),
             Verdict::Fails, "(legacy) lets it probe",
             "Stop it (sudo systemctl stop ModemManager)."},
            {"ignored on the USB device", ignoredOnTheUsbDevice, Verdict::Ok,
             "ID_MM_DEVICE_IGNORE keeps it off", ""},
            {"allowlist-only", running(Mm + " --filter-policy=allowlist-only", Arduino),
             Verdict::Ok, "(allowlist-only) leaves this port alone", ""},
            {"allowlisted port", allowlisted, Verdict::Fails, "lets it probe",
             "Keep it off the adapter with a udev rule in /etc/udev/rules.d/99-tarvik.rules "
             "(ATTRS{idVendor}==\"2341\", ATTRS{idProduct}==\"0043\", "
             "ENV{ID_MM_DEVICE_IGNORE}=\"1\"), or stop it (sudo systemctl stop ModemManager)."},
        },
        [](const FakeFacts& f) { return modemManagerCheck(Port, f.processes(), f); });
}

TEST(PortChecks, BrlttyByItsUdevRulesForTheAdaptersUsbId) {
    // PRODUCT holds the numbers without leading zeros, so 0403:6001 has to match a rule for
    // 403/6001, as in the third case, while the ATTRS rule below keeps all four digits.
    const std::string byProduct = "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}="
                                  "\"bm\", GOTO=\"brltty_usb_run\"\n";
    const std::string byAttributes =
        "# Baum [NLS eReader Zoomax (20 cells)]\n"
        "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
        "ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"\n";
    const auto masked = [&](FakeFacts& f) {
        installedBrltty(byProduct)(f);
        // A unit linked to /dev/null is masked for systemd. The rule that fails the CH340 is still
        // installed here, so the mask has to outweigh it.
        f.links["/etc/systemd/system/brltty-udev.service"] = "/dev/null";
    };
    expectCases(
        {
            {"not installed", [](FakeFacts&) {}, Verdict::Ok, "not installed", ""},
            {"a rule for the CH340 by ENV{PRODUCT}", installedBrltty(byProduct), Verdict::Fails,
             "(/lib/udev/rules.d/90-brltty-device.rules) take the adapter (USB 1a86:7523)",
             BrlttyCure},
            {"a rule for FTDI, leading zeros left out",
             installedBrltty("ENV{PRODUCT}==\"403/6001/*\", GOTO=\"brltty_usb_run\"\n", Ftdi),
             Verdict::Fails, "(USB 0403:6001)", BrlttyCure},
            {"a rule by ATTRS", installedBrltty(byAttributes, Ftdi), Verdict::Fails,
             "(USB 0403:6001)", BrlttyCure},
            {"only a comment names it", installedBrltty("# ENV{PRODUCT}==\"1a86/7523/*\"\n"),
             Verdict::Ok, "leave USB 1a86:7523 alone", ""},
            {"rules for others", installedBrltty(byAttributes), Verdict::Ok,
             "leave USB 1a86:7523 alone", ""},
            {"masked", masked, Verdict::Ok, "its udev service is masked", ""},
            {"not on USB", installedBrltty(byProduct, ttyOf("serial")), Verdict::Ok,
             "this port is not on USB", ""},
            {"no device to look at",
             [&](FakeFacts& f) {
                 installedBrltty(byProduct)(f);
                 // The tty facts stay as installedBrltty() set them; only the nodes go. With no
                 // device the rules cannot be matched to an adapter, so the verdict drops to Note.
                 f.nodes.clear();
             },
             Verdict::Note, "may take a USB serial adapter", BrlttyCure},
        },
        [](const FakeFacts& f) { return brlttyCheck(Port, f); });
}

TEST(PortChecks, LatencyTimerAndWhetherLowLatencyLowersIt) {
    const auto tty = [](TtyDevice device) {
        return [device](FakeFacts& f) { f.ttys[Port] = device; };
    };
    // Sixteen ms is Ok with ftdi_sio, which lowers its timer when low latency is asked for, but a
    // Note with xr_serial, which does not. The full stop in "1 ms." makes sure that nothing about
    // low latency follows.
    expectCases(
        {
            {"no timer", tty(Ch340), Verdict::Ok, "ch341, which has no latency timer", ""},
            {"ftdi at 16 ms", tty(Ftdi), Verdict::Ok,
             "ftdi_sio, its latency timer 16 ms; the programmer asks it for low latency", ""},
            {"at 1 ms", tty(ttyOf("xr_serial", 1)), Verdict::Ok, "its latency timer 1 ms.", ""},
            {"another driver at 16 ms", tty(ttyOf("xr_serial", 16)), Verdict::Note,
             "which low latency does not lower",
             "Lower it (echo 1 | sudo tee /sys/class/tty/ttyUSB0/device/latency_timer)."},
        },
        [](const FakeFacts& f) { return *latencyCheck(Port, f); });
    FakeFacts facts;
    EXPECT_EQ(latencyCheck("/dev/pts/3", facts), std::nullopt);
}

TEST(PortChecks, SettingsStoreFolderOwnerModeAndWhetherItMayBeWritten) {
    const std::string store = "/var/lib/kestrin/registry.reg";
    const std::string folder = "/var/lib/kestrin";
    // useError is what a try to write in the folder gives: 0 for allowed, EACCES for refused. Both
    // maps are filled, as group, mode and owner come from one and the permission from the other.
    const auto node = [&](DeviceNode n, int useError = 0) {
        return [=](FakeFacts& f) {
            f.nodes[folder] = n;
            f.paths[folder] = {true, true, useError};
        };
    };
    // Mode 3775 is sticky 1000, setgid 2000 and 0775. With the folder in dialout the cure for a
    // refused user is to join the group; with it in root's group joining dialout would not help,
    // so the folder is given to dialout instead.
    expectCases(
        {
            {"missing", [](FakeFacts&) {}, Verdict::Note, "is missing, so no port is remembered",
             "Make it (sudo install -d -g dialout -m 3775 /var/lib/kestrin)."},
            {"shared", node({Dialout, 03775, 0}), Verdict::Ok,
             "belongs to root:dialout, mode 3775, and you may write in it", ""},
            {"a group to join", node({Dialout, 03775, 0}, EACCES), Verdict::Note,
             "you may not write in it",
             "Add yourself to the group dialout (sudo usermod -aG dialout $USER), then log out "
             "and in again."},
            {"root's alone", node({0, 0755, 0}, EACCES), Verdict::Note, "mode 0755; you may not",
             "Give it to the group dialout (sudo chgrp dialout /var/lib/kestrin && sudo chmod "
             "3775 /var/lib/kestrin)."},
            {"not sticky", node({Dialout, 0775, 0}), Verdict::Note, "without the sticky bit",
             "sudo chmod 3775 /var/lib/kestrin"},
        },
        [&](const FakeFacts& f) { return storeCheck(store, f); });
}

// A missing device leaves nothing to check but what may have taken it.
TEST(PortChecks, APortThatIsNotThereIsCheckedForBrlttyAlone) {
    FakeFacts facts;
    facts.ttys[Port] = Ftdi;
    std::vector<Verdict> verdicts;
    for (const CheckResult& result : portChecks("ttyUSB0", facts)) {
        verdicts.push_back(result.verdict);
    }
    // The results start with the presence of the device. The one Fails is the group check, since
    // the facts leave the user outside the group; the FTDI timer of 16 ms passes.
    EXPECT_EQ(verdicts, (std::vector<Verdict>{Verdict::Ok, Verdict::Fails, Verdict::Ok, Verdict::Ok,
                                              Verdict::Ok, Verdict::Ok}));
    const std::vector<CheckResult> missing = portChecks("ttyUSB7", facts);
    ASSERT_EQ(missing.size(), 2U);
    EXPECT_EQ(missing[0].found, "There is no device /dev/ttyUSB7.");
    EXPECT_EQ(missing[1].found, "brltty is not installed.");
}
