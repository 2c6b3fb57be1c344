/*
 * Checks how a port's details become one line of text, and that ports the system does not list
 * still get an entry with nothing but a name.
 */
#include "link/serialport/portdetails.h"

#include "pty.h"

#include <gtest/gtest.h>

// Empty parts vanish together with their label and comma, so a port with only a name gives an
// empty line.
TEST(PortDetails, TheLineSaysWhatIsKnownInItsOrder) {
    const struct {
        PortDetails port;
        std::string line;
    } cases[] = {
        {{"ttyUSB0", "USB Serial", "QinHeng Electronics", "1a86:7523", "0001", "", ""},
         "USB Serial, QinHeng Electronics, USB 1a86:7523, serial number 0001"},
        {{"ttyACM0", "", "Arduino", "2341:0043", "", "", ""}, "Arduino, USB 2341:0043"},
        {{"ttyUSB1", "FT232R USB UART", "", "", "A50285BI", "", ""},
         "FT232R USB UART, serial number A50285BI"},
        {{"ttyS0", "", "", "", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detailsLine(c.port), c.line) << c.port.name;
    }
}

TEST(PortDetails, APortTheSystemDoesNotEnumerateHasNone) {
    const TestPty pty;
    const std::vector<PortDetails> details = systemPortDetails({pty.path(), "ttyNoSuchPort"});
    // Unknown ports are kept in the order asked for, not dropped.
    ASSERT_EQ(details.size(), 2U);
    EXPECT_EQ(details[0].name, pty.path());
    EXPECT_EQ(details[1].name, "ttyNoSuchPort");
    for (const PortDetails& port : details) {
        EXPECT_EQ(detailsLine(port), "") << port.name;
    }
}
