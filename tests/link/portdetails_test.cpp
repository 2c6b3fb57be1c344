/*
 * Checks how the details of serial ports are gathered and put into one line of text. A fake sysfs
 * tree supplies driver, latency timer and USB numbers for ports the system does not enumerate, and
 * a port known to neither keeps its name and has an empty line.
 */
#include "link/serialport/portdetails.h"

#include "fakesysfs.h"
#include "pty.h"

#include <gtest/gtest.h>

TEST(PortDetails, TheLineSaysWhatIsKnownInItsOrder) {
    // An empty field drops out together with its label and comma. The 16 in the third case is the
    // latency timer, which the line does not show.
    const struct {
        PortDetails port;
        std::string line;
    } cases[] = {
        {{"ttyUSB0", "USB Serial", "QinHeng Electronics", "1a86:7523", "0001", "", "", "ch341",
          std::nullopt},
         "USB Serial, QinHeng Electronics, USB 1a86:7523, serial number 0001, driver ch341"},
        {{"ttyACM0", "", "Arduino", "2341:0043", "", "", "", "cdc_acm", std::nullopt},
         "Arduino, USB 2341:0043, driver cdc_acm"},
        {{"ttyUSB1", "FT232R USB UART", "", "", "A50285BI", "", "", "", 16},
         "FT232R USB UART, serial number A50285BI"},
        {{"ttyS0", "", "", "", "", "", "", "", std::nullopt}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detailsLine(c.port), c.line) << c.port.name;
    }
}

TEST(PortDetails, APortTheSystemDoesNotEnumerateHasNone) {
    const TestPty pty;
    const std::vector<PortDetails> details = systemPortDetails({pty.path(), "ttyNoSuchPort"});
    // Every name asked for gets an entry, in the order given, even when nothing is known about it.
    ASSERT_EQ(details.size(), 2U);
    EXPECT_EQ(details[0].name, pty.path());
    EXPECT_EQ(details[1].name, "ttyNoSuchPort");
    for (const PortDetails& port : details) {
        EXPECT_EQ(detailsLine(port), "") << port.name;
    }
}

// The driver and its latency timer come from sysfs, for the ports the system
// does not enumerate as well.
TEST(PortDetails, TheDriverAndItsLatencyTimerFromSysfs) {
    FakeSysfs sys;
    sys.usbSerial("ttyUSB0", "ftdi_sio", "0403", "6001", 16);
    sys.usbInterfaceTty("ttyACM0", "cdc_acm", "2341", "0043");
    const TestPty pty;
    const std::vector<PortDetails> details =
        portDetails({"ttyUSB0", "ttyACM0", pty.path()}, SysfsTree(sys.root()));
    ASSERT_EQ(details.size(), 3U);
    EXPECT_EQ(details[0].driver, "ftdi_sio");
    EXPECT_EQ(details[0].latencyTimer, 16);
    EXPECT_EQ(details[0].usbId, "0403:6001");
    EXPECT_EQ(details[1].driver, "cdc_acm");
    EXPECT_EQ(details[1].latencyTimer, std::nullopt);
    EXPECT_EQ(detailsLine(details[1]), "USB 2341:0043, driver cdc_acm");
    EXPECT_EQ(details[2].driver, "");
    EXPECT_EQ(details[2].latencyTimer, std::nullopt);
}
