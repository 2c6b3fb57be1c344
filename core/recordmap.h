#pragma once

#include "fields.h"
#include "image.h"

#include <array>
#include <stdexcept>
#include <string_view>

// The map of the dialer's configuration memory: which records carry which
// values and at which blocks. The image builder, the block address table and
// every reader of the dialer's memory work from this one table.

enum class RecordFamily {
    RingingNumbers,
    SoundNumbers,
    SmsNumbers,
    StatusNumbers,
    DtmfOn,
    DtmfOff,
    Counts,
    Settings,
    ActivationText,
    DeactivationText,
    OutputOnText,
    OutputOffText,
    Clock,
};

// How a group's records carry their values, and so which record kinds they get.
enum class RecordLayout {
    PhoneNumbers, // one number a record: CountedText, or EmptyText when empty; counted
    DtmfCode,     // one record: CountedText, or EmptyText when empty
    Message,      // one SMS text over eight chunks: CountedText or EmptyMessage, then RawBlocks
    Counts,       // RawBlock: how many numbers of each group are filled in
    Settings,     // RawBlock: polarities, status SMS, relay times, deactivation flags
    Clock,        // ClockText: the date and time of the build
};

struct RecordGroup {
    RecordFamily family;
    std::string_view prefix; // the prefix of its fields; empty where no field feeds it
    int number;              // input or output 1 or 2; 0 where none applies
    int records;             // how many records the group takes
    int first;               // its first record
    BlockAddress address;    // the block of its first record; the others follow every 0x10
    RecordLayout layout;
    int countPosition; // position in the counts record counting its filled-in numbers; 0 for none

    constexpr int last() const { return first + records - 1; }
    // Record and block of entry (or chunk) 1, 2, ... of the group.
    constexpr int record(int entry) const { return first + entry - 1; }
    constexpr BlockAddress blockAddress(int entry) const {
        return static_cast<BlockAddress>(address + BlockStep * (entry - 1));
    }

    static constexpr int BlockStep = 0x10;
};

// Sizes within the records.
inline constexpr int CountsRecordLength = ShortText::Capacity;
inline constexpr int SettingsRecordLength = ShortText::Capacity;
inline constexpr int ClockTextLength = 14;
inline constexpr int FirstChunkChars = 15; // after the message's count
inline constexpr int ChunkChars = 16;

// Positions of the settings record.
namespace settingspos {
inline constexpr int PolarityBits = 1; // bit i - 1 set: input i normally closed
inline constexpr int IntervalDays = 2;
inline constexpr int HourBcd = 3;
inline constexpr int RelayTime1 = 4;             // output o at RelayTime1 + o - 1
inline constexpr int DeactivationTextFlags = 16; // bit i - 1 cleared: input i's text empty
} // namespace settingspos

namespace recordmap {

using F = RecordFamily;
using L = RecordLayout;

// In record order, from record 1 to record 239. Columns: family, field prefix,
// input or output, records, first record, first block, layout, count position.
inline constexpr std::array<RecordGroup, 22> Groups = {{
    {F::RingingNumbers, prefix::RingingNumbers, 1, 64, 1, 0x0000, L::PhoneNumbers, 1},
    {F::RingingNumbers, prefix::RingingNumbers, 2, 64, 65, 0x0400, L::PhoneNumbers, 2},
    {F::SoundNumbers, prefix::SoundNumbers, 1, 8, 129, 0x0900, L::PhoneNumbers, 5},
    {F::SoundNumbers, prefix::SoundNumbers, 2, 8, 137, 0x0980, L::PhoneNumbers, 6},
    {F::SmsNumbers, prefix::SmsNumbers, 1, 8, 145, 0x0A00, L::PhoneNumbers, 7},
    {F::SmsNumbers, prefix::SmsNumbers, 2, 8, 153, 0x0A80, L::PhoneNumbers, 8},
    {F::StatusNumbers, prefix::StatusNumbers, 0, 8, 161, 0x0B00, L::PhoneNumbers, 9},
    {F::DtmfOn, prefix::DtmfOn, 1, 1, 169, 0x0B80, L::DtmfCode, 0},
    {F::DtmfOff, prefix::DtmfOff, 1, 1, 170, 0x0B90, L::DtmfCode, 0},
    {F::DtmfOn, prefix::DtmfOn, 2, 1, 171, 0x0BA0, L::DtmfCode, 0},
    {F::DtmfOff, prefix::DtmfOff, 2, 1, 172, 0x0BB0, L::DtmfCode, 0},
    {F::Counts, {}, 0, 1, 173, 0x0BC0, L::Counts, 0},
    {F::Settings, {}, 0, 1, 174, 0x0BD0, L::Settings, 0},
    {F::ActivationText, prefix::ActivationText, 1, 8, 175, 0x0C00, L::Message, 0},
    {F::ActivationText, prefix::ActivationText, 2, 8, 183, 0x0C80, L::Message, 0},
    {F::DeactivationText, prefix::DeactivationText, 1, 8, 191, 0x0D00, L::Message, 0},
    {F::DeactivationText, prefix::DeactivationText, 2, 8, 199, 0x0D80, L::Message, 0},
    {F::OutputOnText, prefix::OutputOnText, 1, 8, 207, 0x0E00, L::Message, 0},
    {F::OutputOnText, prefix::OutputOnText, 2, 8, 215, 0x0E80, L::Message, 0},
    {F::OutputOffText, prefix::OutputOffText, 1, 8, 223, 0x0F00, L::Message, 0},
    {F::OutputOffText, prefix::OutputOffText, 2, 8, 231, 0x0F80, L::Message, 0},
    {F::Clock, {}, 0, 1, 239, 0x8000, L::Clock, 0},
}};

// The groups follow each other without gap from record 1 to the last record.
constexpr bool coversEveryRecord() {
    int next = ImageTable::First;
    for (const RecordGroup& group : Groups) {
        if (group.first != next) {
            return false;
        }
        next = group.last() + 1;
    }
    return next == ImageTable::End;
}
static_assert(coversEveryRecord());

} // namespace recordmap

// The group of a family for input or output `number` (0 for the groups that
// stand once).
constexpr const RecordGroup& recordGroup(RecordFamily family, int number = 0) {
    for (const RecordGroup& group : recordmap::Groups) {
        if (group.family == family && group.number == number) {
            return group;
        }
    }
    throw std::invalid_argument("no such record group");
}
