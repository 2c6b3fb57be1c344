/*
 * Holds the records of the configuration image: texts cut to a fixed capacity, kinds told apart by
 * their code, and block addresses. Both tables take record numbers that start at 1 and pass them
 * through one check before indexing arrays that start at 0, so a number out of range ends in an
 * AppError. The addresses are worked out at compile time from recordmap::Groups, so a change to
 * the map moves them too.
 */
#include "image.h"

#include "error.h"
#include "recordmap.h"

#include <algorithm>
#include <stdexcept>

void ShortText::assign(std::string_view text) {
    // A longer text is cut without notice: of 25 characters the first 20 are stored and length
    // becomes 20.
    const auto count = std::min<std::size_t>(text.size(), Capacity);
    std::copy_n(text.begin(), count, chars.begin());
    length = static_cast<std::uint8_t>(count);
}

std::string ShortText::str() const {
    return std::string(chars.begin(), chars.begin() + length);
}

RecordKind recordKind(std::int32_t code) {
    switch (code) {
    case kindcode::EmptyText:
        return RecordKind::EmptyText;
    case kindcode::ClockText:
        return RecordKind::ClockText;
    case kindcode::RawBlock:
        return RecordKind::RawBlock;
    case kindcode::EmptyMessage:
        return RecordKind::EmptyMessage;
    default:
        // A positive code is itself a character count; -1, for one, matches no case and throws.
        if (code >= 1) {
            return RecordKind::CountedText;
        }
        throw std::logic_error("no record kind has the code " + std::to_string(code));
    }
}

void ImageRecord::setAddress(BlockAddress address) {
    // The high byte comes first: 0x0B80 is stored as 0x0B and 0x80.
    addrHi = static_cast<std::uint8_t>(address >> 8);
    addrLo = static_cast<std::uint8_t>(address & 0xFF);
}

namespace {

void checkRecordNumber(int record) {
    if (record < ImageTable::First || record > ImageTable::Last) {
        throw AppError(std::string(RangeCheckError));
    }
}

} // namespace

BlockAddress BlockAddressTable::at(int record) {
    static constexpr auto addresses = [] {
        std::array<BlockAddress, ImageTable::Last> out{};
        for (const RecordGroup& group : recordmap::Groups) {
            for (int entry = 1; entry <= group.records; ++entry) {
                // Entry 2 of the group that starts at record 65 and block 0x0400 is record 66, so
                // index 65 gets 0x0410.
                out[group.record(entry) - ImageTable::First] = group.blockAddress(entry);
            }
        }
        return out;
    }();
    checkRecordNumber(record);
    return addresses[record - ImageTable::First];
}

ImageRecord& ImageTable::at(int record) {
    checkRecordNumber(record);
    return records_[record - First];
}

const ImageRecord& ImageTable::at(int record) const {
    checkRecordNumber(record);
    return records_[record - First];
}
