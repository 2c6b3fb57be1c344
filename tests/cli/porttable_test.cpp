/*
 * Compares the whole text of a port table, so a change in column order, padding or placeholders
 * shows up as a mismatch.
 */
#include "cli/porttable.h"

#include <gtest/gtest.h>

namespace {

TEST(PortTable, ColumnsAsWideAsTheirLongestTextAndDashesForTheUnknown) {
    // The driver is the eighth value of a row but the fifth column printed. An empty user of the
    // port prints as "no", where the other empty values print as a dash.
    const std::vector<PortDetails> ports = {
        {"ttyS0", "", "", "", "", "", "", "port", std::nullopt},
        {"ttyUSB0", "USB Serial", "QinHeng Electronics", "0403:6001", "A1B2",
         "usb-FTDI_USB_Serial-if00-port0", "minicom (pid 812)", "ftdi_sio", 16},
        {"ttyACM0", "", "", "", "", "", "", "", std::nullopt},
    };
    EXPECT_EQ(portTable(ports),
              "PORT     DESCRIPTION  MAKER                USB ID     DRIVER    LATENCY  SERIAL  "
              "BY-ID                           IN USE\n"
              "ttyS0    -            -                    -          port      -        -       "
              "-                               no\n"
              "ttyUSB0  USB Serial   QinHeng Electronics  0403:6001  ftdi_sio  16 ms    A1B2    "
              "usb-FTDI_USB_Serial-if00-port0  minicom (pid 812)\n"
              "ttyACM0  -            -                    -          -         -        -       "
              "-                               no\n");
    // With no rows, the headings alone set the widths.
    EXPECT_EQ(portTable({}),
              "PORT  DESCRIPTION  MAKER  USB ID  DRIVER  LATENCY  SERIAL  BY-ID  IN USE\n");
}

} // namespace
