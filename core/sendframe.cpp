/*
 * Turns image records into the byte frames sent to the dialer, and frames into hexadecimal text.
 * framesOf loads a table's records in number order into one SendFrame, copying the buffer after
 * each load.
 */
#include "sendframe.h"

#include <algorithm>
#include <cstdio>

int SendFrame::load(const ImageRecord& record) {
    bytes_[0] = record.addrHi;
    bytes_[1] = record.addrLo;
    auto payload = bytes_.begin() + PayloadOffset;
    const auto& data = record.data.chars;

    switch (recordKind(record.kind)) {
    case RecordKind::CountedText:
        payload[0] = static_cast<std::uint8_t>(record.kind & 0xFF);
        std::copy_n(data.begin(), 15, payload + 1);
        // Counts the count byte and the text: a kind of 10 gives 11, and above 15 the result stays
        // at the 16 payload bytes.
        return record.kind <= 15 ? record.kind + 1 : 16;
    case RecordKind::EmptyText:
        payload[0] = EmptyTextCount;
        std::fill_n(payload + 1, 15, 0);
        return 16;
    case RecordKind::ClockText:
        std::copy_n(data.begin(), 14, payload);
        return 14;
    case RecordKind::RawBlock:
        std::copy_n(data.begin(), 16, payload);
        return 16;
    case RecordKind::EmptyMessage:
        // Payload bytes 1 to 15 keep the previous load's values, yet the 16 returned includes
        // them.
        payload[0] = 0x00;
        return 16;
    }
    return 16;
}

std::vector<FrameBytes> framesOf(const ImageTable& table) {
    std::vector<FrameBytes> frames;
    SendFrame frame;
    for (int n = ImageTable::First; n <= ImageTable::Last; ++n) {
        frame.load(table.at(n));
        frames.push_back(frame.bytes());
    }
    return frames;
}

std::string twoHexDigits(int byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
    return text;
}

std::string hexText(const FrameBytes& frame) {
    std::string text;
    for (const std::uint8_t byte : frame) {
        text += twoHexDigits(byte);
    }
    return text;
}
