/*
 * Turns the cells of a spreadsheet table into phone numbers sorted into named lists, without
 * touching a configuration. importNumbers splits off the header, lets numberColumn find the
 * column, then takes each row through refusal, reading for the region and the search for
 * duplicates. A bad row is noted in the result and the rest go on, while an unknown list in the
 * rules or an unclear column throws. Rows are gathered by list first and put in order at the end.
 */
#include "numberimport.h"

#include "core/error.h"
#include "store/trimmed.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace {

constexpr std::string_view Blanks = " \t\n";

std::string cellText(const Cell& cell) {
    return std::string(trimmed(cell.text, Blanks));
}

// Whether a cell's reduced text has the form of a phone number: digits with
// at most a leading "+".
bool numberShaped(const std::string& number) {
    // The size must exceed the count of leading "+", so an empty text and a lone "+" both fail.
    const std::size_t digits = number.starts_with('+') ? 1 : 0;
    return number.size() > digits &&
           std::all_of(number.begin() + static_cast<std::ptrdiff_t>(digits), number.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Kept as typed: a workbook's text cell, or a number with its "+" or 0.
bool typedAsNumber(const Cell& cell, const std::string& number) {
    // A numeric cell loses a "+" or a leading 0, so a number that still has one was not changed
    // that way and skips the region's reading.
    return cell.typedAsText || number.starts_with('+') || number.starts_with('0');
}

// Whether a cell holds a phone number as the column search takes it: one
// that would be taken, restored or kept as it stands.
bool isPhoneNumber(const Cell& cell, const PhoneRegion& region) {
    // A blank cell is not number-shaped, so a single blank rules a column out in numberColumn's
    // search without a header.
    const std::string number = withoutTypedSeparators(cellText(cell));
    if (!numberShaped(number)) {
        return false;
    }
    return typedAsNumber(cell, number) ||
           region.readDigits(number).kind != PhoneRegion::Reading::Kind::Damaged;
}

const NamedNumberList& namedList(const std::string& name) {
    const NamedNumberList* list = findNumberList(name);
    if (list == nullptr) {
        throw AppError("There is no list '" + name + "'; the lists are " + numberListNames());
    }
    return *list;
}

// "1 'Name', 2 'Phone 1 - Value'": the columns of the header, or of the first
// row when there is none.
std::string columnList(const Row& row) {
    // Columns are counted from 1, so the numbers shown are those --column accepts.
    std::string columns;
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
        columns += (columns.empty() ? "" : ", ") + std::to_string(column + 1) + " " +
                   quotedCell(cellText(row.cells[column]));
    }
    return columns;
}

[[noreturn]] void noColumn(const Row& shown, bool header) {
    throw AppError(std::string("No column plainly holds the numbers; name it with --column ") +
                   (header ? "NAME or N" : "N") + "; the columns" +
                   (header ? "" : " of the first row") + " are " + columnList(shown));
}

// The whole text must be a number from 1 to `columns`: of 5 columns "3" gives index 2, while "0",
// "6" and "3a" give nothing and are then tried as a header's name.
std::optional<std::size_t> columnNumber(const std::string& text, std::size_t columns) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 1 ||
        number > columns) {
        return std::nullopt;
    }
    return number - 1;
}

// Tries the --column rule first, as a number before as a name, then a table's single column, then
// the known header names, and without a header the contents. Needs at least one row when there is
// no header, since it reads the first; importNumbers returns early on an empty table.
std::size_t numberColumn(const HeadedTable& headed, const NumberImportRules& rules) {
    // The widest row counts, because rows may hold more cells than the header or than each other.
    std::size_t columns = headed.header ? headed.header->cells.size() : 0;
    for (const Row& row : headed.rows) {
        columns = std::max(columns, row.cells.size());
    }
    const Row& shown = headed.header ? *headed.header : headed.rows.front();
    if (rules.column) {
        if (const auto number = columnNumber(*rules.column, columns)) {
            return *number;
        }
        if (headed.header) {
            if (const auto named = columnNamed(*headed.header, {foldedName(*rules.column)})) {
                return *named;
            }
        }
        throw AppError("There is no column '" + *rules.column + "'; the columns" +
                       (headed.header ? "" : " of the first row") + " are " + columnList(shown));
    }
    if (columns == 1) {
        return 0; // whatever its header says
    }
    if (headed.header) {
        if (const auto named = columnNamed(*headed.header, numberColumnNames())) {
            return *named;
        }
        noColumn(shown, true);
    }
    std::optional<std::size_t> found;
    for (std::size_t column = 0; column < columns; ++column) {
        const bool numbers = std::ranges::all_of(headed.rows, [&](const Row& row) {
            return isPhoneNumber(row.at(column), rules.region);
        });
        // A second column full of numbers makes the choice a guess, so the search stops with an
        // error instead of taking the first.
        if (numbers && found) {
            noColumn(shown, false);
        }
        if (numbers) {
            found = column;
        }
    }
    if (!found) {
        noColumn(shown, false);
    }
    return *found;
}

struct Taken {
    int line;
    long position; // for the order of the rows of a file of lists
    std::string number;
};

} // namespace

bool NumberImport::anyNumber() const {
    return std::ranges::any_of(lists,
                               [](const ImportedList& list) { return !list.numbers.empty(); });
}

const std::vector<std::string>& numberColumnNames() {
    // Folded once, at the first call, so that they compare with header names in the same folded
    // form.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> folded;
        for (const char* name : {"Number", "Phone", "Mobile", "Telephone", "Phone 1 - Value",
                                 "Telef\xC3\xB3n", "Telefon", "\xC4\x8C\xC3\xADslo", "Mobil"}) {
            folded.push_back(foldedName(name));
        }
        return folded;
    }();
    return names;
}

NumberImport importNumbers(const Table& table, const NumberImportRules& rules) {
    const HeadedTable headed = splitHeader(table, [](const Cell& cell) {
        return numberShaped(withoutTypedSeparators(cellText(cell)));
    });
    const auto columnOf = [&](const char* name) {
        return headed.header ? columnNamed(*headed.header, {name}) : std::nullopt;
    };
    const std::optional<std::size_t> listAt = columnOf("list");
    const std::optional<std::size_t> positionAt = columnOf("position");
    // A null `only` means that each row names its own list. With --list and a "list" column
    // together, `only` is set and rows of other lists are passed over.
    const NamedNumberList* only = rules.list ? &namedList(*rules.list)
                                  : listAt   ? nullptr
                                             : &namedList("output1-ring");

    std::map<const NamedNumberList*, std::vector<Taken>> taken;
    if (only != nullptr) {
        // Makes the entry even if no row fills it, so the list still appears in the result with no
        // numbers and the caller can tell it is empty.
        taken[only];
    }
    NumberImport result;
    if (headed.rows.empty()) {
        for (auto& [list, rows] : taken) {
            result.lists.push_back({list, {}, 0});
        }
        return result;
    }
    const std::size_t numberAt = numberColumn(headed, rules);
    // Kept by list, so the same number may stand in two lists but not twice in one.
    std::map<const NamedNumberList*, std::map<std::string, int>> lineOf;
    for (const Row& row : headed.rows) {
        const NamedNumberList* list = only;
        if (listAt) {
            const std::string name = cellText(row.at(*listAt));
            if (only != nullptr && name != only->name) {
                continue;
            }
            list = findNumberList(name);
            if (list == nullptr) {
                result.refused.push_back({row.line, "there is no list " + quotedCell(name)});
                continue;
            }
        }
        const Cell& cell = row.at(numberAt);
        const std::string text = cellText(cell);
        std::string number = withoutTypedSeparators(text);
        // A row with a blank number cell is passed over without being listed as refused.
        if (number.empty()) {
            continue;
        }
        std::string why = numberRefusal(text, number, *list);
        std::optional<std::string> restoredFrom;
        if (why.empty() && !typedAsNumber(cell, number)) {
            const PhoneRegion::Reading reading = rules.region.readDigits(number);
            if (reading.kind == PhoneRegion::Reading::Kind::Damaged) {
                why = number + " looks like a number a spreadsheet changed; give it as text, or "
                               "with its + or 0";
            } else if (reading.kind == PhoneRegion::Reading::Kind::Restored) {
                // Swaps the restored number in and keeps the old text: 421905000311 becomes
                // +421905000311. The longer form is then checked against the list again, as only
                // the shorter one has been.
                restoredFrom = std::exchange(number, reading.number);
                why = numberRefusal(number, number, *list);
            }
        }
        if (why.empty()) {
            // Compared after restoring, so 421905000311 and +421905000311 count as the same
            // number. try_emplace leaves an existing entry alone, so a third copy is also told the
            // line of the first.
            const auto [seen, first] = lineOf[list].try_emplace(number, row.line);
            if (!first) {
                why = number + " is in " + list->name + " already, at line " +
                      std::to_string(seen->second);
            }
        }
        if (!why.empty()) {
            result.refused.push_back({row.line, why});
            continue;
        }
        if (restoredFrom) {
            result.restored.push_back({row.line, *restoredFrom, number});
        }
        // Stays 0 when there is no position column or the cell does not start with a number; such
        // rows sort before position 1.
        long position = 0;
        if (positionAt) {
            const std::string at = cellText(row.at(*positionAt));
            std::from_chars(at.data(), at.data() + at.size(), position);
        }
        taken[list].push_back({row.line, position, number});
    }
    // The map is ordered by address, so the result follows this table instead. The lookup compares
    // addresses too, so findNumberList must return pointers into the same table.
    for (const NamedNumberList& list : namedNumberLists()) {
        const auto found = taken.find(&list);
        if (found == taken.end()) {
            continue;
        }
        std::vector<Taken>& rows = found->second;
        // Stable, so equal positions keep the order of the file. Positions only order the rows: 10
        // and 20 become the first and second number, with no gap.
        std::ranges::stable_sort(rows, {}, &Taken::position);
        ImportedList imported{&list, {}, 0};
        for (const Taken& row : rows) {
            imported.numbers.push_back(row.number);
            // A line yields at most one number, so the line alone tells whether this one was
            // restored; the comparison adds 0 or 1.
            imported.restored +=
                std::ranges::count(result.restored, row.line, &RestoredNumber::line) > 0;
        }
        result.lists.push_back(std::move(imported));
    }
    return result;
}
