#include "storedtext.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16Mark = "\xFF\xFE";

bool isHighSurrogate(std::uint16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLowSurrogate(std::uint16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

void appendUtf16(std::string& out, std::string_view text) {
    for (const char c : text) {
        out += c;
        out += '\0';
    }
}

} // namespace

StoredText::StoredText(std::string bytes) {
    if (!bytes.starts_with(Utf16Mark)) {
        if (bytes.starts_with(Utf8Mark)) {
            form_ = Form::Utf8Marked;
            start_ = Utf8Mark.size();
        }
        text_ = std::move(bytes);
        return;
    }
    form_ = Form::Utf16LE;
    const auto unitAt = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    text_.reserve(bytes.size() / 2);
    std::size_t at = Utf16Mark.size();
    while (at < bytes.size()) {
        std::size_t size = std::min<std::size_t>(2, bytes.size() - at);
        if (size == 2) {
            const std::uint16_t unit = unitAt(at);
            if (unit < 0x100) {
                text_ += static_cast<char>(unit);
                at += 2;
                continue;
            }
            if (isHighSurrogate(unit) && at + 4 <= bytes.size() && isLowSurrogate(unitAt(at + 2))) {
                size = 4;
            }
        }
        unmapped_.push_back({text_.size(), bytes.substr(at, size)});
        text_ += '?';
        at += size;
    }
}

void StoredText::appendStored(std::string& out, std::size_t from, std::size_t to) const {
    if (form_ != Form::Utf16LE) {
        out.append(text_, from, to - from);
        return;
    }
    auto unmapped = std::ranges::lower_bound(unmapped_, from, {}, &Unmapped::at);
    for (; unmapped != unmapped_.end() && unmapped->at < to; ++unmapped) {
        appendUtf16(out, std::string_view(text_).substr(from, unmapped->at - from));
        out += unmapped->bytes;
        from = unmapped->at + 1;
    }
    appendUtf16(out, std::string_view(text_).substr(from, to - from));
}

void StoredText::appendStored(std::string& out, std::string_view text) const {
    if (form_ == Form::Utf16LE) {
        // After a last odd byte the text would stand one byte off: the byte
        // becomes a whole character first.
        if (out.size() % 2 != 0) {
            out += '\0';
        }
        appendUtf16(out, text);
    } else {
        out += text;
    }
}

std::string_view StoredText::mark() const {
    return form_ == Form::Utf16LE ? Utf16Mark : std::string_view{};
}
