#pragma once

#include "core/fieldaccess.h"
#include "core/fields.h"

#include <string>
#include <string_view>
#include <vector>

// The configuration's lists of phone numbers as a spreadsheet sees them:
// CSV (RFC 4180, UTF-8) with the header "list,position,number".

// A number chain by the name the CSV gives it: "input1-sms", "input1-call",
// "input2-sms", "input2-call", "status", "output1-ring", "output2-ring".
struct NamedNumberList {
    std::string name;
    const NumberChain* chain;
};
const std::vector<NamedNumberList>& namedNumberLists();
// nullptr for a name that is no list.
const NamedNumberList* findNumberList(std::string_view name);

// Every number the fields hold, list by list, position by position, with the
// header line; lines end in CR LF.
std::string numbersCsv(const FieldAccess& fields);

// A row of a spreadsheet that cannot become a number, by its line.
struct RefusedRow {
    int line;
    std::string why; // "'0905x' holds a character a phone number cannot hold"
};

struct NumberColumn {
    std::vector<std::string> numbers; // in the order of the rows
    std::vector<RefusedRow> refused;
};

// The numbers of `list` in a spreadsheet's text, as spreadsheets write it:
// comma or semicolon separated, quoted or not, with a header or none, one
// column of numbers alone or this programmer's three columns (then only the
// rows of `list`), CR LF or LF, a UTF-8 mark. Blank rows are left out; blanks
// and the characters people type into numbers (spaces, "-", "(", ")", ".",
// "/") are dropped, and what remains is checked as the window's field checks
// it: digits and a leading "+", at most the characters the dialer takes.
NumberColumn readNumberColumn(std::string_view csv, const NamedNumberList& list);

// Puts `numbers` into positions 1, 2, 3... of the list and empties the rest,
// through the fields' change path, so the chain rule holds throughout.
void replaceNumbers(FieldAccess& fields, const NamedNumberList& list,
                    const std::vector<std::string>& numbers);
