/*
 * Checks how a port is picked when the user may name one, an index may be remembered, or the list
 * itself must decide. A successful pick carries the port's name and the reason for it, which
 * usingPortLine puts in brackets after the name. Where nothing decides, choosePort throws a
 * CommandFailure whose code tells too many candidates (Usage) from no candidate (PortError).
 */
#include "cli/portchoice.h"
#include "cli/terminal.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> Several = {"ttyS0", "ttyUSB0", "/dev/pts/3"};

TEST(PortChoice, GivenThenRememberedThenTheOnlyOneListed) {
    // The given ttyACM0 wins over remembered index 1, which is ttyUSB0 in Several, and it need not
    // be in the list.
    const std::vector<PortChoice> given = choosePorts({"ttyACM0"}, false, Several, 1);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].name, "ttyACM0");
    EXPECT_STREQ(given[0].how, "given");

    const struct {
        std::vector<std::string> listed;
        // A zero-based index into listed, so 1 in Several is ttyUSB0. Index 0 must count as
        // remembered, unlike nullopt.
        std::optional<int> remembered;
        std::string name;
        std::string how;
    } cases[] = {
        {Several, 1, "ttyUSB0", "remembered"},
        {Several, 0, "ttyS0", "remembered"},
        {{"ttyUSB0"}, std::nullopt, "ttyUSB0", "first listed"},
        {{"ttyUSB0"}, 0, "ttyUSB0", "remembered"},
        {{"ttyS0", "ttyS1", "ttyUSB0"}, std::nullopt, "ttyUSB0", "the only adapter"},
        {{"/dev/ttyS0", "/dev/pts/3"}, std::nullopt, "/dev/pts/3", "the only adapter"},
    };
    for (const auto& c : cases) {
        const PortChoice choice = choosePort(c.listed, c.remembered);
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.how, c.how);
    }
    EXPECT_EQ(usingPortLine({"/dev/ttyUSB0", "remembered"}),
              "Using port /dev/ttyUSB0 (remembered)\n");
}

TEST(PortChoice, SeveralPortsAndNoneChosenOrNoneListedAreRefused) {
    try {
        choosePort(Several, std::nullopt);
        // Runs if choosePort returns instead of throwing; without it the test would pass with
        // nothing checked.
        ADD_FAILURE() << "several ports, none chosen";
    } catch (const CommandFailure& failure) {
        EXPECT_EQ(failure.code, ExitCode::Usage);
        EXPECT_STREQ(failure.what(), "no port is remembered and 3 are listed; name the dialer's "
                                     "with --port:\nttyS0\nttyUSB0\n/dev/pts/3");
    }
    const struct {
        std::vector<std::string> listed;
        const char* message;
    } none[] = {
        {{}, "No serial port is listed; connect the dialer, or name its port with --port"},
        {{"ttyS0"},
         "No USB serial adapter is plugged in; plug in the dialer's cable, or name "
         "the port with --port"},
        {{"ttyS0", "/dev/ttyS1"},
         "No USB serial adapter is plugged in; plug in the dialer's "
         "cable, or name the port with --port"},
    };
    for (const auto& c : none) {
        try {
            choosePort(c.listed, std::nullopt);
            ADD_FAILURE() << "no port to pick";
        } catch (const CommandFailure& failure) {
            EXPECT_EQ(failure.code, ExitCode::PortError);
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

} // namespace
