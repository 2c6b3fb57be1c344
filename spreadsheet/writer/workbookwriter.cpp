// tarvik-workbook-writer OUT.xlsx [COLUMN,...]: writes the rows given on
// standard input as a workbook of one sheet. Every cell is a text cell, in a
// column formatted as text, but for the columns named (counted from 0), whose
// whole numbers are number cells.
//
// A program of its own because libxlsxwriter and QuaZip each bring a zip
// library with the same function names: in one process, one of them would
// call the other's.
//
// Standard input: for each row, its number of cells on a line, then for each
// cell its length in bytes on a line and the bytes.

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

bool readRows(std::istream& in, Rows& rows) {
    std::size_t cells = 0;
    while (in >> cells) {
        std::vector<std::string>& row = rows.emplace_back();
        for (std::size_t n = 0; n < cells; ++n) {
            std::size_t length = 0;
            if (!(in >> length) || in.get() != '\n') {
                return false;
            }
            std::string& cell = row.emplace_back(length, '\0');
            if (!in.read(cell.data(), static_cast<std::streamsize>(length))) {
                return false;
            }
        }
    }
    return in.eof();
}

bool isWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 15 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: tarvik-workbook-writer OUT.xlsx [COLUMN,...] < rows\n";
        return 2;
    }
    std::vector<lxw_col_t> numeric;
    if (argc == 3) {
        std::istringstream columns(argv[2]);
        for (std::string column; std::getline(columns, column, ',');) {
            numeric.push_back(static_cast<lxw_col_t>(std::stoul(column)));
        }
    }
    Rows rows;
    if (!readRows(std::cin, rows)) {
        std::cerr << "the rows given are cut short\n";
        return 1;
    }
    lxw_workbook* workbook = workbook_new(argv[1]);
    if (workbook == nullptr) {
        std::cerr << "cannot make " << argv[1] << "\n";
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    std::size_t columns = 0;
    for (const auto& row : rows) {
        columns = std::max(columns, row.size());
    }
    const auto isNumeric = [&](lxw_col_t column) {
        return std::find(numeric.begin(), numeric.end(), column) != numeric.end();
    };
    for (lxw_col_t column = 0; column < columns; ++column) {
        if (!isNumeric(column)) {
            worksheet_set_column(sheet, column, column, 16, text);
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const auto row = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            const std::string& value = rows[r][c];
            if (isNumeric(column) && isWholeNumber(value)) {
                worksheet_write_number(sheet, row, column, std::stod(value), nullptr);
            } else {
                worksheet_write_string(sheet, row, column, value.c_str(), text);
            }
        }
    }
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        std::cerr << lxw_strerror(closed) << "\n";
        return 1;
    }
    return 0;
}
