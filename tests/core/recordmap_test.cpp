/*
 * Checks the group table and the block address lookup against a second copy of the memory map,
 * written out by hand. DialerMap lists the groups in record order, documentedAddress works out a
 * record's address by arithmetic, and emptyKinds gives the kinds expected when nothing is
 * configured. The test walks both tables in step beside an image built from empty fields, then
 * asks the address lookup about each record of the image.
 */
#include "fixtures.h"

#include "core/recordmap.h"

#include <gtest/gtest.h>

namespace {

using F = RecordFamily;
using L = RecordLayout;

// The dialer's memory map as the dialer documents it, group by group.
struct MapRow {
    RecordFamily family;
    std::string_view prefix;
    int number;
    int first;
    int records;
    RecordLayout layout;
    // Nonzero just in the rows of phone numbers; no row uses 3 or 4.
    int countPosition;
};

// Rows must stand in the order of recordmap::Groups, because the test pairs them by index. Each
// first is the previous first plus the previous records: 65 + 64 = 129 for the third row, 231 + 8
// = 239 for the clock.
const MapRow DialerMap[] = {
    {F::RingingNumbers, "editPOV", 1, 1, 64, L::PhoneNumbers, 1},
    {F::RingingNumbers, "editPOV", 2, 65, 64, L::PhoneNumbers, 2},
    {F::SoundNumbers, "editPZS", 1, 129, 8, L::PhoneNumbers, 5},
    {F::SoundNumbers, "editPZS", 2, 137, 8, L::PhoneNumbers, 6},
    {F::SmsNumbers, "editTCV", 1, 145, 8, L::PhoneNumbers, 7},
    {F::SmsNumbers, "editTCV", 2, 153, 8, L::PhoneNumbers, 8},
    {F::StatusNumbers, "editTCZSSMS_", 0, 161, 8, L::PhoneNumbers, 9},
    {F::DtmfOn, "MemoDTMFZAP", 1, 169, 1, L::DtmfCode, 0},
    {F::DtmfOff, "MemoDTMFVYP", 1, 170, 1, L::DtmfCode, 0},
    {F::DtmfOn, "MemoDTMFZAP", 2, 171, 1, L::DtmfCode, 0},
    {F::DtmfOff, "MemoDTMFVYP", 2, 172, 1, L::DtmfCode, 0},
    {F::Counts, "", 0, 173, 1, L::Counts, 0},
    {F::Settings, "", 0, 174, 1, L::Settings, 0},
    {F::ActivationText, "memoSMSV", 1, 175, 8, L::Message, 0},
    {F::ActivationText, "memoSMSV", 2, 183, 8, L::Message, 0},
    {F::DeactivationText, "memoSMSNV", 1, 191, 8, L::Message, 0},
    {F::DeactivationText, "memoSMSNV", 2, 199, 8, L::Message, 0},
    {F::OutputOnText, "memoSMSZAP", 1, 207, 8, L::Message, 0},
    {F::OutputOnText, "memoSMSZAP", 2, 215, 8, L::Message, 0},
    {F::OutputOffText, "memoSMSVYP", 1, 223, 8, L::Message, 0},
    {F::OutputOffText, "memoSMSVYP", 2, 231, 8, L::Message, 0},
    {F::Clock, "", 0, 239, 1, L::Clock, 0},
};

// The memory's three regions and the clock block.
BlockAddress documentedAddress(int record) {
    // Within a region blocks lie 0x10 apart, but the regions do not join: record 128 is at 0x07F0
    // and record 129 at 0x0900, record 174 at 0x0BD0 and record 175 at 0x0C00.
    if (record <= 128) {
        return static_cast<BlockAddress>(0x0000 + 0x10 * (record - 1));
    }
    if (record <= 174) {
        return static_cast<BlockAddress>(0x0900 + 0x10 * (record - 129));
    }
    if (record <= 238) {
        return static_cast<BlockAddress>(0x0C00 + 0x10 * (record - 175));
    }
    return 0x8000;
}

// The kinds an empty configuration gives the records of a group.
std::vector<int> emptyKinds(const MapRow& row) {
    switch (row.layout) {
    case L::PhoneNumbers:
    case L::DtmfCode:
        return std::vector<int>(row.records, kindcode::EmptyText);
    case L::Message: {
        std::vector<int> kinds(row.records, kindcode::RawBlock);
        // Only the first of a message's eight records tells that the text is empty; the other
        // seven stay raw.
        kinds[0] = kindcode::EmptyMessage;
        return kinds;
    }
    case L::Counts:
    case L::Settings:
        return {kindcode::RawBlock};
    case L::Clock:
        return {kindcode::ClockText};
    }
    return {};
}

} // namespace

TEST(RecordMap, IsTheDialersMemoryMap) {
    // Must stop the test on a mismatch, since the loop indexes both tables with one counter.
    ASSERT_EQ(recordmap::Groups.size(), std::size(DialerMap));
    MemoryFields empty;
    ImageTable image;
    ImageBuilder{march3rd2024}.fill(empty, image);

    for (std::size_t i = 0; i < std::size(DialerMap); ++i) {
        const MapRow& row = DialerMap[i];
        const RecordGroup& group = recordmap::Groups[i];
        SCOPED_TRACE("record " + std::to_string(row.first));
        EXPECT_EQ(group.family, row.family);
        EXPECT_EQ(group.prefix, row.prefix);
        EXPECT_EQ(group.number, row.number);
        EXPECT_EQ(group.first, row.first);
        EXPECT_EQ(group.records, row.records);
        EXPECT_EQ(group.layout, row.layout);
        EXPECT_EQ(group.countPosition, row.countPosition);
        // Compares addresses, so the lookup has to return the table's own entry, not an equal
        // copy.
        EXPECT_EQ(&recordGroup(row.family, row.number), &group);

        std::vector<int> kinds;
        for (int entry = 1; entry <= group.records; ++entry) {
            EXPECT_EQ(group.blockAddress(entry), documentedAddress(group.record(entry)));
            kinds.push_back(image.at(group.record(entry)).kind);
        }
        EXPECT_EQ(kinds, emptyKinds(row));
    }
    for (int record = ImageTable::First; record <= ImageTable::Last; ++record) {
        EXPECT_EQ(BlockAddressTable::at(record), documentedAddress(record)) << record;
    }
}
