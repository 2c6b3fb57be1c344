/*
 * Runs doctorReport against a made-up machine and checks the two things it returns: the text and
 * the blocked flag. Each test takes its own FakeFacts from machine(), where nothing is wrong for
 * ttyUSB0, and then brings in one trouble through the ports it asks for or the facts it changes.
 */
#include "cli/doctorcommand.h"

#include "fakefacts.h"

#include <gtest/gtest.h>

namespace {

const std::string Store = "/var/lib/kestrin/registry.reg";

// What is not entered here counts as absent, which is how ttyUSB1 comes to fail in the first test.
FakeFacts machine() {
    FakeFacts facts;
    facts.session.push_back(Dialout);
    // Octal: setgid and sticky over rwxrwxr-x, which the report prints as 3775.
    facts.nodes["/var/lib/kestrin"] = {Dialout, 03775, 0};
    facts.paths["/var/lib/kestrin"] = {true, true, 0};
    facts.ttys["/dev/ttyUSB0"] = ttyOf("ftdi_sio", 16, "0403:6001");
    return facts;
}

} // namespace

TEST(Doctor, EachPortsChecksThenTheStoreOneVerdictALineAndTheCureUnderIt) {
    const FakeFacts facts = machine();
    const DoctorReport report = doctorReport({"ttyUSB0", "ttyUSB1"}, Store, facts);
    EXPECT_TRUE(report.blocked);
    // The whole text is compared, so the order of the checks counts too. A port without a device
    // gets no group, lock or driver line.
    EXPECT_EQ(report.text,
              "Port ttyUSB0\n"
              "  ok    The device /dev/ttyUSB0 is there.\n"
              "  ok    The device /dev/ttyUSB0 belongs to the group dialout, and this session has "
              "that group.\n"
              "  ok    Nobody else has the port open or locked.\n"
              "  ok    ModemManager is not running.\n"
              "  ok    brltty is not installed.\n"
              "  ok    The driver is ftdi_sio, its latency timer 16 ms; the programmer asks it "
              "for low latency (1 ms) while it sends.\n"
              "Port ttyUSB1\n"
              "  FAIL  There is no device /dev/ttyUSB1.\n"
              "        Plug the cable in and see which name it gets (ls /dev/ttyUSB* "
              "/dev/ttyACM*); one that is gone at once is taken by brltty.\n"
              "  ok    brltty is not installed.\n"
              "Settings store /var/lib/kestrin/registry.reg\n"
              "  ok    The settings store's folder /var/lib/kestrin belongs to root:dialout, mode "
              "3775, and you may write in it.\n"
              "Something stands in the way: see FAIL above.\n");
}

// Notes say what is worth knowing and stand in nobody's way; a missing port does.
TEST(Doctor, NotesDoNotStandInTheWayAndNoPortAtAllDoes) {
    FakeFacts facts = machine();
    facts.running.push_back({4712, "screen", {"/dev/ttyUSB0"}});
    // The folder's entry in paths stays, so losing its owner and mode alone must not block.
    facts.nodes.erase("/var/lib/kestrin");
    const DoctorReport noted = doctorReport({"ttyUSB0"}, Store, facts);
    EXPECT_FALSE(noted.blocked);
    EXPECT_NE(noted.text.find("  note  Another program has the port open: screen (process "
                              "4712); it may take the dialer's answers.\n"
                              "        End it before sending.\n"),
              std::string::npos)
        << noted.text;
    EXPECT_TRUE(noted.text.ends_with("Nothing stands in the way.\n")) << noted.text;

    // An empty list of ports is a failure in itself, under the heading Ports.
    const DoctorReport none = doctorReport({}, Store, facts);
    EXPECT_TRUE(none.blocked);
    EXPECT_TRUE(none.text.starts_with("Ports\n  FAIL  No serial port is listed.\n")) << none.text;
}
