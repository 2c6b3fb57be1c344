/*
 * Checks how a port name becomes a description of the device behind it. The SysfsTree tests first
 * fill a FakeSysfs folder, then point the tree at its root and compare the fields that device()
 * returns, so they need no adapter plugged in. The last test covers ttyNameOf, which turns a path
 * or link into a bare tty name.
 */
#include "link/sysfs/ttydevice.h"

#include "fakesysfs.h"

#include <gtest/gtest.h>

namespace {

TEST(SysfsTree, TheDriverTheLatencyTimerAndTheUsbIdOfEachKindOfPort) {
    // No call below adds ttyS0, so its entry has to come from FakeSysfs itself.
    FakeSysfs sys;
    sys.usbSerial("ttyUSB0", "ftdi_sio", "0403", "6001", 16);
    sys.usbSerial("ttyUSB1", "ch341", "1a86", "7523");
    sys.usbInterfaceTty("ttyACM0", "cdc_acm", "2341", "0043");
    const SysfsTree tree(sys.root());
    const struct {
        const char* name;
        std::string driver;
        // Empty means the port has no latency timer, which a plain int could not tell from a timer
        // of 0.
        std::optional<int> latency;
        std::string usbId;
    } cases[] = {
        {"ttyUSB0", "ftdi_sio", 16, "0403:6001"},
        {"ttyUSB1", "ch341", std::nullopt, "1a86:7523"},
        {"ttyACM0", "cdc_acm", std::nullopt, "2341:0043"},
        // The generic serial port layer's devices stand before the port's driver.
        {"ttyS0", "serial", std::nullopt, ""},
        {"ttyUSB9", "", std::nullopt, ""},
        {"", "", std::nullopt, ""},
        {"../../devices", "", std::nullopt, ""},
    };
    // Names that match no port, even one climbing out with "..", must give empty fields and not
    // throw.
    for (const auto& c : cases) {
        const TtyDevice device = tree.device(c.name);
        EXPECT_EQ(device.driver, c.driver) << c.name;
        EXPECT_EQ(device.latencyTimer, c.latency) << c.name;
        EXPECT_EQ(device.usbId, c.usbId) << c.name;
    }
    // The USB interface's class and protocol, and the numbers udev keeps
    // the tty's and the USB device's properties by.
    const TtyDevice acm = tree.device("ttyACM0");
    EXPECT_EQ(acm.interfaceClass, "02");
    EXPECT_EQ(acm.interfaceProtocol, "01");
    // ttyACM0 was added third and ttyUSB0 first, matching the 3 here and the 1 below; keep that
    // order.
    EXPECT_EQ(acm.ttyNumbers, "188:3");
    EXPECT_EQ(acm.usbNumbers, "189:3");
    const TtyDevice ftdi = tree.device("ttyUSB0");
    EXPECT_EQ(ftdi.interfaceClass, "ff");
    EXPECT_EQ(ftdi.usbNumbers, "189:1");
    EXPECT_EQ(tree.device("ttyS0").interfaceClass, "");
}

TEST(SysfsTree, ALatencyTimerThatIsNoNumberIsNone) {
    FakeSysfs sys;
    sys.usbSerial("ttyUSB0", "ftdi_sio", "0403", "6001", 16);
    // Replaces the 16 written above.
    writeBytes(sys.root() + "/class/tty/ttyUSB0/device/latency_timer", "fast\n");
    EXPECT_EQ(SysfsTree(sys.root()).device("ttyUSB0").latencyTimer, std::nullopt);
}

TEST(SysfsTree, ThePortNameLeadsToTheNodesName) {
    TempFolder folder;
    const std::string node = folder.file("ttyUSB3");
    writeBytes(node, "");
    const std::string byId = folder.file("usb-FTDI_FT232R_USB_UART_A10K1AAA-if00-port0");
    std::filesystem::create_symlink(node, byId);
    EXPECT_EQ(ttyNameOf(byId), "ttyUSB3");
    // Neither file has to exist: without a link to follow, the last path component is the answer.
    EXPECT_EQ(ttyNameOf("ttyUSB7"), "ttyUSB7");
    EXPECT_EQ(ttyNameOf("/dev/ttyACM2"), "ttyACM2");
}

} // namespace
