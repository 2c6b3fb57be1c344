#pragma once

#include "image.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The 18-byte frame that carries one record to the dialer: the block address
// high byte first, then 16 payload bytes. One buffer serves every frame of a
// run: the payload bytes a kind does not rewrite keep what the frame before
// left there, as the dialer has always been sent.
class SendFrame {
public:
    static constexpr int Size = 18;
    static constexpr int PayloadOffset = 2;
    // The count byte of an empty phone number or DTMF code; zeros follow it.
    static constexpr std::uint8_t EmptyTextCount = 0x0F;

    // Assembles the frame of a record and gives N, the number of payload bytes
    // (from byte 2 on) that the dialer's echo must repeat.
    int load(const ImageRecord& record);

    const std::array<std::uint8_t, Size>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, Size> bytes_{};
};

using FrameBytes = std::array<std::uint8_t, SendFrame::Size>;

// The 239 frames as Send writes them: in record order, assembled in one
// buffer, so bytes a kind does not rewrite repeat the frame before.
std::vector<FrameBytes> framesOf(const ImageTable& table);

// A byte as two uppercase hexadecimal digits ("0F").
std::string twoHexDigits(int byte);
// 36 upper-case hexadecimal digits.
std::string hexText(const FrameBytes& frame);
