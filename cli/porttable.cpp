/*
 * Turns port details into an aligned text table: rowOf makes each port a row of strings, and
 * portTable measures all rows, the header among them, before it writes any.
 */
#include "porttable.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t Columns = 9;
using Row = std::array<std::string, Columns>;

// The order must match the cells in rowOf, which are paired with these titles by position alone.
const Row Header = {"PORT",    "DESCRIPTION", "MAKER", "USB ID", "DRIVER",
                    "LATENCY", "SERIAL",      "BY-ID", "IN USE"};

Row rowOf(const PortDetails& port) {
    Row row = {port.name,
               port.description,
               port.maker,
               port.usbId,
               port.driver,
               port.latencyTimer ? std::to_string(*port.latencyTimer) + " ms" : "",
               port.serialNumber,
               port.byId,
               port.holder.empty() ? "no" : port.holder};
    for (std::string& text : row) {
        if (text.empty()) {
            text.assign(1, '-');
        }
    }
    return row;
}

} // namespace

std::string portTable(const std::vector<PortDetails>& ports) {
    std::vector<Row> rows{Header};
    std::transform(ports.begin(), ports.end(), std::back_inserter(rows), rowOf);
    std::array<std::size_t, Columns> widths{};
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < Columns; ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    std::string table;
    for (const Row& row : rows) {
        // The last column is left unpadded, so no line ends in filler; in a column 7 wide, ttyS0
        // gets 7 - 5 + 2 = 4 spaces.
        for (std::size_t c = 0; c + 1 < Columns; ++c) {
            table += row[c] + std::string(widths[c] - row[c].size() + 2, ' ');
        }
        table += row[Columns - 1] + "\n";
    }
    return table;
}
