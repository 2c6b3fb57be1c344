/*
 * Checks the warnings about a configuration file whose contents do not survive being opened
 * unchanged. Each test keeps two sides: the fields after the chain rule has acted on them, and the
 * texts as the file held them. misreadings() receives both, the second through a callback, and the
 * tests compare the complete list of messages, so an extra or missing warning fails as well.
 */
#include "core/memoryfields.h"
#include "core/misreads.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Fields as Open leaves them, beside the texts the file holds for them.
class Misreads : public ::testing::Test {
protected:
    // Sets a field as Open does, keeping what the file held.
    void open(const std::string& name, const std::string& text) {
        // The file's text has to be kept separately, because setText may drop it or empty other
        // fields under the chain rule, and the loss shows only in comparison.
        stored[name] = text;
        opened.setText(name, text);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Finding& finding : misreadings(opened, [&](const Field& field) {
                 const auto it = stored.find(field.name);
                 // A field that the file does not mention counts as an empty text.
                 return it == stored.end() ? std::string() : it->second;
             })) {
            EXPECT_EQ(finding.kind, Finding::Kind::Misread);
            out.push_back(finding.text());
        }
        return out;
    }

    MemoryFields opened;
    std::map<std::string, std::string> stored;
};

TEST_F(Misreads, NoneInAFileOpenTakesAsItStands) {
    open("editTCV1_1", "+421900");
    open("editTCV1_2", "+421901");
    open("memoSMSZAP1", "on");
    // Only the opened side is set here, so this also covers a field that has a value but no text
    // from the file; it must not cause a warning.
    opened.setChoicePosition("comboTCZSSMS_CZ", 23);
    EXPECT_EQ(texts(), std::vector<std::string>{});
}

TEST_F(Misreads, NumbersBehindAGapAndTextsOfAnEmptyFirstNumberAreNamed) {
    open("editTCV1_1", "+421900");
    open("editTCV1_3", "+421903");
    // Number 4 directly follows number 3, yet its warning names number 2, the first gap, since
    // that is the one to fill.
    open("editTCV1_4", "+421904");
    open("memoSMSZAP2", "on");
    // Opening a number of this chain matters for the text above: in the previous test an SMS text
    // without any ringing number opened brings no warning. The text is opened first but reported
    // last, so the messages do not follow the order of opening.
    open("editPOV2_2", "0905");
    EXPECT_EQ(texts(),
              (std::vector<std::string>{
                  "Input 1, SMS number 3 (editTCV1_3): warning: '+421903' follows the empty "
                  "Input 1, SMS number 2, so Open drops it and the dialer will not get it; close "
                  "the gap.",
                  "Input 1, SMS number 4 (editTCV1_4): warning: '+421904' follows the empty "
                  "Input 1, SMS number 2, so Open drops it and the dialer will not get it; close "
                  "the gap.",
                  "Output 2, ringing position 2 (editPOV2_2): warning: '0905' follows the empty "
                  "Output 2, ringing position 1, so Open drops it and the dialer will not get it; "
                  "close the gap.",
                  "Output 2, SMS text on (memoSMSZAP2): warning: 'on' is emptied by Open while "
                  "Output 2, ringing position 1 is empty, so the dialer will not get it; fill "
                  "Output 2, ringing position 1 first.",
              }));
}

TEST_F(Misreads, AnHourOutsideTheListIsReadAsMidnight) {
    // open() sets texts only, so both sides of this choice field are set by hand. The list holds
    // 24 hours at positions 0 to 23, which makes 24 the first value outside it.
    stored["comboTCZSSMS_CZ"] = "24";
    opened.setChoicePosition("comboTCZSSMS_CZ", 24);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Status SMS, hour (comboTCZSSMS_CZ): warning: '24' is no hour of the "
                           "list, so the dialer takes 00:00; store a position from 0 to 23."});
}

TEST_F(Misreads, BytesAbove127AndTextsThatLookLikeUtf8) {
    const std::string highBytes =
        "holds %s above 127, which reach the dialer as bytes of the PC's code page; write it "
        "in ASCII to be sure every phone shows it as meant.";
    // Builds the expected warning from a copy of the template, putting "1 byte" or "2 bytes" in
    // place of %s.
    const auto high = [&](const std::string& place, const char* count) {
        std::string text = highBytes;
        return place + ": warning: " + text.replace(text.find("%s"), 2, count);
    };
    const std::string utf8 =
        "warning: the texts look like UTF-8, so each character above 127 reaches the dialer as "
        "two to four bytes; save the file in the PC's 8-bit code page.";

    // "Poplach č" in UTF-8, and a DTMF code with a Latin-1 byte.
    open("memoSMSV1", "Poplach \xC4\x8D");
    // The one accented letter counts as two bytes. The UTF-8 warning concerns the file as a whole,
    // so it comes once, without a field name.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           high("Input 1, SMS text on activation (memoSMSV1)", "2 bytes"), utf8}));
    // A lone E8 is not valid UTF-8. One such text is enough to withdraw the warning about the
    // whole file, although the first text, still open, has not changed.
    open("MemoDTMFZAP1", "12\xE8");
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           high("Input 1, SMS text on activation (memoSMSV1)", "2 bytes"),
                           high("Output 1, DTMF code on (MemoDTMFZAP1)", "1 byte")}));
}

} // namespace
