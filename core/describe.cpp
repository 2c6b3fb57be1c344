/*
 * Decodes the dialer's memory, block by block, into a description of sections and lines, and
 * prints that description as text. describedMemory wraps the block lookup in a MemoryReader, and
 * the describe functions for inputs, status, outputs and clock each build their sections from it.
 * An image takes the same path: describedImage lays its records out by address and offers them as
 * a lookup. Disagreements between flags or counts and the stored texts are kept as notes on the
 * line, not treated as errors. describeText renders the result, while a comparison can use the
 * structured form directly.
 */
#include "describe.h"

#include "recordmap.h"
#include "sendframe.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t LineWidth = 80;

using Entries = std::vector<std::pair<int, std::string>>; // position, text

// A phone number or DTMF code: its count, then its characters.
std::string countedText(MemoryBlock block) {
    // The empty marker needs both bytes: the special count alone, followed by a character, is
    // still read as a count. A plain count of 0 gives an empty text further down as well.
    if (block[0] == SendFrame::EmptyTextCount && block[1] == 0) {
        return "";
    }
    // A count larger than the block can hold is cut to the bytes after the count byte, so damaged
    // memory cannot lead the read past the block.
    const MemoryBlock::size_type length =
        std::min<MemoryBlock::size_type>(block[0], MemoryBlock::extent - 1);
    return std::string(block.begin() + 1, block.begin() + 1 + static_cast<std::ptrdiff_t>(length));
}

// Gives typed access to the blocks behind a lookup. It keeps only a reference to the lookup, which
// must therefore outlive the reader. Entries and byte positions are counted from 1 here.
class MemoryReader {
public:
    MemoryReader(const BlockLookup& blockAt, CodePage page) : blockAt_(blockAt), page_(page) {}

    // A text the memory holds as a person is shown it.
    std::string shown(const std::string& text) const { return shownText(text, page_); }
    // The same quoted; a blank one stays empty.
    std::string quoted(const std::string& text) const {
        // A blank text is left without quotes so that orNone can later turn it into "none", and a
        // comparison into "(none)".
        return text.empty() ? "" : '"' + shown(text) + '"';
    }

    MemoryBlock block(const RecordGroup& group, int entry = 1) const {
        return blockAt_(group.blockAddress(entry));
    }
    std::uint8_t byte(RecordFamily family, int position) const {
        return block(recordGroup(family))[static_cast<std::size_t>(position - 1)];
    }

    std::uint8_t setting(int position) const { return byte(RecordFamily::Settings, position); }

    // The filled-in entries of a group of phone numbers, with their positions.
    Entries numbers(RecordFamily family, int number) const {
        // Blank entries are skipped but the others keep their own positions: with entries 1 and 3
        // filled in, the result holds 1 and 3, not 1 and 2.
        const RecordGroup& group = recordGroup(family, number);
        Entries entries;
        for (int entry = 1; entry <= group.records; ++entry) {
            std::string text = countedText(block(group, entry));
            if (!text.empty()) {
                entries.emplace_back(entry, std::move(text));
            }
        }
        return entries;
    }
    // What the counts record says of the group.
    int count(RecordFamily family, int number) const {
        return byte(RecordFamily::Counts, recordGroup(family, number).countPosition);
    }

    std::string code(RecordFamily family, int number) const {
        return countedText(block(recordGroup(family, number)));
    }

    // A message: its count, then its characters over the group's blocks.
    std::string message(RecordFamily family, int number) const {
        // Only the first block begins with a count; the blocks after it carry on the text. They
        // are joined first so that the count can reach across block borders.
        const RecordGroup& group = recordGroup(family, number);
        std::string bytes;
        for (int chunk = 1; chunk <= group.records; ++chunk) {
            const MemoryBlock b = block(group, chunk);
            bytes.append(b.begin(), b.end());
        }
        // The cast keeps a count above 127 from turning negative where char is signed. The limit
        // then caps it, and substr stops at the end of the joined bytes in any case.
        const auto length = std::min<std::size_t>(static_cast<std::uint8_t>(bytes[0]),
                                                  static_cast<std::size_t>(SmsTextLimit));
        return bytes.substr(1, length);
    }

private:
    const BlockLookup& blockAt_;
    CodePage page_;
};

// A note where the counts record does not agree with the entries filled in.
std::string countNote(const MemoryReader& memory, RecordFamily family, int number,
                      const Entries& entries) {
    // With two entries filled in and a counts byte of 3, the note is " (counted as 3)". It starts
    // with a space because it is printed straight after the last entry.
    const int counted = memory.count(family, number);
    return counted == static_cast<int>(entries.size())
               ? ""
               : " (counted as " + std::to_string(counted) + ")";
}

DescribedLine numbersLine(const MemoryReader& memory, const std::string& label,
                          const std::string& entryName, RecordFamily family, int number) {
    // The list flag is true and the values stay empty, so describeText prints this line through
    // listText, which also writes "none" for a group without entries.
    const Entries entries = memory.numbers(family, number);
    DescribedLine line{label,
                       {},
                       true,
                       {},
                       recordGroup(family, number).records,
                       entryName,
                       countNote(memory, family, number, entries)};
    for (const auto& [position, text] : entries) {
        line.entries.push_back({position, memory.shown(text)});
    }
    return line;
}

DescribedLine valueLine(const std::string& label, std::vector<DescribedValue> values,
                        const std::string& note = "") {
    return {label, std::move(values), false, {}, 0, "", note};
}

DescribedSection describeInput(const MemoryReader& memory, int input) {
    // Each input has one bit in the flag bytes: input 1 tests value 1, input 2 tests value 2.
    const int bit = 1 << (input - 1);
    const bool normallyClosed = (memory.setting(settingspos::PolarityBits) & bit) != 0;
    const bool deactivationSent = (memory.setting(settingspos::DeactivationTextFlags) & bit) != 0;
    const std::string deactivation = memory.message(RecordFamily::DeactivationText, input);
    std::string deactivationNote;
    // True when flag and text disagree: marked as sent with no text, or not marked although a text
    // is there. When they agree, no note is added.
    if (deactivationSent == deactivation.empty()) {
        deactivationNote = deactivationSent ? " (marked as sent)" : " (marked as not sent)";
    }

    const std::string title = "Input " + std::to_string(input);
    const std::string summary = normallyClosed ? "normally closed" : "normally open";
    return {
        title,
        title + ", " + summary,
        summary,
        {{"polarity", summary}},
        {numbersLine(memory, "SMS to", "SMS position", RecordFamily::SmsNumbers, input),
         valueLine("SMS on activation",
                   {{"", memory.quoted(memory.message(RecordFamily::ActivationText, input))}}),
         valueLine("SMS on deactivation", {{"", memory.quoted(deactivation)}}, deactivationNote),
         numbersLine(memory, "Calls with sound message to", "call position",
                     RecordFamily::SoundNumbers, input)}};
}

DescribedSection describeStatus(const MemoryReader& memory) {
    const int days = memory.setting(settingspos::IntervalDays);
    // The BCD byte needs no conversion, since its hex digits are the decimal ones: 0x17 is shown
    // as "17:00".
    const int hour = memory.setting(settingspos::HourBcd); // two BCD digits
    const std::string summary =
        days == 0
            ? "not sent (interval 0)"
            : (days == 1 ? std::string("every day") : "every " + std::to_string(days) + " days") +
                  " at " + twoHexDigits(hour) + ":00";
    // The interval is given as number and unit, "14 days", because changeText then says a shared
    // unit once: "7 → 14 days". The text for 0 has another form and is shown in full there.
    return {"Status SMS",
            "Status SMS: " + summary,
            summary,
            {{"interval", days == 0 ? "0 (not sent)" : std::to_string(days) + " days"},
             {"hour", twoHexDigits(hour) + ":00"}},
            {numbersLine(memory, "to", "position", RecordFamily::StatusNumbers, 0)}};
}

DescribedSection describeOutput(const MemoryReader& memory, int output) {
    // The relay times lie side by side in the settings record, so output 2 reads the byte after
    // RelayTime1. A value of 0 stands for permanent switching, not for a time.
    const int seconds = memory.setting(settingspos::RelayTime1 + output - 1);
    const std::string title = "Output " + std::to_string(output);
    return {
        title,
        title,
        "",
        {},
        {numbersLine(memory, "Switched by ringing from", "ringing position",
                     RecordFamily::RingingNumbers, output),
         valueLine("DTMF codes",
                   {{"on", memory.quoted(memory.code(RecordFamily::DtmfOn, output))},
                    {"off", memory.quoted(memory.code(RecordFamily::DtmfOff, output))}}),
         valueLine("SMS commands",
                   {{"on", memory.quoted(memory.message(RecordFamily::OutputOnText, output))},
                    {"off", memory.quoted(memory.message(RecordFamily::OutputOffText, output))}}),
         valueLine("Relay time", {{"", seconds == 0 ? std::string("0 (permanent switching)")
                                                    : std::to_string(seconds) + " s"}})}};
}

// The clock record's "24/03/03,09:05" as "2024-03-03 09:05"; any other text
// quoted as it stands.
std::string clockExample(const MemoryReader& memory, const std::string& text) {
    static constexpr std::string_view Form = "dd/dd/dd,dd:dd"; // d: a digit
    // equal also fails when the lengths differ, so the fixed offsets used below are reached only
    // with a text of exactly 14 characters. Digits are checked, but not whether they make a real
    // date.
    const bool recordForm = std::ranges::equal(text, Form, [](char c, char form) {
        return form == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == form;
    });
    if (!recordForm) {
        return memory.quoted(text);
    }
    // The record holds two year digits, and the century is taken to be 20: "24/03/03,09:05" gives
    // 2024, 03, 03 and then the five characters from offset 9.
    return "20" + text.substr(0, 2) + "-" + text.substr(3, 2) + "-" + text.substr(6, 2) + " " +
           text.substr(9, 5);
}

DescribedSection describeClock(const MemoryReader& memory) {
    // Unlike the other texts, the clock text has no count byte: it starts at the first byte and
    // has a fixed length. A first byte of 0 means that no clock is stored.
    const MemoryBlock block = memory.block(recordGroup(RecordFamily::Clock));
    const std::string summary =
        block[0] == 0
            ? "not set"
            : "set when sent, e.g. " +
                  clockExample(memory, std::string(block.begin(), block.begin() + ClockTextLength));
    // describedDifferences leaves the clock out by comparing the title with "Clock", so a change
    // of this title must be made there too.
    return {"Clock", "Clock: " + summary, summary, {{"", summary}}, {}};
}

// "  label: 1: +4219..., 3: +4219..." wrapped at the line width, or "  label: none".
std::string listText(const DescribedLine& line) {
    const std::string indent = "  ";
    std::string out = indent + line.label + ":";
    if (line.entries.empty()) {
        return out + " none" + line.note + "\n";
    }
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < line.entries.size(); ++i) {
        // The comma or the closing note is part of the item, so the width test below counts it as
        // well.
        const std::string item = std::to_string(line.entries[i].position) + ": " +
                                 line.entries[i].text +
                                 (i + 1 < line.entries.size() ? "," : line.note);
        // The added 1 is the space before the item: 70 bytes already on the line and an item of 9
        // make 80 and fit, an item of 10 wraps. The first item stays beside the label however long
        // it is. Sizes are bytes, so a character outside ASCII counts more than once.
        if (out.size() - lineStart + 1 + item.size() > LineWidth && i > 0) {
            out += "\n";
            // Taken after the line break, so that the width of the new line is measured from its
            // own first character.
            lineStart = out.size();
            out += indent + "   ";
        }
        out += " " + item;
    }
    return out + "\n";
}

} // namespace

std::string orNone(const std::string& text) {
    return text.empty() ? "none" : text;
}

std::string valuesText(const DescribedLine& line) {
    std::string out;
    for (const DescribedValue& value : line.values) {
        // An empty result marks the first value, which works because each value adds at least
        // "none". Values on = "12" in quotes and off blank give: on "12", off none.
        out += (out.empty() ? "" : ", ") + (value.name.empty() ? "" : value.name + " ") +
               orNone(value.text);
    }
    return out;
}

// The sections and their order do not depend on what the memory holds. describedDifferences pairs
// two descriptions by section and line index, so a section or line added only under some condition
// would pair the wrong places.
Description describedMemory(const BlockLookup& blockAt, CodePage page) {
    const MemoryReader memory(blockAt, page);
    Description description;
    for (int input = 1; input <= 2; ++input) {
        description.push_back(describeInput(memory, input));
    }
    description.push_back(describeStatus(memory));
    for (int output = 1; output <= 2; ++output) {
        description.push_back(describeOutput(memory, output));
    }
    description.push_back(describeClock(memory));
    return description;
}

std::string describeText(const Description& description) {
    std::string out;
    // The settings of a section are not printed, since the heading already carries them in its
    // summary; they serve the comparison.
    for (const DescribedSection& section : description) {
        out += section.heading + "\n";
        for (const DescribedLine& line : section.lines) {
            out += line.isList ? listText(line)
                               : "  " + line.label + ": " + valuesText(line) + line.note + "\n";
        }
    }
    return out;
}

std::string describeMemory(const BlockLookup& blockAt, CodePage page) {
    return describeText(describedMemory(blockAt, page));
}

std::string describeImage(const ImageTable& table, CodePage page) {
    return describeText(describedImage(table, page));
}

Description describedImage(const ImageTable& table, CodePage page) {
    using Block = std::array<std::uint8_t, MemoryBlock::extent>;
    std::map<BlockAddress, Block> memory;
    // The blocks are taken from the finished frames, so the description shows the payload as it is
    // framed for sending. The frames are indexed from 0, the records from ImageTable::First.
    const std::vector<FrameBytes> frames = framesOf(table);
    for (int record = ImageTable::First; record <= ImageTable::Last; ++record) {
        const FrameBytes& frame = frames[static_cast<std::size_t>(record - ImageTable::First)];
        Block& block = memory[table.at(record).address()];
        std::copy_n(frame.begin() + SendFrame::PayloadOffset, block.size(), block.begin());
    }
    // Stands in for an address that no record writes. Its zeros read as empty texts, or as a clock
    // that is not set. It is static because the lookup returns a view of it, which must stay valid
    // after the lambda returns.
    static constexpr Block Unwritten{};
    return describedMemory(
        [&memory](BlockAddress address) {
            // find rather than operator[], which would add a block to the map for each unknown
            // address. The views point into the map, which lives until describedMemory has
            // returned its own copies of the texts.
            const auto it = memory.find(address);
            return MemoryBlock(it == memory.end() ? Unwritten : it->second);
        },
        page);
}
