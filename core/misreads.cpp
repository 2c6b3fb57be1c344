/*
 * Compares the fields as Open left them with what the configuration file holds, and reports where
 * the dialer will get something else. One pass over the catalogue checks each text first for being
 * dropped, then for bytes above 127. The UTF-8 counts add up over all the texts and are judged
 * only after the pass, since a single text says too little about the file's encoding.
 */
#include "misreads.h"

#include <algorithm>

namespace {

// A null field marks a finding about the texts as a whole.
Finding misread(const Field* field, std::string message, std::string cure) {
    return {Finding::Kind::Misread, field, std::move(message), std::move(cure)};
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Why Open dropped a text the file holds: the first empty position of its
// chain below it, or for a text tied to a chain, the chain's empty first
// position.
Finding dropped(const FieldAccess& opened, const Field& field, const std::string& text) {
    if (const NumberChain* chain = chainOf(field.name)) {
        int gap = 1;
        // Searches the opened fields, not the file, from position 1 up and stops at the field
        // itself at the latest. With 1 and 2 filled and 3 empty, a number stored at 5 is reported
        // as following position 3.
        while (gap < field.position && !opened.text(chain->fieldName(gap)).empty()) {
            ++gap;
        }
        return misread(&field,
                       quoted(text) + " follows the empty " +
                           visiblePlace(*findField(chain->fieldName(gap))) +
                           ", so Open drops it and the dialer will not get it",
                       "close the gap");
    }
    // The tie is recorded only on the chain's side, so the chain is found by searching each list
    // of tied texts for this field.
    const auto tying = std::ranges::find_if(numberChains(), [&](const NumberChain& chain) {
        return std::ranges::find(chain.tiedTexts, field.name) != chain.tiedTexts.end();
    });
    const std::string first = visiblePlace(*findField(tying->fieldName(1)));
    return misread(&field,
                   quoted(text) + " is emptied by Open while " + first +
                       " is empty, so the dialer will not get it",
                   "fill " + first + " first");
}

bool carriesText(FieldKind kind) {
    return kind == FieldKind::PhoneNumber || kind == FieldKind::DtmfCode ||
           kind == FieldKind::SmsText;
}

bool isHigh(char c) {
    // Where char is signed, a byte such as 0xE9 is negative and would never compare above 127
    // without the cast.
    return static_cast<unsigned char>(c) > 127;
}

// Counts the UTF-8 sequences of two to four bytes in `text`, and the bytes
// above 127 that stand in none.
void countUtf8(const std::string& text, int& sequences, int& strays) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone sets the expected length. 0xC0, 0xC1 and bytes from 0xF5 up start no
        // valid sequence, and a continuation byte cannot lead, so these get length 1 like ASCII.
        const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                                                 : 1;
        // The size test comes before the iterators are formed, so a sequence cut off by the end of
        // the text is not read past it. C3 A9 counts as whole; E9 followed by a letter does not.
        const bool whole =
            length > 1 && at + length <= text.size() &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at + 1),
                        text.begin() + static_cast<std::ptrdiff_t>(at + length),
                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
        if (whole) {
            ++sequences;
            at += length;
        } else {
            // Only one byte is skipped after a failure, so the next one can still lead: E9 C3 A9
            // gives one stray and one sequence. An ASCII byte adds nothing.
            strays += lead > 127 ? 1 : 0;
            ++at;
        }
    }
}

} // namespace

std::vector<Finding> misreadings(const FieldAccess& opened, const StoredValue& stored) {
    std::vector<Finding> out;
    int sequences = 0;
    int strays = 0;
    for (const Field& field : fieldCatalogue()) {
        // Of the choices only the hour is reported, and only when no item is selected. With 24
        // items the cure names positions 0 to 23.
        if (field.kind == FieldKind::Choice && field.name == HourField &&
            opened.choicePosition(field.name) < 0) {
            out.push_back(misread(
                &field,
                quoted(stored(field)) + " is no hour of the list, so the dialer takes 00:00",
                "store a position from 0 to " + std::to_string(field.items.size() - 1)));
        }
        if (!carriesText(field.kind)) {
            continue;
        }
        const std::string text = opened.text(field.name);
        // The stored value dates from before the chain rules and the opened text from after them,
        // so a difference is taken as a text the rules removed.
        if (const std::string inFile = stored(field); text != inFile) {
            out.push_back(dropped(opened, field, inFile));
        }
        // Counts in the opened text, so a text that Open emptied gets no second finding for its
        // bytes.
        if (const auto high = std::ranges::count_if(text, isHigh); high > 0) {
            out.push_back(misread(&field,
                                  "holds " + std::to_string(high) +
                                      (high == 1 ? " byte" : " bytes") +
                                      " above 127, which reach the dialer as bytes of the PC's "
                                      "code page",
                                  "write it in ASCII to be sure every phone shows it as meant"));
        }
        countUtf8(text, sequences, strays);
    }
    // A single stray byte in any text withholds this finding, since text in an 8-bit code page
    // tends to leave strays. Pure ASCII leaves both counts at 0 and is not reported either.
    if (sequences > 0 && strays == 0) {
        out.push_back(misread(nullptr,
                              "the texts look like UTF-8, so each character above 127 reaches "
                              "the dialer as two to four bytes",
                              "save the file in the PC's 8-bit code page"));
    }
    return out;
}

std::vector<Finding> checkConfiguration(const FieldAccess& opened, const StoredValue& stored) {
    // Refusals do not hold back the misreadings: both checks run in full on the same opened
    // fields, so one field can turn up in both.
    std::vector<Finding> out = ImageBuilder().refusals(opened);
    std::ranges::move(misreadings(opened, stored), std::back_inserter(out));
    return out;
}
