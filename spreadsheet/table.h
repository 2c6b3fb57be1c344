#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A spreadsheet as rows of cells, whether it came as CSV or as a workbook
// (.xlsx), for the commands that read lists people keep in spreadsheets.

struct Cell {
    std::string text; // UTF-8, as the file holds it
    // A workbook's text cell: what a person typed, which no spreadsheet turned
    // into a number. Never set for CSV, which knows no types.
    bool typedAsText = false;
};

struct Row {
    int line = 0; // the row's first line in a CSV file, its row number in a workbook
    std::vector<Cell> cells;

    // The cell at `column` (from 0), or an empty one beyond the row's end.
    const Cell& at(std::size_t column) const;
};

// Blank rows (every cell empty or blanks) are left out.
using Table = std::vector<Row>;

// How to read a CSV file: the separator, or none to detect it from the first
// row (a tab, a semicolon or a comma, whichever it holds most of).
struct CsvOptions {
    std::optional<char> separator;
};

// CSV as spreadsheets write it (RFC 4180): quoted cells may hold separators,
// doubled quotes and line breaks; lines end in CR LF, LF or CR; UTF-8 with or
// without a mark, UTF-16 with a mark (or recognised by its zero bytes), made
// UTF-8. The cells keep their blanks.
Table readCsv(std::string_view bytes, const CsvOptions& options = {});

// The first sheet of a workbook: text cells (shared strings, inline strings,
// formulas' text) and numbers as their digits. AppError when the file cannot
// be read or is no workbook.
Table readWorkbook(const QString& path);

// Whether `path` names a workbook: ".xlsx", in any case. Anything else is CSV.
bool isWorkbookPath(const QString& path);

// The file at `path` by its name: a workbook, or CSV. AppError "Unable to
// read PATH (reason)" when it cannot be read.
Table readTable(const QString& path, const CsvOptions& options = {});

// The bytes of a workbook of one sheet holding `rows`: every cell a text
// cell, but for the columns in `numericColumns` (from 0), whose whole numbers
// are number cells. A column of text cells is formatted as text, so that what
// a person types under it stays text too. Written by the workbook writer
// program, found beside the running program, else where an install puts it.
// AppError with the reason when it cannot be made.
std::string workbookBytes(const std::vector<std::vector<std::string>>& rows,
                          const std::vector<std::size_t>& numericColumns = {});

// A name as headers are compared: lower case, without diacritics, blanks
// around it dropped ("  Telefón " and "TELEFON" are both "telefon").
std::string foldedName(std::string_view name);

// The column of `header` whose folded name is one of `names` (folded);
// nothing when none is, or when more than one column is.
std::optional<std::size_t> columnNamed(const Row& header, const std::vector<std::string>& names);

// A table's header row and the rows under it. The first row is a header when
// none of its cells is data as `isData` judges it; otherwise there is none.
struct HeadedTable {
    std::optional<Row> header;
    std::vector<Row> rows;
};
HeadedTable splitHeader(Table table, const std::function<bool(const Cell&)>& isData);
