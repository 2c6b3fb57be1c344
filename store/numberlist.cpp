/*
 * Turns the fields' phone numbers into CSV text and takes one list's numbers back out of a
 * spreadsheet's text. Both directions rest on one table that ties a list's name to its number
 * chain. Reading cuts the text into lines, picks the separator from the first row that is not
 * blank, then splits, trims, filters, reduces and checks row by row. Reading changes no field:
 * replaceNumbers is the separate step that writes, so a caller can look at the refused rows first.
 */
#include "numberlist.h"

#include "trimmed.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// The fields of one CSV line: separated by `separator`, a field in double
// quotes holding separators and doubled quotes.
std::vector<std::string> csvFields(std::string_view line, char separator) {
    // Starts with one field, so even an empty line gives one empty cell and readNumberColumn can
    // call cells.back(). A quote opens a quoted stretch wherever it stands, and one left open runs
    // to the end of the line.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The second quote of a pair is stepped over, or it would close the field: "a""b"
            // gives a"b.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// What people type into a number beside its digits.
bool isTypedSeparator(char c) {
    return c == ' ' || c == '\t' || c == '-' || c == '(' || c == ')' || c == '.' || c == '/';
}

std::string withoutTypedSeparators(std::string text) {
    // Removed as a pair of bytes before the single characters, since isTypedSeparator sees one
    // char at a time and matches neither byte.
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) {
        text.erase(at, 2); // a no-break space, as spreadsheets format numbers
    }
    std::erase_if(text, isTypedSeparator);
    return text;
}

// The blanks around a cell or a row.
constexpr std::string_view Blanks = " \t";

// Why a reduced number cannot stand in the list's fields; empty when it can.
std::string refusal(const std::string& cell, const std::string& number, const Field& field) {
    if (!std::ranges::all_of(number, [](char c) { return isNumberCharacter(static_cast<unsigned char>(c)); })) {
        return "'" + cell + "' holds a character a phone number cannot hold";
    }
    // The search starts at index 1, so a leading + passes: "+123" is taken, "12+3" is refused.
    if (number.find('+', 1) != std::string::npos) {
        return "'" + cell + "' has a + that is not its first character";
    }
    // The limit applies to the reduced number, so separators dropped from the cell do not count
    // towards it.
    if (number.size() > static_cast<std::size_t>(field.limit)) {
        return "'" + cell + "' is longer than the " + std::to_string(field.limit) +
               " characters a phone number may have";
    }
    return "";
}

bool holdsDigit(const std::string& text) {
    return std::ranges::any_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

const std::vector<NamedNumberList>& namedNumberLists() {
    // Built once, on the first call, and kept until the program ends, so the pointers
    // findNumberList returns stay valid. The order here is the order of the lists in numbersCsv.
    static const std::vector<NamedNumberList> lists = {
        {"input1-sms", &chain(prefix::SmsNumbers, 1)},
        {"input1-call", &chain(prefix::SoundNumbers, 1)},
        {"input2-sms", &chain(prefix::SmsNumbers, 2)},
        {"input2-call", &chain(prefix::SoundNumbers, 2)},
        {"status", &chain(prefix::StatusNumbers, 0)},
        {"output1-ring", &chain(prefix::RingingNumbers, 1)},
        {"output2-ring", &chain(prefix::RingingNumbers, 2)},
    };
    return lists;
}

const NamedNumberList* findNumberList(std::string_view name) {
    const auto& lists = namedNumberLists();
    const auto found = std::ranges::find(lists, name, &NamedNumberList::name);
    return found == lists.end() ? nullptr : &*found;
}

std::string numbersCsv(const FieldAccess& fields) {
    std::string out = "list,position,number\r\n";
    for (const NamedNumberList& list : namedNumberLists()) {
        for (int position = 1; position <= list.chain->length; ++position) {
            const std::string number = fields.text(list.chain->fieldName(position));
            // An empty position gives no row, and the rows after it still carry their own
            // position.
            if (!number.empty()) {
                out += list.name + "," + std::to_string(position) + "," + number + "\r\n";
            }
        }
    }
    return out;
}

NumberColumn readNumberColumn(std::string_view csv, const NamedNumberList& list) {
    if (csv.starts_with(Utf8Mark)) {
        // Left in place, the mark would become part of the first cell, and a header cell such as
        // "list" would no longer match its name.
        csv.remove_prefix(Utf8Mark.size());
    }
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < csv.size();) {
        // The last line may have no LF: find then gives npos, min cuts it to the text's size, and
        // start passes the end. A final LF adds no empty line.
        const std::size_t end = std::min(csv.find('\n', start), csv.size());
        std::string_view line = csv.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    const auto firstRow = std::ranges::find_if(
        lines, [](std::string_view line) { return !trimmed(line, Blanks).empty(); });
    // A semicolon separates only when the first filled row has one and has no comma:
    // "list;position;number" is split at semicolons, "a;b,c" at the comma. The choice holds for
    // the whole text.
    const char separator = firstRow != lines.end() && firstRow->find(';') != std::string_view::npos &&
                                   firstRow->find(',') == std::string_view::npos
                               ? ';'
                               : ',';

    const Field& field = *findField(list.chain->fieldName(1));
    NumberColumn column;
    std::ptrdiff_t numberAt = -1; // from the end when negative: the last column
    std::ptrdiff_t listAt = -1;   // none
    bool first = true;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> cells = csvFields(lines[n], separator);
        for (std::string& cell : cells) {
            cell = std::string(trimmed(cell, Blanks));
        }
        // A row of separators alone, such as ";;", is blank too. It is passed over before `first`
        // is cleared, so a header may follow blank rows.
        if (std::ranges::all_of(cells, &std::string::empty)) {
            continue;
        }
        // The exchange runs for each row that is not blank, so only the first of them can be a
        // header. A later row without digits is treated as data.
        if (std::exchange(first, false) && !std::ranges::any_of(cells, holdsDigit)) {
            // A header: it names the columns.
            const auto named = [&](std::string_view name) -> std::ptrdiff_t {
                const auto at = std::ranges::find_if(cells, [&](const std::string& cell) {
                    return std::ranges::equal(cell, name, [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == b;
                    });
                });
                return at == cells.end() ? -1 : at - cells.begin();
            };
            // A name the header lacks gives -1, which means the last column for the number and no
            // filtering for the list.
            numberAt = named("number");
            listAt = named("list");
            continue;
        }
        const auto cellAt = [&](std::ptrdiff_t at) {
            return at >= 0 && at < static_cast<std::ptrdiff_t>(cells.size())
                       ? cells[static_cast<std::size_t>(at)]
                       : std::string();
        };
        // A row too short to have a list cell yields an empty text here, which matches no list's
        // name, and is left out.
        if (listAt >= 0 && cellAt(listAt) != list.name) {
            continue;
        }
        const std::string cell = numberAt >= 0 ? cellAt(numberAt) : cells.back();
        const std::string number = withoutTypedSeparators(cell);
        if (number.empty()) {
            continue;
        }
        const std::string why = refusal(cell, number, field);
        if (why.empty()) {
            column.numbers.push_back(number);
        } else {
            // Line numbers count from 1 and include blank rows and the header, because n runs over
            // all lines.
            column.refused.push_back({static_cast<int>(n) + 1, why});
        }
    }
    return column;
}

void replaceNumbers(FieldAccess& fields, const NamedNumberList& list,
                    const std::vector<std::string>& numbers) {
    // Filled upwards, so each number is set after the one before it.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        fields.setText(list.chain->fieldName(static_cast<int>(i) + 1), numbers[i]);
    }
    // From the end, so that no number is left behind an empty position.
    for (int position = list.chain->length; position > static_cast<int>(numbers.size());
         --position) {
        fields.setText(list.chain->fieldName(position), "");
    }
}
