#include "describe.h"

#include "core/fields.h"
#include "core/image.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr int Block = SimulatedDialer::BlockSize;

const std::uint8_t* block(const SimulatedDialer& dialer, int record) {
    return dialer.memory().data() + BlockAddressTable::at(record);
}

std::string hex2(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// A phone number or DTMF code: its length, then its characters; 0x0F and
// zeros when empty.
std::string countedText(const std::uint8_t* bytes) {
    const int length = bytes[0];
    if (length == 0x0F && bytes[1] == 0) {
        return "";
    }
    return std::string(bytes + 1, bytes + 1 + std::min(length, Block - 1));
}

// A message: the count, then up to 127 characters over eight blocks.
std::string message(const SimulatedDialer& dialer, int firstRecord) {
    std::string bytes;
    for (int chunk = 0; chunk < 8; ++chunk) {
        const std::uint8_t* b = block(dialer, firstRecord + chunk);
        bytes.append(b, b + Block);
    }
    const int length = static_cast<std::uint8_t>(bytes[0]);
    return bytes.substr(1, std::min(length, SmsTextLimit));
}

struct TextGroup {
    std::string_view prefix;
    int number;
    int count;
    int firstRecord;
};

// The dialer's memory map, group by group.
const TextGroup numberGroups[] = {
    {prefix::RingingNumbers, 1, 64, 1}, {prefix::RingingNumbers, 2, 64, 65},
    {prefix::SoundNumbers, 1, 8, 129},  {prefix::SoundNumbers, 2, 8, 137},
    {prefix::SmsNumbers, 1, 8, 145},    {prefix::SmsNumbers, 2, 8, 153},
    {prefix::StatusNumbers, 0, 8, 161},
};
const TextGroup codeRecords[] = {
    {prefix::DtmfOn, 1, 0, 169},
    {prefix::DtmfOff, 1, 0, 170},
    {prefix::DtmfOn, 2, 0, 171},
    {prefix::DtmfOff, 2, 0, 172},
};
const TextGroup messageGroups[] = {
    {prefix::ActivationText, 1, 8, 175},   {prefix::ActivationText, 2, 8, 183},
    {prefix::DeactivationText, 1, 8, 191}, {prefix::DeactivationText, 2, 8, 199},
    {prefix::OutputOnText, 1, 8, 207},     {prefix::OutputOnText, 2, 8, 215},
    {prefix::OutputOffText, 1, 8, 223},    {prefix::OutputOffText, 2, 8, 231},
};
constexpr int CountsRecord = 173;
constexpr int SettingsRecord = 174;
constexpr int ClockRecord = 239;

std::string quoted(const std::string& name, const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return name + " = \"" + escaped + "\"\n";
}

} // namespace

std::string describeConfiguration(const SimulatedDialer& dialer) {
    std::string out = "Configuration received (" + std::to_string(dialer.writtenBlocks().size()) +
                      " blocks written, " + std::to_string(dialer.framesReceived()) + " frames)\n";
    for (const auto& group : numberGroups) {
        for (int i = 1; i <= group.count; ++i) {
            const std::string text = countedText(block(dialer, group.firstRecord + i - 1));
            if (!text.empty()) {
                out += quoted(fieldName(group.prefix, group.number, i), text);
            }
        }
    }
    for (const auto& code : codeRecords) {
        const std::string text = countedText(block(dialer, code.firstRecord));
        if (!text.empty()) {
            out += quoted(fieldName(code.prefix, code.number), text);
        }
    }
    for (const auto& group : messageGroups) {
        const std::string text = message(dialer, group.firstRecord);
        if (!text.empty()) {
            out += quoted(fieldName(group.prefix, group.number), text);
        }
    }

    const std::uint8_t* counts = block(dialer, CountsRecord);
    out += "counts: output 1 " + std::to_string(counts[0]) + ", output 2 " +
           std::to_string(counts[1]) + ", voice 1 " + std::to_string(counts[4]) + ", voice 2 " +
           std::to_string(counts[5]) + ", SMS 1 " + std::to_string(counts[6]) + ", SMS 2 " +
           std::to_string(counts[7]) + ", status " + std::to_string(counts[8]) + "\n";
    const std::uint8_t* settings = block(dialer, SettingsRecord);
    out += std::string("input 1 ") + ((settings[0] & 1) ? "NC" : "NO") + ", input 2 " +
           ((settings[0] & 2) ? "NC" : "NO") + "\n";
    out += "status SMS every " + std::to_string(settings[1]) + " days at " + hex2(settings[2]) +
           " h\n";
    out += "relay times: output 1 " + std::to_string(settings[3]) + " s, output 2 " +
           std::to_string(settings[4]) + " s\n";
    out += "deactivation text flags " + hex2(settings[15]) + "\n";
    const std::uint8_t* clock = block(dialer, ClockRecord);
    out += dialer.isWritten(BlockAddressTable::at(ClockRecord))
               ? "clock " + std::string(clock, clock + 14) + "\n"
               : "clock not written\n";
    return out;
}

std::string memoryListing(const SimulatedDialer& dialer) {
    std::string out;
    for (int address : dialer.writtenBlocks()) {
        out += hex2(address >> 8) + hex2(address) + ":";
        for (int i = 0; i < Block; ++i) {
            out += hex2(dialer.memory()[address + i]);
        }
        out += "\n";
    }
    return out;
}
