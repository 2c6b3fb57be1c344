#pragma once

#include "phone/phonenumbers.h"
#include "spreadsheet/table.h"
#include "store/numberlist.h"

#include <optional>
#include <string>
#include <vector>

// How the numbers of a spreadsheet are taken into the configuration's lists.
struct NumberImportRules {
    // --list: only this list, from a file of lists only its rows. Without it,
    // a file with a "list" column fills every list it names, any other file
    // output1-ring.
    std::optional<std::string> list;
    // --column: a header's name or a column's number from 1. Without it, the
    // column whose header is a known name for phone numbers, or without a
    // header, the one column that holds only phone numbers.
    std::optional<std::string> column;
    PhoneRegion region{"SK"};
};

// A row that cannot become a number, by its line.
struct RefusedRow {
    int line;
    std::string why; // "'0905x' holds a character a phone number cannot hold"
};

// A number a spreadsheet left without its "+" or its 0, and what it was.
struct RestoredNumber {
    int line;
    std::string cell;   // "421905000311"
    std::string number; // "+421905000311"
};

struct ImportedList {
    const NamedNumberList* list;
    std::vector<std::string> numbers; // in the order of the rows
    int restored = 0;
};

struct NumberImport {
    std::vector<ImportedList> lists; // in the order of namedNumberLists
    std::vector<RestoredNumber> restored;
    std::vector<RefusedRow> refused; // rows in the order of the file
    bool anyNumber() const;
};

// The names a header may give the column of numbers, folded (foldedName).
const std::vector<std::string>& numberColumnNames();

// The numbers of `table` by `rules`. A cell as a person types a number (with
// its "+" or leading 0, or a workbook's text cell) is kept as typed, blanks
// and separators dropped; digits alone are what a spreadsheet leaves of a
// number and are judged for the region: kept, restored (and listed) or
// refused. A number twice in one list is refused at its second row. AppError
// when no column plainly holds the numbers, naming the columns there are,
// and for a list that does not exist.
NumberImport importNumbers(const Table& table, const NumberImportRules& rules);
