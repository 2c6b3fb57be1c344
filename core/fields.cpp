/*
 * Defines the catalogue of fields and the chains that link phone numbers, and finds either by
 * field name. The catalogue is built once by expanding family rows over numbers and positions, and
 * the name index and the chains are built on first use. Names come from fieldName throughout, so a
 * chain and the catalogue agree on them without storing links to each other. The returned pointers
 * and references lead into static tables that are not changed after they are built, so callers may
 * keep them while the program runs.
 */
#include "fields.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unordered_map>

namespace {

// One row per family of like fields; the catalogue is these rows expanded
// over the numbers and positions.
struct Family {
    std::string_view prefix;
    FieldKind kind;
    FieldGroup group;
    int positions; // 0 for a field that stands once per number
    std::string_view place;
};

// 0 stands for kinds that hold no typed text. The switch has no default, so a compiler can warn
// when a new kind is left out.
int limitOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::PhoneNumber:
        return PhoneNumberLimit;
    case FieldKind::DtmfCode:
        return DtmfCodeLimit;
    case FieldKind::SmsText:
        return SmsTextLimit;
    case FieldKind::RelayTime:
        return RelayTimeChars;
    case FieldKind::Choice:
    case FieldKind::Polarity:
        break;
    }
    return 0;
}

// The fields keep a span of the items, not a copy, so the list passed in must live as long as the
// catalogue.
void addFamily(std::vector<Field>& out, const Family& family, int number,
               std::span<const std::string> items = {}) {
    // A family with 0 positions still yields one field. Its position is passed on as 0, which
    // keeps a position number out of its name.
    const int positions = std::max(family.positions, 1);
    for (int position = 1; position <= positions; ++position) {
        const int shown = family.positions == 0 ? 0 : position;
        // A choice with items starts on its first one; the port has none here and starts with
        // nothing selected. Of a polarity pair, NO starts set and NC cleared.
        out.push_back({
            .name = fieldName(family.prefix, number, shown),
            .kind = family.kind,
            .group = family.group,
            .number = number,
            .position = shown,
            .limit = limitOf(family.kind),
            .startText = family.kind == FieldKind::RelayTime ? "0" : "",
            .startPosition = family.kind == FieldKind::Choice && !items.empty() ? 0 : -1,
            .startFlag = family.kind == FieldKind::Polarity && shown == PolarityNO,
            .items = items,
            .place = family.place,
        });
    }
}

std::vector<Field> makeCatalogue() {
    using K = FieldKind;
    using G = FieldGroup;
    // The order of the rows is the order of the catalogue. Each input expands to 8 + 1 + 1 + 8 + 2
    // = 20 fields and each output to 64 + 5 = 69; with 10 for the status SMS and 1 for the port
    // that makes 189.
    const Family inputFamilies[] = {
        {prefix::SmsNumbers, K::PhoneNumber, G::Input, 8, "SMS number"},
        {prefix::ActivationText, K::SmsText, G::Input, 0, "SMS text on activation"},
        {prefix::DeactivationText, K::SmsText, G::Input, 0, "SMS text on deactivation"},
        {prefix::SoundNumbers, K::PhoneNumber, G::Input, 8, "sound-message number"},
        {prefix::Polarity, K::Polarity, G::Input, 2, "polarity"},
    };
    const Family outputFamilies[] = {
        {prefix::RingingNumbers, K::PhoneNumber, G::Output, 64, "ringing position"},
        {prefix::DtmfOn, K::DtmfCode, G::Output, 0, "DTMF code on"},
        {prefix::DtmfOff, K::DtmfCode, G::Output, 0, "DTMF code off"},
        {prefix::OutputOnText, K::SmsText, G::Output, 0, "SMS text on"},
        {prefix::OutputOffText, K::SmsText, G::Output, 0, "SMS text off"},
        {prefix::RelayTime, K::RelayTime, G::Output, 0, "relay time in seconds"},
    };

    std::vector<Field> out;
    for (int input = 1; input <= 2; ++input) {
        for (const Family& family : inputFamilies) {
            addFamily(out, family, input);
        }
    }
    // Number 0 marks fields that exist once, not per input or output, and leaves the number out of
    // their names.
    addFamily(out, {prefix::StatusNumbers, K::PhoneNumber, G::StatusSms, 8, "number"}, 0);
    addFamily(out, {IntervalField, K::Choice, G::StatusSms, 0, "interval in days"}, 0,
              intervalItems());
    addFamily(out, {HourField, K::Choice, G::StatusSms, 0, "hour"}, 0, hourItems());
    for (int output = 1; output <= 2; ++output) {
        for (const Family& family : outputFamilies) {
            addFamily(out, family, output);
        }
    }
    addFamily(out, {PortField, K::Choice, G::Link, 0, "Port"}, 0);
    return out;
}

char lower(char c) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string lowered(std::string_view name) {
    std::string out(name);
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

// Gives texts such as "Input 1, SMS number 3" or "Output 2, DTMF code on". A polarity flag shows
// NO or NC in place of its position, and a link field stands without a group before it.
std::string visiblePlace(const Field& field) {
    std::string out;
    switch (field.group) {
    case FieldGroup::Input:
        out = "Input " + std::to_string(field.number) + ", ";
        break;
    case FieldGroup::Output:
        out = "Output " + std::to_string(field.number) + ", ";
        break;
    case FieldGroup::StatusSms:
        out = "Status SMS, ";
        break;
    case FieldGroup::Link:
        break;
    }
    out += field.place;
    if (field.kind == FieldKind::Polarity) {
        out += field.position == PolarityNO ? " NO" : " NC";
    } else if (field.position != 0) {
        out += ' ' + std::to_string(field.position);
    }
    return out;
}

std::string fieldName(std::string_view prefix, int number, int position) {
    std::string name(prefix);
    if (number != 0) {
        name += std::to_string(number);
    }
    if (position != 0) {
        // The underscore keeps two numbers apart: number 1 with position 17 ends in "1_17", while
        // "117" could also be 11 and 7. With number 0 the position follows the prefix directly.
        if (number != 0) {
            name += '_';
        }
        name += std::to_string(position);
    }
    return name;
}

const std::vector<Field>& fieldCatalogue() {
    static const std::vector<Field> catalogue = makeCatalogue();
    return catalogue;
}

const Field* findField(std::string_view name) {
    static const std::unordered_map<std::string, const Field*> byLowerName = [] {
        std::unordered_map<std::string, const Field*> index;
        for (const Field& field : fieldCatalogue()) {
            // Points into the catalogue's vector, which holds because that vector does not grow
            // after it is built. Keys are in lower case, so the name looked up is lowered as well.
            index.emplace(lowered(field.name), &field);
        }
        return index;
    }();
    const auto it = byLowerName.find(lowered(name));
    return it == byLowerName.end() ? nullptr : it->second;
}

std::string NumberChain::fieldName(int position) const {
    // The leading :: is needed: inside the class the member hides the free function of the same
    // name.
    return ::fieldName(prefix, number, position);
}

const std::vector<NumberChain>& numberChains() {
    // The lengths 8 and 64 must match the positions in makeCatalogue, since a longer chain would
    // name fields that do not exist. The texts tied to the SMS numbers are also greyed, those tied
    // to the ringing numbers are just emptied.
    static const std::vector<NumberChain> chains = [] {
        std::vector<NumberChain> out;
        for (int input = 1; input <= 2; ++input) {
            out.push_back({prefix::SmsNumbers,
                           input,
                           8,
                           {::fieldName(prefix::ActivationText, input),
                            ::fieldName(prefix::DeactivationText, input)},
                           true});
        }
        for (int input = 1; input <= 2; ++input) {
            out.push_back({prefix::SoundNumbers, input, 8, {}, false});
        }
        out.push_back({prefix::StatusNumbers, 0, 8, {}, false});
        for (int output = 1; output <= 2; ++output) {
            out.push_back({prefix::RingingNumbers,
                           output,
                           64,
                           {::fieldName(prefix::OutputOnText, output),
                            ::fieldName(prefix::OutputOffText, output)},
                           false});
        }
        return out;
    }();
    return chains;
}

const NumberChain& chain(std::string_view prefix, int number) {
    for (const NumberChain& c : numberChains()) {
        // Unlike findField, this compares the prefix with regard to case, and an unknown pair
        // throws instead of returning null.
        if (c.prefix == prefix && c.number == number) {
            return c;
        }
    }
    throw std::invalid_argument("no number chain " + std::string(prefix));
}

const NumberChain* chainOf(std::string_view name) {
    const Field* field = findField(name);
    if (field == nullptr || field->kind != FieldKind::PhoneNumber) {
        return nullptr;
    }
    for (const NumberChain& c : numberChains()) {
        // A matching prefix is not proof enough, as one prefix may begin another. Building the
        // name again from the chain and comparing it whole settles the match.
        if (c.number == field->number && field->name.starts_with(c.prefix) &&
            c.fieldName(field->position) == field->name) {
            return &c;
        }
    }
    return nullptr;
}

std::span<const std::string> intervalItems() {
    // The position in this list is not the number of days beyond 7: position 8 is "14" and
    // position 14 is "180".
    static const std::vector<std::string> items = {"0",  "1",  "2",  "3",  "4",  "5",   "6",  "7",
                                                   "14", "21", "28", "60", "90", "120", "180"};
    return items;
}

std::span<const std::string> hourItems() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> hours;
        for (int hour = 0; hour < 24; ++hour) {
            // Builds a string of two characters, so hour 7 gives "07". Here the position in the
            // list equals the hour.
            hours.push_back({char('0' + hour / 10), char('0' + hour % 10)});
        }
        return hours;
    }();
    return items;
}
