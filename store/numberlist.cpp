/*
 * Turns the named lists of phone numbers into rows and CSV text, and checks and writes the numbers
 * that come back for them. The table in namedNumberLists drives the export, and its order is also
 * the order of the rows and of the names in a message. A cell is reduced by
 * withoutTypedSeparators, judged by numberRefusal and stored by replaceNumbers; none of these
 * calls the next, so the order is the caller's to keep. Refusals quote the original cell through
 * quotedCell, which escapes control characters.
 */
#include "numberlist.h"

#include "core/sendframe.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t QuotedCharacters = 40;

// The length of the UTF-8 character at the start of `text`: 1 to 4, or 0
// for bytes that are no character (a stray continuation byte, an overlong
// or cut sequence, a surrogate).
std::size_t characterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // Bytes 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could begin only overlong forms,
    // and 0xF5 and up would pass U+10FFFF, so all of these give 0.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // Checked before any later byte is read, so a character cut off by the end of the text is not
    // read past.
    if (length == 0 || text.size() < length) {
        return 0;
    }
    // The second byte's range, narrower after the leads that begin overlong
    // forms, surrogates or code points beyond U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    // ED A0 80, the surrogate U+D800, fails here: after ED the second byte may be at most 9F.
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// A character a terminal would act on or show as nothing: the C0 and C1
// controls and DEL.
bool isControl(std::string_view character) {
    // After a lead of 0xC2 there is a second byte to read only because the caller has already
    // found a whole character here.
    const auto lead = static_cast<unsigned char>(character[0]);
    return lead < 0x20 || lead == 0x7F ||
           (lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0);
}

std::string escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        out += c == '\r'   ? std::string("\\r")
               : c == '\n' ? std::string("\\n")
                           : "\\x" + twoHexDigits(static_cast<unsigned char>(c));
    }
    return out;
}

// What people type into a number beside its digits.
bool isTypedSeparator(char c) {
    return c == ' ' || c == '\t' || c == '-' || c == '(' || c == ')' || c == '.' || c == '/';
}

} // namespace

std::string withoutTypedSeparators(std::string text) {
    // The no-break space is two bytes, so it goes as a pair before the pass below, which compares
    // single bytes.
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) {
        text.erase(at, 2); // a no-break space, as spreadsheets format numbers
    }
    std::erase_if(text, isTypedSeparator);
    return text;
}

std::string quotedCell(std::string_view cell) {
    std::string out = "'";
    std::size_t at = 0;
    for (std::size_t shown = 0; at < cell.size() && shown < QuotedCharacters; ++shown) {
        const std::size_t length = characterLength(cell.substr(at));
        // At least one byte is taken even when it is no character, or the loop would stand still.
        const std::string_view character = cell.substr(at, std::max<std::size_t>(length, 1));
        out += length == 0 || isControl(character) ? escaped(character) : std::string(character);
        at += character.size();
    }
    // Bytes left over mean the limit stopped the loop; a cell of exactly 40 characters gets no
    // ellipsis.
    return out + (at < cell.size() ? "…'" : "'");
}

std::string numberRefusal(const std::string& cell, const std::string& number,
                          const NamedNumberList& list) {
    // The limit of position 1 stands for every position of the list.
    const Field& field = *findField(list.chain->fieldName(1));
    if (!std::ranges::all_of(
            number, [](char c) { return isNumberCharacter(static_cast<unsigned char>(c)); })) {
        return quotedCell(cell) + " holds a character a phone number cannot hold";
    }
    // The search starts at index 1, so one leading + passes; in an empty number it finds nothing.
    if (number.find('+', 1) != std::string::npos) {
        return quotedCell(cell) + " has a + that is not its first character";
    }
    if (number.size() > static_cast<std::size_t>(field.limit)) {
        return quotedCell(cell) + " is longer than the " + std::to_string(field.limit) +
               " characters a phone number may have";
    }
    return "";
}

const std::vector<NamedNumberList>& namedNumberLists() {
    // Built at the first call and kept until the program ends, so the pointers findNumberList
    // hands out stay valid.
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

std::string numberListNames() {
    std::string names;
    for (const NamedNumberList& list : namedNumberLists()) {
        names += (names.empty() ? "" : ", ") + list.name;
    }
    return names;
}

const NamedNumberList* findNumberList(std::string_view name) {
    const auto& lists = namedNumberLists();
    const auto found = std::ranges::find(lists, name, &NamedNumberList::name);
    return found == lists.end() ? nullptr : &*found;
}

std::vector<std::vector<std::string>> numberRows(const FieldAccess& fields) {
    std::vector<std::vector<std::string>> rows{{"list", "position", "number"}};
    for (const NamedNumberList& list : namedNumberLists()) {
        for (int position = 1; position <= list.chain->length; ++position) {
            const std::string number = fields.text(list.chain->fieldName(position));
            if (!number.empty()) {
                rows.push_back({list.name, std::to_string(position), number});
            }
        }
    }
    return rows;
}

std::string numbersCsv(const FieldAccess& fields) {
    std::string out;
    for (const auto& row : numberRows(fields)) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            std::string cell = row[column];
            if (cell.find_first_of(",\"\r\n") != std::string::npos) {
                // A hand-edited file's number may hold anything.
                for (std::size_t at = 0; (at = cell.find('"', at)) != std::string::npos; at += 2) {
                    // Stepping by two passes the quote just inserted and the one it doubles: a"b
                    // becomes "a""b".
                    cell.insert(at, 1, '"');
                }
                cell = '"' + cell + '"';
            }
            out += (column == 0 ? "" : ",") + cell;
        }
        out += "\r\n";
    }
    return out;
}

void replaceNumbers(FieldAccess& fields, const NamedNumberList& list,
                    const std::vector<std::string>& numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        fields.setText(list.chain->fieldName(static_cast<int>(i) + 1), numbers[i]);
    }
    // From the end, so that no number is left behind an empty position.
    for (int position = list.chain->length; position > static_cast<int>(numbers.size());
         --position) {
        // With three numbers in a chain of five, positions 1 to 3 are set first, then 5 and 4 are
        // emptied.
        fields.setText(list.chain->fieldName(position), "");
    }
}
