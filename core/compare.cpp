#include "compare.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <utility>

namespace {

// Where a value stands in a description: its section, its line (-1 for the
// section's settings), its value's or entry's place in the line. Two
// descriptions have the same sections and lines, so this names one place.
using Place = std::tuple<std::size_t, int, int>;

// A side that never gets a value stays empty, so a list entry filled in on one side alone still
// shows up as a difference.
struct Change {
    std::string place; // as a reader names it
    std::string before;
    std::string after;
};

// Every value of a description put into `changes` on one side.
void collect(const Description& description, std::map<Place, Change>& changes,
             std::string Change::*side) {
    for (std::size_t s = 0; s < description.size(); ++s) {
        const DescribedSection& section = description[s];
        if (section.title == "Clock") {
            continue;
        }
        auto put = [&](int line, int at, std::string place, const std::string& text) {
            // The first description creates the entry and the second finds it again; the place
            // text written twice is the same both times.
            Change& change = changes[{s, line, at}];
            change.place = std::move(place);
            change.*side = text;
        };
        for (std::size_t v = 0; v < section.settings.size(); ++v) {
            put(-1, static_cast<int>(v), section.title + " " + section.settings[v].name,
                section.settings[v].text);
        }
        for (std::size_t l = 0; l < section.lines.size(); ++l) {
            const DescribedLine& line = section.lines[l];
            const std::string place = section.title + ", ";
            for (std::size_t v = 0; v < line.values.size(); ++v) {
                const DescribedValue& value = line.values[v];
                put(static_cast<int>(l), static_cast<int>(v),
                    place + line.label + (value.name.empty() ? "" : " " + value.name), value.text);
            }
            for (const DescribedEntry& entry : line.entries) {
                // Keyed by the entry's own position, not its index in the list: filling position 3
                // does not make position 5 look changed.
                put(static_cast<int>(l), entry.position,
                    place + line.entryName + " " + std::to_string(entry.position), entry.text);
            }
        }
    }
}

// "14 days" as 14 and "days"; nothing for a text of another form.
std::pair<std::string, std::string> amountAndUnit(const std::string& text) {
    const std::size_t space = text.find(' ');
    if (space == 0 || space == std::string::npos ||
        text.find(' ', space + 1) != std::string::npos ||
        !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(space),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return {};
    }
    return {text.substr(0, space), text.substr(space + 1)};
}

} // namespace

std::string changeText(const std::string& before, const std::string& after) {
    const auto [beforeAmount, beforeUnit] = amountAndUnit(before);
    const auto [afterAmount, afterUnit] = amountAndUnit(after);
    // "5 s" and "10 s" give "5 → 10 s". "0 (not sent)" and "7 days" share no unit and are both
    // written in full.
    if (!beforeUnit.empty() && beforeUnit == afterUnit) {
        return beforeAmount + " → " + afterAmount + " " + afterUnit;
    }
    auto shown = [](const std::string& text) { return text.empty() ? "(none)" : text; };
    return shown(before) + " → " + shown(after);
}

std::vector<std::string> describedDifferences(const Description& before, const Description& after) {
    std::map<Place, Change> changes;
    collect(before, changes, &Change::before);
    collect(after, changes, &Change::after);
    std::vector<std::string> lines;
    for (const auto& [place, change] : changes) {
        if (change.before != change.after) {
            lines.push_back(change.place + ": " + changeText(change.before, change.after));
        }
    }
    return lines;
}
