/*
 * Holds a registry export as lines of text and edits it in place, so that lines outside a change
 * keep their bytes. parse splits the text into lines_ and index() derives entries_ from them;
 * lookups read entries_, while each change edits lines_ and then runs index() again. The entry
 * pointers handed out by findValue and values therefore last only until the next change.
 * decodeValue and the encode functions know nothing of the document: they translate between a
 * value's data, the text after its "=", and a string or number.
 */
#include "registryexport.h"

#include "core/fields.h"
#include "trimmed.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::size_t npos = std::string::npos;

constexpr std::string_view Header = "Windows Registry Editor Version 5.00";

// Blanks around the lines and items of the store, line ends included.
constexpr std::string_view Blanks = " \t\r\n";

// Reads a text in double quotes with \\ and \" escaped, starting at `pos`;
// leaves `pos` after the closing quote.
bool readQuoted(std::string_view s, std::size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') {
        return false;
    }
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (pos + 1 >= s.size() || (s[pos + 1] != '\\' && s[pos + 1] != '"')) {
                return false;
            }
            ++pos;
        }
        out += s[pos];
    }
    return false;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + '"';
}

// Whether a line of a value goes on in the next line.
bool continues(std::string_view line) {
    return trimmed(line, Blanks).ends_with('\\');
}

// Reads items of one or two hexadecimal digits: "0a,ff" gives the bytes 0A and FF. An empty list
// or a comma at the end is accepted, an empty item between two commas is not.
bool parseHexBytes(std::string_view list, std::string& bytes) {
    bytes.clear();
    while (true) {
        list = trimmed(list, Blanks);
        if (list.empty()) {
            return true;
        }
        const auto comma = list.find(',');
        const std::string_view item = trimmed(list.substr(0, comma), Blanks);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(item.data(), item.data() + item.size(), value, 16);
        // from_chars stops at the first character that is no digit, so the end is compared too;
        // otherwise "1g" would pass as 1.
        if (item.empty() || item.size() > 2 || error != std::errc() ||
            end != item.data() + item.size()) {
            return false;
        }
        bytes += static_cast<char>(value);
        if (comma == std::string_view::npos) {
            return true;
        }
        list.remove_prefix(comma + 1);
    }
}

// A string kept as hex(1) or hex(2): UTF-16LE code units up to the first zero.
// Units beyond one byte become "?", as the single-byte code page has no place
// for them.
bool decodeWide(const std::string& bytes, std::string& text) {
    // Each code unit takes two bytes, lowest first: 41,00,42,00,00,00 reads as "AB". An odd count
    // cannot be split into units.
    if (bytes.size() % 2 != 0) {
        return false;
    }
    text.clear();
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (unit == 0) {
            break;
        }
        text += unit < 256 ? static_cast<char>(unit) : '?';
    }
    return true;
}

} // namespace

// Chooses the type by how the data begins. A recognised type stays set when the data itself is
// malformed, with readable false, so a caller can tell a wrong type from a broken value; text and
// numbers count only when readable is true.
RegistryValue decodeValue(std::string_view data) {
    RegistryValue out;
    if (data.starts_with('"')) {
        out.type = RegistryType::String;
        std::size_t pos = 0;
        out.readable = readQuoted(data, pos, out.text) && pos == data.size();
        return out;
    }
    if (data.starts_with("dword:")) {
        out.type = RegistryType::Dword;
        const std::string_view digits = data.substr(6);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), out.number, 16);
        out.readable = !digits.empty() && digits.size() <= 8 && error == std::errc() &&
                       end == digits.data() + digits.size();
        return out;
    }
    if (!data.starts_with("hex")) {
        return out;
    }
    const auto colon = data.find(':');
    if (colon == std::string_view::npos) {
        return out;
    }
    const std::string_view form = data.substr(0, colon);
    unsigned kind = 3; // plain hex: is binary data
    if (form != "hex") {
        if (!form.starts_with("hex(") || !form.ends_with(')')) {
            return out;
        }
        // Drops the four characters of "hex(" and the closing bracket: "hex(b)" has six
        // characters, leaving the one digit "b". Empty brackets leave nothing, which from_chars
        // refuses.
        const std::string_view digits = form.substr(4, form.size() - 5);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), kind, 16);
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return out;
        }
    }
    std::string bytes;
    const bool parsed = parseHexBytes(data.substr(colon + 1), bytes);
    switch (kind) {
    case 1:
    case 2:
        out.type = kind == 1 ? RegistryType::String : RegistryType::ExpandString;
        out.readable = parsed && decodeWide(bytes, out.text);
        break;
    case 4:
        out.type = RegistryType::Dword;
        out.readable = parsed && bytes.size() == 4;
        // Stored lowest byte first, so the loop starts at the highest: 03,00,00,00 gives 3. An
        // unreadable value skips it and keeps 0.
        for (int i = 3; out.readable && i >= 0; --i) {
            out.number = out.number << 8 | static_cast<unsigned char>(bytes[i]);
        }
        break;
    case 0xb:
        out.type = RegistryType::Qword;
        out.readable = parsed && bytes.size() == 8;
        for (int i = 7; out.readable && i >= 0; --i) {
            out.wideNumber = out.wideNumber << 8 | static_cast<unsigned char>(bytes[i]);
        }
        break;
    default:
        break;
    }
    return out;
}

// Control characters rule out the quoted form, since a line break inside quotes would split the
// value over two lines. Each byte then becomes a UTF-16LE unit with a zero high byte, and a zero
// unit ends the text: "a" and a line feed give hex(1):61,00,0a,00,00,00, which decodeWide reads
// back.
std::string encodeString(const std::string& value) {
    bool control = false;
    for (const char c : value) {
        control = control || static_cast<unsigned char>(c) < 0x20;
    }
    if (!control) {
        return quoted(value);
    }
    std::string data = "hex(1):";
    char byte[8];
    for (const char c : value) {
        std::snprintf(byte, sizeof byte, "%02x,00,", static_cast<unsigned char>(c));
        data += byte;
    }
    return data + "00,00";
}

std::string encodeDword(std::uint32_t value) {
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", static_cast<unsigned>(value));
    return data;
}

// Each pass writes the lowest byte and shifts it out: 258, which is 0x102, gives
// hex(b):02,01,00,00,00,00,00,00.
std::string encodeQword(std::uint64_t value) {
    std::string data = "hex(b):";
    char byte[4];
    for (int i = 0; i < 8; ++i, value >>= 8) {
        std::snprintf(byte, sizeof byte, i < 7 ? "%02x," : "%02x",
                      static_cast<unsigned>(value & 0xff));
        data += byte;
    }
    return data;
}

std::optional<RegistryDocument> RegistryDocument::parse(const std::string& bytes) {
    RegistryDocument doc;
    if (trimmed(bytes, Blanks).empty()) {
        return fresh();
    }
    std::size_t start = 0;
    // A line feed at the very end starts no extra line. text() puts one after each line, so a text
    // that lacked the last one gains it.
    while (start < bytes.size()) {
        const auto end = bytes.find('\n', start);
        const auto stop = end == std::string::npos ? bytes.size() : end;
        doc.lines_.push_back(bytes.substr(start, stop - start));
        start = stop + 1;
    }
    if (trimmed(doc.lines_.front(), Blanks) != Header) {
        return std::nullopt;
    }
    // The first line alone decides the line ends of lines added later.
    if (doc.lines_.front().ends_with('\r')) {
        doc.eol_ = '\r';
    }
    doc.index();
    // A value continued on the text's last line ends there. A blank line
    // closes it, so that a line added after it stays a line of its own.
    const RegistryEntry& last = doc.entries_.back();
    if (last.kind == RegistryEntry::Kind::Value && !last.data.starts_with('"') &&
        continues(last.data)) {
        doc.lines_.push_back(doc.eol_);
        doc.index();
    }
    return doc;
}

RegistryDocument RegistryDocument::fresh() {
    RegistryDocument doc;
    doc.lines_ = {std::string(Header)};
    return doc;
}

std::string RegistryDocument::text() const {
    std::string out;
    for (const std::string& line : lines_) {
        out += line;
        out += '\n';
    }
    return out;
}

bool RegistryDocument::hasKey(std::string_view path) const {
    return keyEntry(path) != npos;
}

// Does not look for an existing key; setValue does that first. lines_ is not empty here, as parse
// and fresh both put in the header and changes remove only values.
void RegistryDocument::addKey(std::string_view path) {
    if (!trimmed(lines_.back(), Blanks).empty()) {
        lines_.push_back(eol_);
    }
    std::string header(1, '[');
    header.append(path).append(1, ']').append(eol_);
    lines_.push_back(std::move(header));
    index();
}

const RegistryEntry* RegistryDocument::findValue(std::string_view path,
                                                 std::string_view name) const {
    for (const RegistryEntry* entry : values(path)) {
        if (sameName(entry->name, name)) {
            return entry;
        }
    }
    return nullptr;
}

std::vector<const RegistryEntry*> RegistryDocument::values(std::string_view path) const {
    std::vector<const RegistryEntry*> out;
    const std::size_t key = keyEntry(path);
    // For a missing key, key + 1 wraps to 0, and the test against npos ends the loop before an
    // entry is read.
    for (std::size_t i = key + 1; key != npos && i < entries_.size(); ++i) {
        if (entries_[i].kind == RegistryEntry::Kind::Key) {
            break;
        }
        if (entries_[i].kind == RegistryEntry::Kind::Value) {
            out.push_back(&entries_[i]);
        }
    }
    return out;
}

// Writes the value as one line, even where the old one ran over several. The data goes in as it
// stands, so it must already be in the file's form, as encodeDword gives it.
void RegistryDocument::setValue(std::string_view path, std::string_view name,
                                const std::string& data) {
    if (!hasKey(path)) {
        addKey(path);
    }
    const std::string line = (name.empty() ? "@" : quoted(name)) + "=" + data + eol_;
    if (const RegistryEntry* old = findValue(path, name)) {
        const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(old->first);
        lines_.erase(first, first + static_cast<std::ptrdiff_t>(old->count));
        // old still points into entries_, which keep the former line numbers until index() runs,
        // so its first line is the gap the erase left.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(old->first), line);
    } else {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(endOfKey(path)), line);
    }
    index();
}

bool RegistryDocument::removeValue(std::string_view path, std::string_view name) {
    const RegistryEntry* old = findValue(path, name);
    if (old == nullptr) {
        return false;
    }
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(old->first);
    lines_.erase(first, first + static_cast<std::ptrdiff_t>(old->count));
    index();
    return true;
}

std::size_t RegistryDocument::keyEntry(std::string_view path) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].kind == RegistryEntry::Kind::Key && sameName(entries_[i].name, path)) {
            return i;
        }
    }
    return npos;
}

// The line after the key's last line that is not blank.
std::size_t RegistryDocument::endOfKey(std::string_view path) const {
    // The key must exist, as npos would be used as an index below; setValue adds it before
    // calling.
    const std::size_t key = keyEntry(path);
    std::size_t end = entries_[key].first + 1;
    for (std::size_t i = key + 1; i < entries_.size(); ++i) {
        const RegistryEntry& entry = entries_[i];
        if (entry.kind == RegistryEntry::Kind::Key) {
            break;
        }
        if (!trimmed(lines_[entry.first], Blanks).empty()) {
            end = entry.first + entry.count;
        }
    }
    return end;
}

void RegistryDocument::index() {
    entries_.clear();
    for (std::size_t i = 0; i < lines_.size();) {
        RegistryEntry entry;
        entry.first = i;
        const std::string_view line = trimmed(lines_[i], Blanks);
        std::size_t pos = 0;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            entry.kind = RegistryEntry::Kind::Key;
            entry.name = line.substr(1, line.size() - 2);
        } else if (line.starts_with('@') && line.substr(1).starts_with('=')) {
            // The name stays empty, which is also how setValue is told to write the default value;
            // the data begins after "@=".
            entry.kind = RegistryEntry::Kind::Value;
            pos = 2;
        } else if (readQuoted(line, pos, entry.name) && line.substr(pos).starts_with('=')) {
            entry.kind = RegistryEntry::Kind::Value;
            ++pos;
        }
        if (entry.kind == RegistryEntry::Kind::Value) {
            std::string_view data = line.substr(pos);
            while (!data.starts_with('"') && continues(data) &&
                   entry.first + entry.count < lines_.size()) {
                data.remove_suffix(1);
                entry.data += data;
                data = trimmed(lines_[entry.first + entry.count++], Blanks);
            }
            entry.data += data;
        }
        i += entry.count;
        entries_.push_back(std::move(entry));
    }
}
