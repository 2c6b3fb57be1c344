/*
 * Checks the plain-text description of a dialer's configuration from two sides. The Describe
 * fixture sets fields, builds them into an image table and describes that. Memory instead lays
 * bytes straight into blocks and describes them through a read callback, which allows states the
 * builder would not produce. Tests compare either the full text or single lines picked out by
 * lineWith.
 */
#include "fixtures.h"

#include "core/describe.h"
#include "core/recordmap.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class Describe : public BuildFixture {
protected:
    // Builds the table anew on each call, so a test can change fields and describe again, or
    // describe the same fields in another code page.
    std::string describe(CodePage page = CodePage::Windows1252) {
        build();
        return describeImage(table, page);
    }
};

// A dialer's memory written block by block, as something other than this
// programmer might have left it.
class Memory {
public:
    // Copies the bytes to the start of the entry's block and leaves the rest as it was, zero in a
    // fresh Memory. The list must not be longer than the space left in bytes_.
    void set(const RecordGroup& group, int entry, std::initializer_list<std::uint8_t> bytes) {
        std::ranges::copy(bytes, bytes_.begin() + group.blockAddress(entry));
    }
    std::string describe() const {
        return describeMemory(
            [this](BlockAddress address) {
                // The block is made from a pointer into bytes_ and its fixed extent, so the
                // address must leave a whole block before the end of the vector.
                return MemoryBlock(bytes_.data() + address, MemoryBlock::extent);
            },
            CodePage::Windows1252);
    }

private:
    // Starts as 65536 zero bytes, so a block that no test has set reads as zeros.
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(0x10000);
};

// Gives the first line with this start, or an empty text if there is none. Inputs and outputs
// repeat the same line starts, so callers cut the text at "Input 2" or "Output 2" first to reach
// the second one.
std::string lineWith(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(start)) {
            return line;
        }
    }
    return "";
}

} // namespace

TEST_F(Describe, ConfigurationWithTextsOnBothInputs) {
    fields.setText("editTCV1_1", "+421905111222");
    fields.setText("editTCV1_2", "0905333444");
    fields.setText("memoSMSV1", "Alarm in the cellar");
    fields.setText("memoSMSNV1", "Cellar\r\nback to rest");
    // Raw texts bypass the chain rule, which would not let position 3 stand while position 2 is
    // empty. The description must keep the real positions, 1 and 3, instead of renumbering them.
    fields.setRaw("editTCV2_1", "+421911000111");
    fields.setRaw("editTCV2_3", "0911222333"); // behind a gap
    fields.setText("memoSMSV2", "Smoke \"kitchen\"");
    fields.setRaw("editPZS2_2", "112");
    fields.setFlag("rbVST1_2", true);
    fields.setText("editTCZSSMS_1", "+421944555666");
    // Choices are set by position, not by value: position 8 of the interval list reads as 14 days,
    // while position 9 of the hour list is 09:00.
    fields.setChoicePosition("comboTCZSSMS_IZ", 8);
    fields.setChoicePosition("comboTCZSSMS_CZ", 9);
    fields.setText("editPOV1_1", "+421905111222");
    // Raw again, as positions 2 to 63 stay empty.
    fields.setRaw("editPOV1_64", "0905999888");
    fields.setText("MemoDTMFZAP1", "12\r\n34");
    fields.setText("MemoDTMFVYP2", "99");
    fields.setText("memoSMSZAP1", "ON1");
    fields.setText("memoSMSVYP2", "OFF2");
    fields.setText("SpinCASRELE1", "5");
    fields.setText("SpinCASRELE2", "255");

    // Line ends inside a text appear as \r\n escapes, keeping each entry on its line, while inner
    // quotes stay unescaped. The time in the last line comes from the fixture's fixed clock.
    EXPECT_EQ(describe(), R"(Input 1, normally closed
  SMS to: 1: +421905111222, 2: 0905333444
  SMS on activation: "Alarm in the cellar"
  SMS on deactivation: "Cellar\r\nback to rest"
  Calls with sound message to: none
Input 2, normally open
  SMS to: 1: +421911000111, 3: 0911222333
  SMS on activation: "Smoke "kitchen""
  SMS on deactivation: none
  Calls with sound message to: 2: 112
Status SMS: every 14 days at 09:00
  to: 1: +421944555666
Output 1
  Switched by ringing from: 1: +421905111222, 64: 0905999888
  DTMF codes: on "12\r\n34", off none
  SMS commands: on "ON1", off none
  Relay time: 5 s
Output 2
  Switched by ringing from: none
  DTMF codes: on none, off "99"
  SMS commands: on none, off "OFF2"
  Relay time: 255 s
Clock: set when sent, e.g. 2024-03-03 09:05
)");
}

TEST_F(Describe, StatusSmsAndRelayTimes) {
    struct Case {
        int interval;
        int hour;
        const char* relayTime;
        const char* status;
        const char* relay;
    };
    // Covers both ends of the choices used here: interval position 0 turns the status SMS off and
    // position 14 means 180 days, while hour positions 0 and 23 give 00:00 and 23:00. Relay time 0
    // is worded as permanent switching, not as 0 s.
    const Case cases[] = {
        {0, 17, "0", "Status SMS: not sent (interval 0)", "  Relay time: 0 (permanent switching)"},
        {1, 0, "1", "Status SMS: every day at 00:00", "  Relay time: 1 s"},
        {14, 23, "180", "Status SMS: every 180 days at 23:00", "  Relay time: 180 s"},
    };
    for (const Case& c : cases) {
        fields.setChoicePosition("comboTCZSSMS_IZ", c.interval);
        fields.setChoicePosition("comboTCZSSMS_CZ", c.hour);
        fields.setText("SpinCASRELE2", c.relayTime);
        const std::string text = describe();
        EXPECT_EQ(lineWith(text, "Status SMS:"), c.status);
        // Output 1 has a relay line as well, so the search starts at Output 2, whose time was set
        // above.
        EXPECT_EQ(lineWith(text.substr(text.find("Output 2")), "  Relay time:"), c.relay);
    }
}

TEST_F(Describe, TextsAsATerminalShowsThem) {
    // A text of 127 characters must stay whole on one line, even though lists of numbers wrap at
    // 80 columns.
    const std::string longest = letters(127);
    fields.setText("memoSMSV2", longest);
    // Bytes only a hand-edited file brings: letters of the code pages, a
    // byte neither assigns, a tab, a backslash.
    fields.setText("memoSMSZAP2", "Zapni\xE1\x9A\xE8\x81\t\\");
    const std::string text = describe();
    EXPECT_EQ(lineWith(text, "  SMS on activation: \"A"),
              "  SMS on activation: \"" + longest + "\"");
    EXPECT_EQ(lineWith(text.substr(text.find("Output 2")), "  SMS commands:"),
              "  SMS commands: on \"Zapniášè\\x81\\x09\\\", off none");
    // The same fields read in the other page: byte E8 changes from è to č, while E1 and 9A stay á
    // and š, and 81 stays escaped.
    const std::string central = describe(CodePage::Windows1250);
    EXPECT_EQ(lineWith(central.substr(central.find("Output 2")), "  SMS commands:"),
              "  SMS commands: on \"Zapniášč\\x81\\x09\\\", off none");
}

TEST_F(Describe, LongListsWrapAtEightyColumnsInOrder) {
    // Adding n to 10000 keeps every number at the same length, +421905110001 to +421905110064.
    for (int n = 1; n <= 64; ++n) {
        fields.setText(fieldName(prefix::RingingNumbers, 2, n),
                       "+4219051" + std::to_string(10000 + n));
    }
    std::string expected = "  Switched by ringing from:";
    for (int n = 1; n <= 64; ++n) {
        expected += ' ' + std::to_string(n) + ": +4219051" + std::to_string(10000 + n) + ",";
    }
    // Drops the comma after the last number.
    expected.pop_back();

    const std::string text = describe();
    const std::size_t start = text.find("  Switched", text.find("Output 2"));
    std::string list = text.substr(start, text.find("\n  DTMF", start) - start);
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    // Undoes the wrapping by removing a line end and five spaces, six characters in all. The one
    // space that separates two numbers must be left over, or the joined list would differ from the
    // expected line.
    for (std::size_t at; (at = list.find("\n     ")) != std::string::npos;) {
        list.erase(at, 6);
    }
    EXPECT_EQ(list, expected);
}

TEST(DescribeMemory, MemoryNotWritten) {
    // Zeroed memory must read as an unused configuration: empty entries, interval 0 and no clock,
    // without any remark about disagreeing counts.
    EXPECT_EQ(Memory().describe(), R"(Input 1, normally open
  SMS to: none
  SMS on activation: none
  SMS on deactivation: none
  Calls with sound message to: none
Input 2, normally open
  SMS to: none
  SMS on activation: none
  SMS on deactivation: none
  Calls with sound message to: none
Status SMS: not sent (interval 0)
  to: none
Output 1
  Switched by ringing from: none
  DTMF codes: on none, off none
  SMS commands: on none, off none
  Relay time: 0 (permanent switching)
Output 2
  Switched by ringing from: none
  DTMF codes: on none, off none
  SMS commands: on none, off none
  Relay time: 0 (permanent switching)
Clock: not set
)");
}

// The counts and the deactivation flags say what the dialer acts on; where
// they disagree with the entries, the description says so.
TEST(DescribeMemory, CountsAndFlagsThatDisagreeWithTheEntries) {
    Memory memory;
    // The first byte is the length of the text after it, so this is "123" in position 2, with
    // position 1 left empty.
    memory.set(recordGroup(RecordFamily::SmsNumbers, 1), 2, {3, '1', '2', '3'});
    memory.set(recordGroup(RecordFamily::RingingNumbers, 2), 1, {0x0F}); // empty
    memory.set(recordGroup(RecordFamily::DeactivationText, 1), 1, {2, 'O', 'K'});
    // The 3 is reported for the SMS numbers of input 1, which hold one entry, and the 1 for the
    // ringing numbers of output 2, which hold none.
    memory.set(recordGroup(RecordFamily::Counts), 1, {0, 1, 0, 0, 0, 0, 3});
    // Zeroed memory brings no remark for input 2, so the one non-zero byte here is what marks its
    // missing text as sent.
    memory.set(recordGroup(RecordFamily::Settings), 1,
               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE});
    const std::string text = memory.describe();
    EXPECT_EQ(lineWith(text, "  SMS to:"), "  SMS to: 2: 123 (counted as 3)");
    EXPECT_EQ(lineWith(text, "  SMS on deactivation:"),
              "  SMS on deactivation: \"OK\" (marked as not sent)");
    // Input 1 has a deactivation line too, and lineWith would stop at it.
    const std::string input2 = text.substr(text.find("Input 2"));
    EXPECT_EQ(lineWith(input2, "  SMS on deactivation:"),
              "  SMS on deactivation: none (marked as sent)");
    EXPECT_EQ(lineWith(text.substr(text.find("Output 2")), "  Switched by ringing from:"),
              "  Switched by ringing from: none (counted as 1)");
}

// The clock record's time in a form no reader can take for another date; a
// clock text this programmer would not write is shown as the dialer holds it.
TEST(DescribeMemory, ClockInAnUnambiguousForm) {
    struct Case {
        std::initializer_list<std::uint8_t> record;
        const char* line;
    };
    // The first record, 26/12/20,12:21, fits the expected pattern and is rewritten with a
    // four-digit year. The second has other separators and the third a line end in place of the
    // last digit, so both are quoted as they stand, with the line end escaped.
    const Case cases[] = {
        {{'2', '6', '/', '1', '2', '/', '2', '0', ',', '1', '2', ':', '2', '1'},
         "Clock: set when sent, e.g. 2026-12-20 12:21"},
        {{'2', '6', '-', '1', '2', '-', '2', '0', ' ', '1', '2', ':', '2', '1'},
         "Clock: set when sent, e.g. \"26-12-20 12:21\""},
        {{'2', '6', '/', '1', '2', '/', '2', '0', ',', '1', '2', ':', '2', '\n'},
         "Clock: set when sent, e.g. \"26/12/20,12:2\\n\""},
    };
    for (const Case& c : cases) {
        // A fresh memory for each case keeps bytes of the previous record out of it.
        Memory memory;
        memory.set(recordGroup(RecordFamily::Clock), 1, c.record);
        EXPECT_EQ(lineWith(memory.describe(), "Clock:"), c.line);
    }
}
