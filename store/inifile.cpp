#include "inifile.h"

#include "core/fields.h"
#include "trimmed.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::size_t npos = std::string::npos;

// Blanks around names and values: spaces and tabs.
constexpr std::string_view Blanks = " \t";

// The name of a section header line, or nothing for any other line.
std::optional<std::string_view> headerName(std::string_view content) {
    content = trimmed(content, Blanks);
    const auto close = content.find(']');
    if (!content.starts_with('[') || close == npos) {
        return std::nullopt;
    }
    return trimmed(content.substr(1, close - 1), Blanks);
}

// The key and the raw value of an entry line, or nothing.
std::optional<std::pair<std::string_view, std::string_view>> entry(std::string_view content) {
    const auto equals = content.find('=');
    if (equals == npos || headerName(content)) {
        return std::nullopt;
    }
    return std::pair{trimmed(content.substr(0, equals), Blanks), content.substr(equals + 1)};
}

bool holdsLineBreak(std::string_view value) {
    return value.find_first_of("\r\n") != npos;
}

std::string escaped(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

// The text of a value in double quotes whose every backslash starts one of
// the escapes of escaped(), or nothing for any other value.
std::optional<std::string> decodedEscapes(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::nullopt;
    }
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size()) {
            return std::nullopt;
        }
        switch (value[i]) {
        case '\\':
            out += '\\';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view value);

// A value is written escaped when it holds a line break, or when reading it
// as it stands would take it for an escaped one (a typed text such as
// "C:\new" in quotes), so that every value reads back as written.
bool needsEscapes(std::string_view value) {
    return holdsLineBreak(value) || unescaped(value).has_value();
}

// The text of a value written by escaped(), or nothing for any other value:
// only what the writer escapes is decoded, so a value in quotes with
// backslashes that a user wrote by hand reads as it stands.
std::optional<std::string> unescaped(std::string_view value) {
    // No value the writer escapes is longer; the bound also keeps the nested
    // check of a line of quotes short.
    if (value.size() > 2 * IniDocument::MaxValueChars + 2) {
        return std::nullopt;
    }
    std::optional<std::string> text = decodedEscapes(value);
    if (text && !needsEscapes(*text)) {
        return std::nullopt;
    }
    return text;
}

std::string valueOf(std::string_view raw) {
    std::string_view value = trimmed(raw, Blanks);
    std::string text;
    if (const std::optional<std::string> decoded = unescaped(value)) {
        text = *decoded;
    } else {
        if (value.size() >= 2 && value.front() == value.back() &&
            (value.front() == '"' || value.front() == '\'')) {
            value = value.substr(1, value.size() - 2);
        }
        text = value;
    }
    if (text.size() > IniDocument::MaxValueChars) {
        text.resize(IniDocument::MaxValueChars);
    }
    return text;
}

} // namespace

std::optional<int> parseIndex(std::string_view text) {
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    for (const std::string_view prefix : {"$", "0x", "0X", "x", "X"}) {
        if (text.starts_with(prefix)) {
            base = 16;
            text.remove_prefix(prefix.size());
            break;
        }
    }
    std::uint32_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
    std::int64_t value =
        base == 16 ? std::int64_t{static_cast<std::int32_t>(magnitude)} : std::int64_t{magnitude};
    if (negative) {
        value = -value;
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string_view IniDocument::Line::content() const {
    std::string_view content = bytes;
    if (content.ends_with('\n')) {
        content.remove_suffix(1);
    }
    if (content.ends_with('\r')) {
        content.remove_suffix(1);
    }
    return content;
}

IniDocument::IniDocument(const std::string& bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find('\n', start);
        const auto stop = end == npos ? bytes.size() : end + 1;
        lines_.push_back({bytes.substr(start, stop - start)});
        start = stop;
    }
}

std::string IniDocument::bytes() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.bytes;
    }
    return out;
}

std::size_t IniDocument::sectionLine(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = headerName(lines_[i].content());
        if (name && sameName(*name, section)) {
            return i;
        }
    }
    return npos;
}

std::size_t IniDocument::entryLine(std::size_t header, std::string_view key) const {
    for (std::size_t i = header + 1; i < lines_.size() && !headerName(lines_[i].content()); ++i) {
        const auto found = entry(lines_[i].content());
        if (found && sameName(found->first, key)) {
            return i;
        }
    }
    return npos;
}

std::size_t IniDocument::endOfSection(std::size_t header) const {
    std::size_t end = header + 1;
    for (std::size_t i = header + 1; i < lines_.size() && !headerName(lines_[i].content()); ++i) {
        if (!trimmed(lines_[i].content(), Blanks).empty()) {
            end = i + 1;
        }
    }
    return end;
}

void IniDocument::insert(std::size_t at, std::string line) {
    if (at > 0 && !lines_[at - 1].bytes.ends_with('\n')) {
        lines_[at - 1].bytes += LineEnd;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), {line + std::string(LineEnd)});
}

std::optional<std::string> IniDocument::read(std::string_view section, std::string_view key) const {
    const std::size_t header = sectionLine(section);
    const std::size_t line = header == npos ? npos : entryLine(header, key);
    if (line == npos) {
        return std::nullopt;
    }
    return valueOf(entry(lines_[line].content())->second);
}

std::string IniDocument::readText(std::string_view section, std::string_view key,
                                  const std::string& fallback) const {
    return read(section, key).value_or(fallback);
}

int IniDocument::readIndex(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> text = read(section, key);
    return text ? parseIndex(*text).value_or(fallback) : fallback;
}

bool IniDocument::readFlag(std::string_view section, std::string_view key, bool fallback) const {
    return readIndex(section, key, fallback ? 1 : 0) != 0;
}

void IniDocument::writeText(std::string_view section, std::string_view key,
                            const std::string& value) {
    const std::string line =
        std::string(key) + "=" + (needsEscapes(value) ? escaped(value) : value);
    std::size_t header = sectionLine(section);
    if (header == npos) {
        std::string headerLine(1, '[');
        headerLine.append(section).append(1, ']');
        insert(lines_.size(), std::move(headerLine));
        header = lines_.size() - 1;
    }
    if (const std::size_t old = entryLine(header, key); old != npos) {
        lines_[old].bytes = line + std::string(LineEnd);
    } else {
        insert(endOfSection(header), line);
    }
}

void IniDocument::writeIndex(std::string_view section, std::string_view key, int value) {
    writeText(section, key, std::to_string(value));
}

void IniDocument::writeFlag(std::string_view section, std::string_view key, bool value) {
    writeText(section, key, value ? "1" : "0");
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    const FileContent content = readFile(path_);
    status_ = content.status;
    document_ = IniDocument(content.bytes);
}

bool IniFile::close() {
    return saveFile(path_, document_.bytes());
}
