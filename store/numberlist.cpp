#include "numberlist.h"

#include <algorithm>
#include <utility>

namespace {

// What people type into a number beside its digits.
bool isTypedSeparator(char c) {
    return c == ' ' || c == '\t' || c == '-' || c == '(' || c == ')' || c == '.' || c == '/';
}

} // namespace

std::string withoutTypedSeparators(std::string text) {
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) {
        text.erase(at, 2); // a no-break space, as spreadsheets format numbers
    }
    std::erase_if(text, isTypedSeparator);
    return text;
}

std::string numberRefusal(const std::string& cell, const std::string& number,
                          const NamedNumberList& list) {
    const Field& field = *findField(list.chain->fieldName(1));
    if (!std::ranges::all_of(
            number, [](char c) { return isNumberCharacter(static_cast<unsigned char>(c)); })) {
        return "'" + cell + "' holds a character a phone number cannot hold";
    }
    if (number.find('+', 1) != std::string::npos) {
        return "'" + cell + "' has a + that is not its first character";
    }
    if (number.size() > static_cast<std::size_t>(field.limit)) {
        return "'" + cell + "' is longer than the " + std::to_string(field.limit) +
               " characters a phone number may have";
    }
    return "";
}

const std::vector<NamedNumberList>& namedNumberLists() {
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
        fields.setText(list.chain->fieldName(position), "");
    }
}
