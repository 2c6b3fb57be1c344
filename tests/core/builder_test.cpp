/*
 * Checks how named fields become an image of 239 addressed records. The Builder tests set fields,
 * call build() and read the result through record() and settings(). Fields and table last for a
 * whole test, so a second build shows what is overwritten and what stays. A value that cannot be
 * converted or held throws AppError and leaves the image partly written, while refusals() collects
 * such values without stopping. The remaining tests cover addresses, table bounds, the clock text
 * and number conversions.
 */
#include "fixtures.h"

#include "core/error.h"
#include "core/fields.h"

#include <gtest/gtest.h>

namespace {

class Builder : public BuildFixture {
protected:
    // Returns the message that stopped the build, or empty text if it went through. The table
    // keeps what was written before the stop, which the failure tests then read.
    std::string buildError() {
        try {
            build();
        } catch (const AppError& error) {
            return error.what();
        }
        return "";
    }
    const ImageRecord& record(int n) const { return table.at(n); }
    // Positions in a record count from 1 and the vector from 0, so settings()[1] is position 2 of
    // record 174.
    std::vector<int> settings() const { return bytesOf(record(174).data, 1, 20); }
};

// Builds the expected content of record 174; the bytes without a parameter stay 0. The hour is
// given as its decimal digits read as hexadecimal, so 23 o'clock is 0x23.
std::vector<int> settingsBytes(int polarity, int interval, int hour, int relay1, int relay2,
                               int flags) {
    std::vector<int> bytes(20, 0);
    bytes[0] = polarity;
    bytes[1] = interval;
    bytes[2] = hour;
    bytes[3] = relay1;
    bytes[4] = relay2;
    bytes[15] = flags;
    return bytes;
}

} // namespace

// Addresses rise by 0x10 per record with two jumps. Record 128 is at 127 * 0x10 = 0x07F0 and
// record 129 at 0x0900; from there record 174 is 45 steps on, at 0x0BD0, and record 175 starts
// again at 0x0C00. Record 239 stands apart at 0x8000.
TEST(BlockAddresses, FollowTheMemoryMap) {
    const std::pair<int, BlockAddress> cases[] = {
        {1, 0x0000},   {64, 0x03F0},  {65, 0x0400},  {69, 0x0440},  {128, 0x07F0}, {129, 0x0900},
        {173, 0x0BC0}, {174, 0x0BD0}, {175, 0x0C00}, {201, 0x0DA0}, {238, 0x0FF0}, {239, 0x8000}};
    for (auto [record, address] : cases) {
        EXPECT_EQ(BlockAddressTable::at(record), address) << record;
    }
    // Every address is a multiple of 0x10 and stays out of the two ranges that the jumps pass
    // over.
    for (int record = 1; record <= 239; ++record) {
        const BlockAddress a = BlockAddressTable::at(record);
        EXPECT_EQ(a % 0x10, 0);
        EXPECT_FALSE(a >= 0x0800 && a <= 0x08F0) << record;
        EXPECT_FALSE(a >= 0x0BE0 && a <= 0x0BF0) << record;
    }
}

TEST(ImageTableAccess, OnlyRecordsOneTo239) {
    ImageTable table;
    // 0 and 240 lie just outside the range; the largest int would show index arithmetic that
    // overflows before the check.
    for (int outside : {0, 240, -1, 2147483647}) {
        // The inner catch compares the message and throws again, because EXPECT_THROW only passes
        // if the exception leaves the block.
        EXPECT_THROW(
            {
                try {
                    table.at(outside);
                } catch (const AppError& e) {
                    EXPECT_STREQ(e.what(), "Range check error");
                    throw;
                }
            },
            AppError);
        EXPECT_THROW(BlockAddressTable::at(outside), AppError);
    }
    // A new table is zeroed, so a kind of 0 later tells that a record was never written.
    const ImageRecord& untouched = table.at(239);
    EXPECT_EQ(untouched.address(), 0);
    EXPECT_EQ(untouched.kind, 0);
    EXPECT_EQ(untouched.data.length, 0);
}

TEST_F(Builder, AllFieldsEmpty) {
    build();
    for (int n = 1; n <= 172; ++n) {
        EXPECT_EQ(record(n).kind, kindcode::EmptyText) << n;
        EXPECT_EQ(record(n).data.length, 0) << n;
        EXPECT_EQ(record(n).address(), BlockAddressTable::at(n)) << n;
    }
    EXPECT_EQ(record(173).kind, kindcode::RawBlock);
    EXPECT_EQ(record(173).data.length, 20);
    EXPECT_EQ(bytesOf(record(173).data, 1, 20), std::vector<int>(20, 0));
    // The flags byte is 0xFC when both deactivation texts, memoSMSNV1 and memoSMSNV2, are empty;
    // each filled one sets one of the two low bits.
    EXPECT_EQ(settings(), settingsBytes(0, 0, 0, 0, 0, 0xFC));
    // Each of the eight messages takes eight records, 175 to 238 in all. Only the first of the
    // eight carries the message's kind; the others are raw blocks, here of length 0.
    for (int first = 175; first <= 231; first += 8) {
        EXPECT_EQ(record(first).kind, kindcode::EmptyMessage) << first;
        for (int chunk = 1; chunk < 8; ++chunk) {
            EXPECT_EQ(record(first + chunk).kind, kindcode::RawBlock);
            EXPECT_EQ(record(first + chunk).data.length, 0);
        }
    }
    EXPECT_EQ(record(239).address(), 0x8000);
    EXPECT_EQ(record(239).kind, kindcode::ClockText);
    EXPECT_EQ(record(239).data.str(), "24/03/03,09:05");
    for (int n = 1; n <= 239; ++n) {
        EXPECT_EQ(record(n).value, 0);
    }
}

TEST_F(Builder, FullConfigurationAtEveryLimit) {
    for (const Field& field : fieldCatalogue()) {
        if (field.kind == FieldKind::PhoneNumber || field.kind == FieldKind::DtmfCode) {
            // A plus sign and 13 digits make 14 characters, the most a number or code may have.
            // The digit comes from the field's position, so a text that lands in a neighbouring
            // record shows up.
            fields.setText(field.name, "+" + std::string(13, char('0' + field.position % 10)));
        }
    }
    const std::pair<std::string, int> messages[] = {
        {"memoSMSV1", 175},   {"memoSMSV2", 183},   {"memoSMSNV1", 191},  {"memoSMSNV2", 199},
        {"memoSMSZAP1", 207}, {"memoSMSZAP2", 215}, {"memoSMSVYP1", 223}, {"memoSMSVYP2", 231}};
    for (const auto& [name, first] : messages) {
        fields.setText(name, letters(127, static_cast<char>('A' + first % 7)));
    }
    fields.setText("SpinCASRELE1", "255");
    fields.setText("SpinCASRELE2", "255");
    fields.setChoicePosition("comboTCZSSMS_IZ", 14);
    fields.setChoicePosition("comboTCZSSMS_CZ", 23);
    fields.setFlag("rbVST1_2", true);
    fields.setFlag("rbVST2_2", true);

    build();

    EXPECT_EQ(record(69).kind, 14);
    EXPECT_EQ(record(69).data.str(), "+5555555555555");  // editPOV2_5
    EXPECT_EQ(record(172).data.str(), "+0000000000000"); // MemoDTMFVYP2
    // The first two counts are the 64 ringing numbers of each input, filled to the last place; the
    // lists counted by the 8s are full as well.
    EXPECT_EQ(bytesOf(record(173).data, 1, 20),
              (std::vector<int>{64, 64, 0, 0, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Everything is at its top: both inputs normally closed give 0x03, list position 14 gives 180
    // days or 0xB4, position 23 gives 0x23, and both deactivation texts being filled turns 0xFC
    // into 0xFF.
    EXPECT_EQ(settings(), settingsBytes(0x03, 0xB4, 0x23, 0xFF, 0xFF, 0xFF));
    for (const auto& [name, first] : messages) {
        const std::string text = fields.text(name);
        // The kind of a message's first record is the length of the whole message, not of the 15
        // characters stored there.
        EXPECT_EQ(record(first).kind, 127) << name;
        EXPECT_EQ(record(first).data.str(), text.substr(0, 15)) << name;
        for (int chunk = 2; chunk <= 8; ++chunk) {
            // The first record holds 15 characters and the later ones 16, so chunk 2 starts at
            // offset 15 and chunk 8 at 111, ending exactly at 127.
            EXPECT_EQ(record(first + chunk - 1).data.str(), text.substr(16 * (chunk - 1) - 1, 16))
                << name << " chunk " << chunk;
        }
    }
}

// Splits texts at 15 characters and then every 16: 40 characters become 15, 16 and 9. The lengths
// 15 and 16 stand on either side of the first split.
TEST_F(Builder, MessageChunksByLength) {
    struct Case {
        std::string text;
        std::vector<int> chunkLengths;
    };
    const std::string withBreak = "Alarm\r\non input 1"; // 17 characters, the break counts two
    const Case cases[] = {
        {letters(15), {15, 0, 0, 0, 0, 0, 0, 0}},
        {letters(16), {15, 1, 0, 0, 0, 0, 0, 0}},
        {letters(20), {15, 5, 0, 0, 0, 0, 0, 0}},
        {letters(40), {15, 16, 9, 0, 0, 0, 0, 0}},
        {letters(127), {15, 16, 16, 16, 16, 16, 16, 16}},
        {withBreak, {15, 2, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // All cases build into the same table, so the short texts after the one of 127 characters also
    // prove that the unused chunks get their length set back to 0.
    for (const Case& c : cases) {
        fields.setText("memoSMSNV2", c.text);
        build();
        const int first = 199;
        // An empty message has a code of its own as its kind instead of the length 0.
        EXPECT_EQ(record(first).kind,
                  c.text.empty() ? kindcode::EmptyMessage : static_cast<int>(c.text.size()));
        std::string joined;
        for (int chunk = 1; chunk <= 8; ++chunk) {
            const ImageRecord& r = record(first + chunk - 1);
            EXPECT_EQ(r.data.length, c.chunkLengths[chunk - 1]) << c.text.size() << "/" << chunk;
            if (chunk > 1) {
                EXPECT_EQ(r.kind, kindcode::RawBlock);
            }
            joined += r.data.str();
        }
        EXPECT_EQ(joined, c.text);
    }
    EXPECT_EQ(record(199 + 1).data.str(), "");
    fields.setText("memoSMSNV2", withBreak);
    build();
    // The split counts characters and takes no notice of words: 5 letters, the break's 2
    // characters and "on input" make 15, which leaves " 1" for the next record.
    EXPECT_EQ(record(199).data.str(), "Alarm\r\non input");
    EXPECT_EQ(record(200).data.str(), " 1");
}

TEST_F(Builder, SettingsRecord) {
    struct Case {
        // A position in the list, not a number of days: 8 stands for 14 days, 13 for 120 and 14
        // for 180.
        int interval;
        int hour;
        const char* relay1;
        const char* relay2;
        // Normally closed on input 1 sets bit 0 of the first byte and on input 2 bit 1, so both
        // together give 3.
        bool nc1, nc2;
        // Any text, even one letter, sets the flag: the first one gives 0xFD, the second 0xFE and
        // both 0xFF.
        const char* deactivation1;
        const char* deactivation2;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {14, 23, "0", "255", false, false, "", "", settingsBytes(0, 180, 0x23, 0, 255, 0xFC)},
        {0, 9, "255", "0", true, false, "x", "", settingsBytes(1, 0, 0x09, 255, 0, 0xFD)},
        {8, 17, "5", "10", false, true, "", "y", settingsBytes(2, 14, 0x17, 5, 10, 0xFE)},
        {13, 0, "007", "+1", true, true, "x", "y", settingsBytes(3, 120, 0x00, 7, 1, 0xFF)},
    };
    for (const Case& c : cases) {
        fields.setChoicePosition("comboTCZSSMS_IZ", c.interval);
        fields.setChoicePosition("comboTCZSSMS_CZ", c.hour);
        fields.setText("SpinCASRELE1", c.relay1);
        fields.setText("SpinCASRELE2", c.relay2);
        fields.setFlag("rbVST1_1", !c.nc1);
        fields.setFlag("rbVST1_2", c.nc1);
        fields.setFlag("rbVST2_1", !c.nc2);
        fields.setFlag("rbVST2_2", c.nc2);
        fields.setText("memoSMSNV1", c.deactivation1);
        fields.setText("memoSMSNV2", c.deactivation2);
        build();
        EXPECT_EQ(settings(), c.expected) << "interval " << c.interval << " hour " << c.hour;
        EXPECT_EQ(record(174).kind, kindcode::RawBlock);
    }
}

// Only the second flag of a pair is looked at for the polarity bit, so clearing the first one as
// well still gives 0.
TEST_F(Builder, APairWithNeitherFlagCountsAsNormallyOpen) {
    fields.setFlag("rbVST1_1", false);
    fields.setFlag("rbVST2_1", false);
    build();
    EXPECT_EQ(settings()[0], 0);
}

// The hours end at position 23. One past it gives the byte 0 and no error, unlike an interval
// without an item, which stops the build.
TEST_F(Builder, HourWithNoItemReadsAsZero) {
    fields.setChoicePosition("comboTCZSSMS_CZ", 24);
    build();
    EXPECT_EQ(settings()[2], 0);
}

TEST_F(Builder, CountsTakeEveryFilledNumberWhereverItStands) {
    for (int n : {1, 3, 5}) {
        fields.setRaw(fieldName(prefix::StatusNumbers, 0, n), "1");
        fields.setRaw(fieldName(prefix::SoundNumbers, 2, n), "22");
        // Places 10, 30 and 50 are filled, so a count that stopped at the first empty place would
        // give 0.
        fields.setRaw(fieldName(prefix::RingingNumbers, 1, n * 10), "333");
    }
    fields.setRaw("editTCV1_1", "+421123456789");
    build();
    // The first byte is 3, the number of filled places and not the highest one, 50. The single
    // editTCV1_1 gives the 1 at index 6.
    EXPECT_EQ(bytesOf(record(173).data, 1, 10), (std::vector<int>{3, 0, 0, 0, 0, 3, 1, 0, 3, 0}));
    EXPECT_EQ(record(145).kind, 13);
    EXPECT_EQ(record(145).data.str(), "+421123456789");
    // Numbers are not moved together: an empty place between filled ones keeps its own record,
    // marked as empty.
    EXPECT_EQ(record(138).kind, kindcode::EmptyText); // editPZS2_2, in the gap
    EXPECT_EQ(record(139).kind, 2);                   // editPZS2_3
    EXPECT_EQ(record(30).data.str(), "333");          // editPOV1_30
}

TEST_F(Builder, DtmfCodeWithALineBreakKeepsBothCharacters) {
    fields.setText("MemoDTMFZAP1", "12\r\n34");
    build();
    // Two digits, the carriage return, the line feed and two digits make 6.
    EXPECT_EQ(record(169).kind, 6);
    EXPECT_EQ(record(169).data.str(), "12\r\n34");
}

// A shorter text overwrites only as many characters as it has. The length of 1 hides the old
// "23456" from str(), but the bytes stay in the record, so comparing raw bytes after repeated
// builds depends on the earlier texts.
TEST_F(Builder, TextsBehindANewShorterTextKeepTheirOldPositions) {
    fields.setText("editPOV1_1", "123456");
    build();
    fields.setText("editPOV1_1", "9");
    build();
    EXPECT_EQ(record(1).kind, 1);
    EXPECT_EQ(record(1).data.str(), "9");
    EXPECT_EQ(bytesOf(record(1).data, 1, 6), (std::vector<int>{'9', '2', '3', '4', '5', '6'}));
}

// The year is cut to its last two digits, so 2009 gives "09" and 2100 gives "00".
TEST(ClockText, TwoDigitsEachWithFixedSeparators) {
    EXPECT_EQ(clockText({2024, 3, 3, 9, 5}), "24/03/03,09:05");
    EXPECT_EQ(clockText({2009, 12, 31, 23, 59}), "09/12/31,23:59");
    EXPECT_EQ(clockText({2100, 1, 1, 0, 0}), "00/01/01,00:00");
}

TEST(Conversions, DecimalTextOnly) {
    EXPECT_EQ(decimalToInt("255"), 255);
    EXPECT_EQ(decimalToInt("-1"), -1);
    EXPECT_EQ(decimalToInt("+7"), 7);
    EXPECT_EQ(decimalToInt("2147483647"), 2147483647);
    // Spaces, prefixes, fractions and a sign without digits are refused, and so is 2147483648, one
    // more than an int holds, rather than wrapping round.
    for (const char* bad : {"", " 1", "1 ", "x", "$10", "0x10", "2147483648", "+", "1.5"}) {
        try {
            decimalToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const AppError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

// A bad text gives 0 here instead of an exception, so the caller cannot tell it from a real zero.
// The dollar sign counts only as a prefix with digits after it.
TEST(Conversions, HexadecimalTextGivesZeroWhenNotANumber) {
    EXPECT_EQ(hexToInt("23"), 0x23);
    EXPECT_EQ(hexToInt("09"), 0x09);
    EXPECT_EQ(hexToInt("$1F"), 0x1F);
    EXPECT_EQ(hexToInt("ff"), 0xFF);
    for (const char* bad : {"", "g1", "1 ", "$", "0x", "1$"}) {
        EXPECT_EQ(hexToInt(bad), 0) << bad;
    }
}

// A build that stops leaves records 1 to 173 new, record 174 written up to
// the failing position, and the rest as the previous build left them.
TEST_F(Builder, FailureOnAnEmptyRelayTimeLeavesAPartlyWrittenImage) {
    fields.setText("editPOV1_1", "111");
    fields.setText("memoSMSV1", "old text");
    fields.setText("SpinCASRELE1", "30");
    fields.setText("SpinCASRELE2", "40");
    // A builder with another time makes the first image, so record 239 would change if the failing
    // build got that far.
    ImageBuilder earlier{[] { return LocalTime{2023, 1, 2, 3, 4}; }};
    earlier.fill(fields, table);
    const ImageTable before = table;

    fields.setText("editPOV1_1", "222");
    fields.setText("memoSMSV1", "new text");
    fields.setChoicePosition("comboTCZSSMS_IZ", 1);
    // Relay time 1 is converted after the interval byte is written and before its own byte is,
    // which is where the build breaks off.
    fields.setText("SpinCASRELE1", "");

    EXPECT_EQ(buildError(), "'' is not a valid integer value");
    EXPECT_EQ(record(1).data.str(), "222");
    EXPECT_EQ(settings()[1], 1);  // position 2, before the failure: new
    EXPECT_EQ(settings()[3], 30); // position 4, where it failed: old
    EXPECT_EQ(settings()[4], 40);
    for (int n = 175; n <= 239; ++n) {
        EXPECT_EQ(record(n).kind, before.at(n).kind) << n;
        EXPECT_EQ(record(n).data.str(), before.at(n).data.str()) << n;
    }
    EXPECT_EQ(record(175).data.str(), "old text");
    EXPECT_EQ(record(239).data.str(), "23/01/02,03:04");
}

// No list item at position -1 means an empty text, and that is not a number.
TEST_F(Builder, IntervalWithNoItemStopsTheBuild) {
    fields.setChoicePosition("comboTCZSSMS_IZ", -1);
    EXPECT_EQ(buildError(), "'' is not a valid integer value");
}

// Values only a hand-edited file can bring would reach the dialer as counts
// it misreads or truncated numbers; the build refuses them.
TEST_F(Builder, RefusesValuesTheDialerCannotHold) {
    struct Case {
        const char* field;
        std::string value;
        const char* message;
    };
    const Case cases[] = {
        {"editPOV2_1", "123456789012345",
         "Field editPOV2_1 holds 15 characters, more than the 14 the dialer can take"},
        {"MemoDTMFVYP2", letters(20),
         "Field MemoDTMFVYP2 holds 20 characters, more than the 14 the dialer can take"},
        {"memoSMSZAP1", letters(128),
         "Field memoSMSZAP1 holds 128 characters, more than the 127 the dialer can take"},
        {"SpinCASRELE2", "300", "Field SpinCASRELE2 holds 300, outside the range 0 to 255 seconds"},
        {"SpinCASRELE1", "-1", "Field SpinCASRELE1 holds -1, outside the range 0 to 255 seconds"},
    };
    for (const Case& c : cases) {
        // Fields, image and builder are new for each case, so the value under test is the only one
        // that can stop the fill.
        RawFields raw;
        raw.setRaw(c.field, c.value);
        ImageTable image;
        ImageBuilder refusing{march3rd2024};
        try {
            refusing.fill(raw, image);
            ADD_FAILURE() << c.field;
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Record 239 is written last, so its kind still being 0 shows that the fill stopped and
        // did not just report the value.
        EXPECT_EQ(image.at(239).kind, 0) << "the build went on past " << c.field;
    }
}

// The steps run in their own order, not in record order: the numbers of the
// inputs (records 129 to 160) come before the ringing numbers (1 to 128), and
// those before the status numbers and the codes (161 on).
TEST_F(Builder, StopsAtTheRecordOfItsStepWithTheEarlierStepsWritten) {
    const char* numbers[] = {"editPZS1_1", "editTCV2_1", "editPOV1_1", "editTCZSSMS_1",
                             "MemoDTMFZAP1"};
    for (const char* name : numbers) {
        fields.setText(name, "111");
    }
    // The first build puts 111 everywhere, so that after the failing one 222 marks a record that
    // was reached and 111 one that was not.
    build();
    for (const char* name : numbers) {
        fields.setText(name, "222");
    }
    // This is record 128, the last of the ringing numbers. The records from 129 to 160 and record
    // 1 are new by then, while 161 and 169 still wait for their steps.
    fields.setRaw("editPOV2_64", letters(15));

    EXPECT_EQ(buildError(),
              "Field editPOV2_64 holds 15 characters, more than the 14 the dialer can take");
    EXPECT_EQ(record(129).data.str(), "222");
    EXPECT_EQ(record(153).data.str(), "222");
    EXPECT_EQ(record(1).data.str(), "222");
    EXPECT_EQ(record(161).data.str(), "111");
    EXPECT_EQ(record(169).data.str(), "111");
}

// A check notes every value the build refuses, in the order the build meets
// them; the first is the one fill stops with, as the window shows it.
TEST_F(Builder, RefusalsAreEveryValueFillWouldRefuseInItsOrder) {
    EXPECT_TRUE(builder.refusals(fields).empty());

    // The values are set in the exact reverse of the expected order, so a result in order of
    // setting would fail.
    fields.setRaw("memoSMSZAP1", letters(128));
    fields.setRaw("SpinCASRELE2", "300");
    fields.setRaw("SpinCASRELE1", "1x");
    // One past the last position, 14, so there is no item and the text to convert is empty.
    fields.setChoicePosition("comboTCZSSMS_IZ", 15);
    fields.setRaw("MemoDTMFZAP2", letters(15));
    fields.setRaw("editPOV2_64", letters(15));
    fields.setRaw("editTCV1_1", letters(16));
    const std::vector<Finding> refused = builder.refusals(fields);
    std::vector<std::string> names;
    for (const Finding& finding : refused) {
        EXPECT_EQ(finding.kind, Finding::Kind::Refused);
        names.push_back(finding.field->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"editTCV1_1", "editPOV2_64", "MemoDTMFZAP2",
                                               "comboTCZSSMS_IZ", "SpinCASRELE1", "SpinCASRELE2",
                                               "memoSMSZAP1"}));
    // The message alone equals what the build throws; text() puts the field's label and name
    // before it and the advice after it.
    EXPECT_EQ(refused[0].message, buildError());
    EXPECT_EQ(refused[3].text(), "Status SMS, interval in days (comboTCZSSMS_IZ): '' is not a "
                                 "valid integer value; store a position from 0 to 14 of the "
                                 "list, for 0 to 180 days.");
    EXPECT_EQ(refused[4].text(), "Output 1, relay time in seconds (SpinCASRELE1): '1x' is not a "
                                 "valid integer value; give 0 to 255 seconds.");
    EXPECT_EQ(refused[5].text(),
              "Output 2, relay time in seconds (SpinCASRELE2): Field SpinCASRELE2 holds 300, "
              "outside the range 0 to 255 seconds; give 0 to 255 seconds.");
    EXPECT_EQ(refused[6].text(),
              "Output 1, SMS text on (memoSMSZAP1): Field memoSMSZAP1 holds 128 characters, more "
              "than the 127 the dialer can take; shorten it to 127 characters.");

    // Each refusal in its turn is the one fill stops with.
    for (const char* name : {"editTCV1_1", "editPOV2_64", "MemoDTMFZAP2"}) {
        fields.setRaw(name, "1");
    }
    fields.setChoicePosition("comboTCZSSMS_IZ", 0);
    EXPECT_EQ(builder.refusals(fields)[0].message, buildError());
    EXPECT_EQ(buildError(), "'1x' is not a valid integer value");
}

// One image for several dialers, each with the time it is sent at: stamping
// the clock gives what a whole build at that time gives, and nothing else
// changes.
TEST_F(Builder, StampedClockIsABuildAtThatTime) {
    fields.setText("memoSMSV1", letters(40));
    build();
    const LocalTime later{2031, 12, 31, 23, 59};
    ImageTable rebuilt;
    ImageBuilder([later] { return later; }).fill(fields, rebuilt);
    // The copy has to be taken before stampClock, which changes the table in place.
    const ImageTable before = table;
    stampClock(table, [later] { return later; });
    EXPECT_EQ(record(239).data.str(), "31/12/31,23:59");
    EXPECT_EQ(record(239).kind, kindcode::ClockText);
    for (int n = ImageTable::First; n <= ImageTable::Last; ++n) {
        SCOPED_TRACE(n);
        // Only the last record is compared with the whole build at the later time; the others must
        // equal the image before the stamp.
        const ImageRecord& expected = n == ImageTable::Last ? rebuilt.at(n) : before.at(n);
        EXPECT_EQ(record(n).kind, expected.kind);
        EXPECT_EQ(record(n).data.str(), expected.data.str());
        // The raw characters match too, although one table is new and the other was written
        // before: clock texts are always 14 characters, so a new one covers the old one fully.
        EXPECT_EQ(record(n).data.chars, expected.data.chars);
    }
}
