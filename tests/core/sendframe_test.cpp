/*
 * Checks how an image record becomes an 18-byte frame: two address bytes, high byte first, then 16
 * bytes of data. Expected frames are put together by hand with concat and compared as lists of
 * ints. The first test uses a new frame for each case, while the next two load records one after
 * another into one buffer, because some kinds write only part of it and the rest stays from the
 * frame before. The order of loads therefore decides the bytes.
 */
#include "fixtures.h"

#include "core/sendframe.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<int>;

Bytes frameBytes(const SendFrame& frame) {
    return Bytes(frame.bytes().begin(), frame.bytes().end());
}

ImageRecord recordOf(BlockAddress address, std::int32_t kind, const std::string& data) {
    ImageRecord r;
    r.setAddress(address);
    r.kind = kind;
    r.data.assign(data);
    return r;
}

// The tail's chars are widened to int, so it should hold ASCII only: where char is signed, a byte
// above 127 would turn negative and match no frame byte.
Bytes concat(Bytes head, const std::string& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

TEST(SendFrame, PayloadAndEchoLengthByKind) {
    struct Case {
        const char* what;
        ImageRecord record;
        Bytes expected;
        int echoLength;
    };
    ImageRecord fourDigits = recordOf(0x0440, 4, "1234");
    // Data positions count from 1, so the digits fill 1 to 4. The old text at 5 to 15 goes out as
    // "fghijklmnop" ('a' + 5 is 'f'), but the returned length covers just the kind byte and four
    // digits: 5.
    for (int position = 5; position <= 20; ++position) {
        fourDigits.data.at(position) = static_cast<std::uint8_t>('a' + position); // earlier text
    }
    ImageRecord emptyWithOldBytes = recordOf(0x0BB0, kindcode::EmptyText, "");
    // An empty number must not send old bytes: the 'z' has to come out as zero, unlike the text
    // left behind a short number.
    emptyWithOldBytes.data.at(3) = 'z';
    const std::string forty = letters(40);

    const Case cases[] = {
        {"4-digit number", fourDigits, concat({0x04, 0x40, 4, '1', '2', '3', '4'}, "fghijklmnop"),
         5},
        {"empty number", emptyWithOldBytes, concat({0x0B, 0xB0, 0x0F}, std::string(15, '\0')), 16},
        {"one character", recordOf(0x0000, 1, "7"), concat({0, 0, 1, '7'}, std::string(14, '\0')),
         2},
        {"15 characters", recordOf(0x0010, 15, letters(15)), concat({0, 0x10, 15}, letters(15)),
         16},
        {"first chunk of 40", recordOf(0x0C00, 40, forty.substr(0, 15)),
         concat({0x0C, 0x00, 0x28}, forty.substr(0, 15)), 16},
        {"first chunk of 127", recordOf(0x0C80, 127, letters(15)),
         concat({0x0C, 0x80, 127}, letters(15)), 16},
        {"raw chunk", recordOf(0x0C10, kindcode::RawBlock, forty.substr(15, 16)),
         concat({0x0C, 0x10}, forty.substr(15, 16)), 16},
    };
    for (const Case& c : cases) {
        SendFrame frame;
        EXPECT_EQ(frame.load(c.record), c.echoLength) << c.what;
        EXPECT_EQ(frameBytes(frame), c.expected) << c.what;
    }
}

TEST(SendFrame, KindsThatLeaveBytesKeepTheFrameBefore) {
    SendFrame frame;
    const std::string raw = letters(16, 'a');
    frame.load(recordOf(0x0BD0, kindcode::RawBlock, raw));

    EXPECT_EQ(frame.load(recordOf(0x0C00, kindcode::EmptyMessage, "")), 16);
    // Only the address and one zero byte are written; the other 15 bytes are still those of the
    // raw frame.
    EXPECT_EQ(frameBytes(frame), concat({0x0C, 0x00, 0x00}, raw.substr(1)));

    frame.load(recordOf(0x0FF0, kindcode::RawBlock, raw));
    EXPECT_EQ(frame.load(recordOf(0x8000, kindcode::ClockText, "24/03/03,09:05")), 14);
    // The clock text has 14 characters and no kind byte before it, so the last two data bytes stay
    // from the raw frame.
    EXPECT_EQ(frameBytes(frame), concat({0x80, 0x00}, "24/03/03,09:05" + raw.substr(14)));
}

// The frames of a whole built image, in transfer order through one buffer.
TEST(SendFrame, FramesOfABuiltImage) {
    MemoryFields fields;
    fields.setText("editPOV1_1", "0905123456");
    fields.setText("memoSMSVYP2", letters(127, 'K'));
    fields.setText("SpinCASRELE1", "12");
    ImageTable table;
    ImageBuilder{march3rd2024}.fill(fields, table);

    const std::vector<FrameBytes> frames = framesOf(table);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(ImageTable::Last));
    auto frameOf = [&](int n) {
        const FrameBytes& frame = frames[static_cast<std::size_t>(n - 1)];
        return Bytes(frame.begin(), frame.end());
    };

    EXPECT_EQ(frameOf(1), concat({0, 0, 10}, "0905123456" + std::string(5, '\0')));
    EXPECT_EQ(frameOf(2), concat({0, 0x10, 0x0F}, std::string(15, '\0')));
    // The 1 is the count of numbers in the first ringing group, whose countPosition is 1: the
    // first data byte.
    EXPECT_EQ(frameOf(173), (Bytes{0x0B, 0xC0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Bytes settings = {0x0B, 0xD0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFC};
    EXPECT_EQ(frameOf(174), settings);
    // memoSMSV1 is empty: its first chunk repeats the settings frame's bytes 3 to 17.
    Bytes emptyFirstChunk = settings;
    emptyFirstChunk[0] = 0x0C;
    emptyFirstChunk[1] = 0x00;
    emptyFirstChunk[2] = 0x00;
    EXPECT_EQ(frameOf(175), emptyFirstChunk);
    const std::string message = letters(127, 'K');
    EXPECT_EQ(frameOf(231), concat({0x0F, 0x80, 127}, message.substr(0, 15)));
    // The first chunk holds 15 characters and each of the seven raw ones 16: 15 + 7 * 16 = 127.
    // The last chunk thus starts at 15 + 6 * 16 = 111.
    EXPECT_EQ(frameOf(238), concat({0x0F, 0xF0}, message.substr(111, 16)));
    EXPECT_EQ(frameOf(239), concat({0x80, 0x00}, "24/03/03,09:05" + message.substr(125, 2)));
}

// Only the low eight bits count: 0x1F0 gives "F0" and -1 gives "FF".
TEST(SendFrame, TwoHexDigitsOfAByte) {
    const std::pair<int, const char*> cases[] = {{0x00, "00"}, {0x0F, "0F"},  {0xAB, "AB"},
                                                 {0xFF, "FF"}, {0x1F0, "F0"}, {-1, "FF"}};
    for (const auto& [byte, digits] : cases) {
        EXPECT_EQ(twoHexDigits(byte), digits) << byte;
    }
}
