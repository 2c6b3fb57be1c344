#pragma once

#include "core/fieldaccess.h"
#include "core/fields.h"

#include <string>
#include <string_view>
#include <vector>

// The configuration's lists of phone numbers as a spreadsheet sees them:
// rows "list", "position", "number".

// A number chain by the name the CSV gives it: "input1-sms", "input1-call",
// "input2-sms", "input2-call", "status", "output1-ring", "output2-ring".
struct NamedNumberList {
    std::string name;
    const NumberChain* chain;
};
const std::vector<NamedNumberList>& namedNumberLists();
// "input1-sms, input1-call, ..., output2-ring"
std::string numberListNames();
// nullptr for a name that is no list.
const NamedNumberList* findNumberList(std::string_view name);

// Every number the fields hold, list by list, position by position, under
// the header row "list", "position", "number".
std::vector<std::vector<std::string>> numberRows(const FieldAccess& fields);

// numberRows as CSV (RFC 4180, UTF-8); lines end in CR LF.
std::string numbersCsv(const FieldAccess& fields);

// A number as the list's fields take it from a cell: blanks and the
// characters people type into numbers (spaces, "-", "(", ")", ".", "/", a
// no-break space) dropped.
std::string withoutTypedSeparators(std::string text);

// A cell as a message quotes it: in single quotes, its first 40 characters
// only (then "…" before the closing quote), control characters and bytes that are
// no UTF-8 escaped ("\r", "\x01"), so that no line of a file, a binary one
// of any length, floods or garbles a terminal.
std::string quotedCell(std::string_view cell);

// Why the reduced `number` of `cell` cannot stand in the list's fields, as
// the window's field checks it (digits and a leading "+", at most the
// characters the dialer takes); empty when it can.
// "'0905x' holds a character a phone number cannot hold"
std::string numberRefusal(const std::string& cell, const std::string& number,
                          const NamedNumberList& list);

// Puts `numbers` into positions 1, 2, 3... of the list and empties the rest,
// through the fields' change path, so the chain rule holds throughout.
void replaceNumbers(FieldAccess& fields, const NamedNumberList& list,
                    const std::vector<std::string>& numbers);
