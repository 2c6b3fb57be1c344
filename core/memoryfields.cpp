/*
 * Keeps one State per catalogue field in a map and answers the field access from it. Lookups go
 * through fieldNamed, so case does not matter and an unknown name throws std::invalid_argument.
 * Only setText counts a change and runs the chain rule, which is handed this object and can set
 * further fields through it; the other setters leave both alone.
 */
#include "memoryfields.h"

#include "chainrule.h"
#include "fields.h"

#include <stdexcept>

namespace {

const Field& fieldNamed(std::string_view name) {
    const Field* field = findField(name);
    if (field == nullptr) {
        throw std::invalid_argument("no field " + std::string(name));
    }
    return *field;
}

// The other flag of a polarity pair.
std::string partnerOf(const Field& field) {
    // For rbVST2_1 this gives rbVST2_2, and the other way round.
    return fieldName(prefix::Polarity, field.number,
                     field.position == PolarityNO ? PolarityNC : PolarityNO);
}

} // namespace

MemoryFields::MemoryFields() {
    for (const Field& field : fieldCatalogue()) {
        State s;
        s.text = field.startText;
        s.position = field.startPosition;
        s.flag = field.startFlag;
        const NumberChain* chain = chainOf(field.name);
        // A field outside the chains starts usable, as does the first number of a chain; positions
        // from 2 on start locked, because each waits for the one before it.
        s.usable = chain == nullptr || field.position == 1;
        states_.emplace(field.name, s);
    }
}

MemoryFields::State& MemoryFields::state(std::string_view name) {
    // The map compares names exactly, so the caller's spelling is first turned into the
    // catalogue's.
    return states_.at(fieldNamed(name).name);
}

const MemoryFields::State& MemoryFields::state(std::string_view name) const {
    return states_.at(fieldNamed(name).name);
}

std::string MemoryFields::text(std::string_view name) const {
    return state(name).text;
}

void MemoryFields::setText(std::string_view name, const std::string& text) {
    State& s = state(name);
    // Setting the same text again neither counts as a change nor runs the rule, which also ends a
    // nested call that alters nothing.
    if (s.text == text) {
        return;
    }
    // Stored before the rule runs, so that the rule finds the new text when it reads this object.
    s.text = text;
    ++changes_;
    applyRulesAfterChange(*this, name);
}

bool MemoryFields::isUsable(std::string_view name) const {
    return state(name).usable;
}

void MemoryFields::setUsable(std::string_view name, bool usable) {
    state(name).usable = usable;
}

bool MemoryFields::isGreyed(std::string_view name) const {
    return state(name).greyed;
}

void MemoryFields::setGreyed(std::string_view name, bool greyed) {
    state(name).greyed = greyed;
}

int MemoryFields::choicePosition(std::string_view name) const {
    return state(name).position;
}

void MemoryFields::setChoicePosition(std::string_view name, int position) {
    const Field& field = fieldNamed(name);
    const int count = static_cast<int>(field.items.size());
    // A position outside the list becomes -1, no selection: with the 24 hours, 23 is kept and 24
    // is not. A field without items always ends at -1.
    state(name).position = position >= 0 && position < count ? position : -1;
}

std::string MemoryFields::choiceText(std::string_view name) const {
    const int position = choicePosition(name);
    return position < 0 ? std::string()
                        : fieldNamed(name).items[static_cast<std::size_t>(position)];
}

bool MemoryFields::flag(std::string_view name) const {
    return state(name).flag;
}

void MemoryFields::setFlag(std::string_view name, bool on) {
    const Field& field = fieldNamed(name);
    state(name).flag = on;
    // Switching a flag on clears its partner, so the pair is never left with both on by this call.
    // Switching one off leaves the partner as it is, so both may be off.
    if (on) {
        state(partnerOf(field)).flag = false;
    }
}
