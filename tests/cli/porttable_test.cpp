/*
 * Checks the text table of ports: a column is as wide as the longest of its header and cells, plus
 * two spaces, and the last one is not padded. An empty cell prints as a dash, but as "no" under IN
 * USE.
 */
#include "cli/porttable.h"

#include <gtest/gtest.h>

namespace {

TEST(PortTable, ColumnsAsWideAsTheirLongestTextAndDashesForTheUnknown) {
    const std::vector<PortDetails> ports = {
        {"ttyS0", "", "", "", "", "", ""},
        {"ttyUSB0", "USB Serial", "QinHeng Electronics", "1a86:7523", "A1B2",
         "usb-1a86_USB_Serial-if00-port0", "minicom (pid 812)"},
    };
    EXPECT_EQ(
        portTable(ports),
        "PORT     DESCRIPTION  MAKER                USB ID     SERIAL  BY-ID                  "
        "         IN USE\n"
        "ttyS0    -            -                    -          -       -                      "
        "         no\n"
        "ttyUSB0  USB Serial   QinHeng Electronics  1a86:7523  A1B2    "
        "usb-1a86_USB_Serial-if00-port0  minicom (pid 812)\n");
    EXPECT_EQ(portTable({}), "PORT  DESCRIPTION  MAKER  USB ID  SERIAL  BY-ID  IN USE\n");
}

} // namespace
