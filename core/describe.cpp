#include "describe.h"

#include "recordmap.h"
#include "sendframe.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t LineWidth = 80;

using Entries = std::vector<std::pair<int, std::string>>; // position, text

// A text as the terminal shows it: line breaks and other control bytes
// escaped, the bytes above 127 taken as Latin-1, as the window shows them.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += {'\\', c};
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x" + twoHexDigits(byte);
        } else if (byte >= 0x80) {
            out += static_cast<char>(0xC0 | byte >> 6);
            out += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            out += c;
        }
    }
    return out;
}

std::string quotedOrNone(const std::string& text) {
    return text.empty() ? "none" : '"' + printable(text) + '"';
}

// A phone number or DTMF code: its count, then its characters.
std::string countedText(MemoryBlock block) {
    if (block[0] == SendFrame::EmptyTextCount && block[1] == 0) {
        return "";
    }
    const MemoryBlock::size_type length =
        std::min<MemoryBlock::size_type>(block[0], MemoryBlock::extent - 1);
    return std::string(block.begin() + 1, block.begin() + 1 + static_cast<std::ptrdiff_t>(length));
}

class MemoryReader {
public:
    explicit MemoryReader(const BlockLookup& blockAt) : blockAt_(blockAt) {}

    MemoryBlock block(const RecordGroup& group, int entry = 1) const {
        return blockAt_(group.blockAddress(entry));
    }
    std::uint8_t byte(RecordFamily family, int position) const {
        return block(recordGroup(family))[static_cast<std::size_t>(position - 1)];
    }

    std::uint8_t setting(int position) const { return byte(RecordFamily::Settings, position); }

    // The filled-in entries of a group of phone numbers, with their positions.
    Entries numbers(RecordFamily family, int number) const {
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
        const RecordGroup& group = recordGroup(family, number);
        std::string bytes;
        for (int chunk = 1; chunk <= group.records; ++chunk) {
            const MemoryBlock b = block(group, chunk);
            bytes.append(b.begin(), b.end());
        }
        const auto length = std::min<std::size_t>(static_cast<std::uint8_t>(bytes[0]),
                                                  static_cast<std::size_t>(SmsTextLimit));
        return bytes.substr(1, length);
    }

private:
    const BlockLookup& blockAt_;
};

// "label: 1 +4219..., 3 +4219..." wrapped at the line width, or "label: none".
std::string listLine(const std::string& indent, const std::string& label, const Entries& entries,
                     const std::string& note = "") {
    std::string out = indent + label + ":";
    if (entries.empty()) {
        return out + " none" + note + "\n";
    }
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string item = std::to_string(entries[i].first) + " " +
                                 printable(entries[i].second) +
                                 (i + 1 < entries.size() ? "," : note);
        if (out.size() - lineStart + 1 + item.size() > LineWidth && i > 0) {
            out += "\n";
            lineStart = out.size();
            out += indent + "   ";
        }
        out += " " + item;
    }
    return out + "\n";
}

// A note where the counts record does not agree with the entries filled in.
std::string countNote(const MemoryReader& memory, RecordFamily family, int number,
                      const Entries& entries) {
    const int counted = memory.count(family, number);
    return counted == static_cast<int>(entries.size())
               ? ""
               : " (counted as " + std::to_string(counted) + ")";
}

std::string numbersLine(const MemoryReader& memory, const std::string& label, RecordFamily family,
                        int number) {
    const Entries entries = memory.numbers(family, number);
    return listLine("  ", label, entries, countNote(memory, family, number, entries));
}

std::string describeInput(const MemoryReader& memory, int input) {
    const int bit = 1 << (input - 1);
    const bool normallyClosed = (memory.setting(settingspos::PolarityBits) & bit) != 0;
    const bool deactivationSent = (memory.setting(settingspos::DeactivationTextFlags) & bit) != 0;
    const std::string deactivation = memory.message(RecordFamily::DeactivationText, input);
    std::string deactivationNote;
    if (deactivationSent == deactivation.empty()) {
        deactivationNote = deactivationSent ? " (marked as sent)" : " (marked as not sent)";
    }

    std::string out = "Input " + std::to_string(input) + ", normally " +
                      (normallyClosed ? "closed" : "open") + "\n";
    out += numbersLine(memory, "SMS to", RecordFamily::SmsNumbers, input);
    out += "  SMS on activation: " +
           quotedOrNone(memory.message(RecordFamily::ActivationText, input)) + "\n";
    out += "  SMS on deactivation: " + quotedOrNone(deactivation) + deactivationNote + "\n";
    out += numbersLine(memory, "Calls with sound message to", RecordFamily::SoundNumbers, input);
    return out;
}

std::string describeStatus(const MemoryReader& memory) {
    const int days = memory.setting(settingspos::IntervalDays);
    const int hour = memory.setting(settingspos::HourBcd); // two BCD digits
    std::string out = "Status SMS: ";
    if (days == 0) {
        out += "not sent (interval 0)\n";
    } else {
        out += (days == 1 ? std::string("every day") : "every " + std::to_string(days) + " days") +
               " at " + twoHexDigits(hour) + ":00\n";
    }
    return out + numbersLine(memory, "to", RecordFamily::StatusNumbers, 0);
}

std::string describeOutput(const MemoryReader& memory, int output) {
    const int seconds = memory.setting(settingspos::RelayTime1 + output - 1);
    std::string out = "Output " + std::to_string(output) + "\n";
    out += numbersLine(memory, "Switched by ringing from", RecordFamily::RingingNumbers, output);
    out += "  DTMF codes: on " + quotedOrNone(memory.code(RecordFamily::DtmfOn, output)) +
           ", off " + quotedOrNone(memory.code(RecordFamily::DtmfOff, output)) + "\n";
    out += "  SMS commands: on " +
           quotedOrNone(memory.message(RecordFamily::OutputOnText, output)) + ", off " +
           quotedOrNone(memory.message(RecordFamily::OutputOffText, output)) + "\n";
    out +=
        "  Relay time: " +
        (seconds == 0 ? std::string("0 (permanent switching)") : std::to_string(seconds) + " s") +
        "\n";
    return out;
}

std::string describeClock(const MemoryReader& memory) {
    const MemoryBlock block = memory.block(recordGroup(RecordFamily::Clock));
    if (block[0] == 0) {
        return "Clock: not set\n";
    }
    return "Clock set to " +
           printable(std::string(block.begin(), block.begin() + ClockTextLength)) + "\n";
}

} // namespace

std::string describeMemory(const BlockLookup& blockAt) {
    const MemoryReader memory(blockAt);
    std::string out;
    for (int input = 1; input <= 2; ++input) {
        out += describeInput(memory, input);
    }
    out += describeStatus(memory);
    for (int output = 1; output <= 2; ++output) {
        out += describeOutput(memory, output);
    }
    return out + describeClock(memory);
}

std::string describeImage(const ImageTable& table) {
    using Block = std::array<std::uint8_t, MemoryBlock::extent>;
    std::map<BlockAddress, Block> memory;
    const std::vector<FrameBytes> frames = framesOf(table);
    for (int record = ImageTable::First; record <= ImageTable::Last; ++record) {
        const FrameBytes& frame = frames[static_cast<std::size_t>(record - ImageTable::First)];
        Block& block = memory[table.at(record).address()];
        std::copy_n(frame.begin() + SendFrame::PayloadOffset, block.size(), block.begin());
    }
    static constexpr Block Unwritten{};
    return describeMemory([&memory](BlockAddress address) {
        const auto it = memory.find(address);
        return MemoryBlock(it == memory.end() ? Unwritten : it->second);
    });
}
