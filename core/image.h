#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The dialer's configuration memory as the programmer writes it: 239 records,
// each bound to one 16-byte block.

using BlockAddress = std::uint16_t;

// A length-prefixed text of at most 20 single-byte characters. Storing a text
// writes only the positions it fills; positions behind it keep what an earlier
// text left there.
struct ShortText {
    static constexpr int Capacity = 20;

    std::uint8_t length = 0;
    std::array<std::uint8_t, Capacity> chars{};

    void assign(std::string_view text);
    std::string str() const; // the first `length` characters
    // Position 1 to 20, as the dialer's block layout counts them.
    std::uint8_t& at(int position) { return chars[position - 1]; }
    std::uint8_t at(int position) const { return chars[position - 1]; }
};

// Record kinds. A kind of 1 or more is a CountedText: the character count of
// the text the record carries.
enum class RecordKind { CountedText, EmptyText, ClockText, RawBlock, EmptyMessage };

namespace kindcode {
inline constexpr std::int32_t EmptyText = 0;
inline constexpr std::int32_t ClockText = -2;
inline constexpr std::int32_t RawBlock = -5;
inline constexpr std::int32_t EmptyMessage = -6;
} // namespace kindcode

// The kind a code stands for. Only the codes above occur: the builder writes
// every kind.
RecordKind recordKind(std::int32_t code);

struct ImageRecord {
    std::uint8_t addrHi = 0;
    std::uint8_t addrLo = 0;
    std::int32_t kind = 0;
    ShortText data;
    std::uint8_t value = 0;

    BlockAddress address() const { return static_cast<BlockAddress>(addrHi << 8 | addrLo); }
    void setAddress(BlockAddress address);
};

// Entry n is the block address of record n.
class BlockAddressTable {
public:
    static BlockAddress at(int record); // "Range check error" outside 1 to 239
};

// The one image of a run, all zero at start and never cleared.
class ImageTable {
public:
    static constexpr int First = 1;
    static constexpr int Last = 239;
    static constexpr int End = 240; // one past the last record: the transfer is through

    ImageRecord& at(int record); // "Range check error" outside 1 to 239
    const ImageRecord& at(int record) const;

private:
    std::array<ImageRecord, Last> records_{};
};

inline constexpr std::string_view RangeCheckError = "Range check error";
