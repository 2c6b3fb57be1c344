#include "inifile.h"

#include "core/fields.h"
#include "trimmed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace {

constexpr std::size_t npos = std::string::npos;

// Blanks around names and values: spaces and tabs.
constexpr std::string_view Blanks = " \t";

// The name of a section header line, or nothing for any other line. Most
// lines are told apart by their first character that is not a blank.
std::optional<std::string_view> headerName(std::string_view content) {
    const auto first = std::ranges::find_if(content, [](char c) { return c != ' ' && c != '\t'; });
    if (first == content.end() || *first != '[') {
        return std::nullopt;
    }
    content.remove_prefix(static_cast<std::size_t>(first - content.begin()));
    const auto close = content.find(']');
    if (close == npos) {
        return std::nullopt;
    }
    return trimmed(content.substr(1, close - 1), Blanks);
}

// The key and the raw value of an entry, a line of a section other than its
// header, or nothing.
std::optional<std::pair<std::string_view, std::string_view>> entryOf(std::string_view content) {
    const auto equals = content.find('=');
    if (equals == npos) {
        return std::nullopt;
    }
    return std::pair{trimmed(content.substr(0, equals), Blanks), content.substr(equals + 1)};
}

bool holdsLineBreak(std::string_view value) {
    return value.find_first_of("\r\n") != npos;
}

bool endsInLineEnd(std::string_view bytes) {
    return bytes.ends_with('\n') || bytes.ends_with('\r');
}

// A line without its line end.
std::string_view contentOf(std::string_view line) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// Finds where each line of a text ends: at LF, at CR LF, or at a CR alone.
// It remembers the next LF and the next CR, so a whole text costs one search
// for each.
class LineEnds {
public:
    LineEnds(std::string_view text, std::size_t from)
        : text_(text), lf_(find('\n', from)), cr_(find('\r', from)) {}

    // Where the line that begins at `from` ends, its line end included.
    std::size_t after(std::size_t from) {
        if (lf_ < from) {
            lf_ = find('\n', from);
        }
        if (cr_ < from) {
            cr_ = find('\r', from);
        }
        if (cr_ < lf_) {
            return cr_ + 1 == lf_ ? lf_ + 1 : cr_ + 1;
        }
        return std::min(lf_ + 1, text_.size());
    }

private:
    std::size_t find(char c, std::size_t from) const {
        const void* found = std::memchr(text_.data() + from, c, text_.size() - from);
        return found == nullptr ? text_.size() : static_cast<const char*>(found) - text_.data();
    }

    std::string_view text_;
    std::size_t lf_, cr_;
};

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

// Whether reading takes `value` for one written by escaped(): a value in
// double quotes whose every backslash starts one of its escapes, and whose
// decoded text is one the writer escapes, a text with a line break or one
// that reads as escaped in its turn. So only what the writer escapes is
// decoded, and a value in quotes with backslashes that a user wrote by hand
// reads as it stands.
//
// Decoding level after level would cost time growing with the square of the
// length for a value of many quotes. The runs of backslashes tell the outcome
// at once: each decoding drops one pair of quotes and halves every run, and
// the first decoding to meet a run of odd length pairs its last backslash
// with the next character, which must be r or n (making the line break), as
// for every run odd at that level. `value` holds no line break: no line does.
bool readsAsEscaped(std::string_view value) {
    // No value the writer escapes is longer.
    if (value.size() < 2 || value.size() > 2 * IniDocument::MaxValueChars + 2 ||
        value.front() != '"' || value.back() != '"') {
        return false;
    }
    const std::size_t first = value.find_first_not_of('"');
    if (first == npos) {
        return false;
    }
    const std::size_t end = value.find_last_not_of('"') + 1;
    const std::size_t leadingQuotes = first;
    const std::size_t trailingQuotes = value.size() - end;

    // Calls `run` with the length of each run of backslashes and the
    // character after it (a quote at the latest).
    const auto forEachRun = [&](auto run) {
        for (std::size_t at = first; at < end; ++at) {
            if (value[at] == '\\') {
                const std::size_t runEnd = std::min(value.find_first_not_of('\\', at), end);
                run(runEnd - at, value[runEnd]);
                at = runEnd;
            }
        }
    };
    // Without a backslash no decoding makes a line break.
    std::size_t level = npos;
    forEachRun([&](std::size_t length, char) {
        level = std::min<std::size_t>(level, std::countr_zero(length));
    });
    if (level >= leadingQuotes || level >= trailingQuotes) {
        return false;
    }
    bool valid = true;
    forEachRun([&](std::size_t length, char next) {
        valid = valid && ((length >> level) % 2 == 0 || next == 'r' || next == 'n');
    });
    return valid;
}

// The text of a value that reads as escaped: its quotes dropped and each
// escape decoded.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        const char escape = value[++i];
        out += escape == 'r' ? '\r' : escape == 'n' ? '\n' : '\\';
    }
    return out;
}

// A value is written escaped when it holds a line break, or when reading it
// as it stands would take it for an escaped one (a typed text such as
// "C:\new" in quotes), so that every value reads back as written.
bool needsEscapes(std::string_view value) {
    return holdsLineBreak(value) || readsAsEscaped(value);
}

std::string_view cut(std::string_view text) {
    return text.substr(0, IniDocument::MaxValueChars);
}

// What an entry's value after the "=" reads as, where that is a part of it:
// blanks at both ends and one pair of enclosing quotes dropped, at most
// MaxValueChars characters. Nothing for a value that reads as escaped.
std::optional<std::string_view> plainValueOf(std::string_view raw) {
    std::string_view value = trimmed(raw, Blanks);
    if (readsAsEscaped(value)) {
        return std::nullopt;
    }
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        value = value.substr(1, value.size() - 2);
    }
    return cut(value);
}

std::string valueOf(std::string_view raw) {
    if (const auto plain = plainValueOf(raw)) {
        return std::string(*plain);
    }
    return std::string(cut(unescaped(trimmed(raw, Blanks))));
}

bool readsAs(std::string_view raw, std::string_view value) {
    const auto plain = plainValueOf(raw);
    return plain ? *plain == value : valueOf(raw) == value;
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

std::size_t IniDocument::FoldedHash::operator()(std::string_view name) const {
    // FNV-1a over the characters folded so that names sameName takes for
    // equal hash alike in any locale: ASCII letters to lower case, and those
    // a locale may fold otherwise (above 127, and I, whose lower case is
    // dotless in a Turkish one) to one value.
    static constexpr auto Folded = [] {
        std::array<unsigned char, 256> folded{};
        for (std::size_t byte = 0; byte < folded.size(); ++byte) {
            folded[byte] = byte >= 0x80 || byte == 'I' || byte == 'i' ? 0x80
                           : byte >= 'A' && byte <= 'Z'               ? byte + 32
                                                                      : byte;
        }
        return folded;
    }();
    std::size_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash = (hash ^ Folded[static_cast<unsigned char>(c)]) * 1099511628211ull;
    }
    return hash;
}

bool IniDocument::SameName::operator()(std::string_view a, std::string_view b) const {
    // Most names are spelled as asked for.
    return a == b || sameName(a, b);
}

std::size_t IniDocument::EntryIndex::find(std::string_view key,
                                          const std::vector<Line>& lines) const {
    if (slots_.empty()) {
        return 0;
    }
    const std::size_t hash = FoldedHash{}(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask; slots_[at].line != 0; at = (at + 1) & mask) {
        if (slots_[at].hash == hash && SameName{}(lines[slots_[at].line].key, key)) {
            return slots_[at].line;
        }
    }
    return 0;
}

void IniDocument::EntryIndex::add(std::size_t line, std::vector<Line>& lines) {
    reserve(count_ + 1);
    const std::string_view key = lines[line].key;
    const std::size_t hash = FoldedHash{}(key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (; slots_[at].line != 0; at = (at + 1) & mask) {
        if (slots_[at].hash == hash && SameName{}(lines[slots_[at].line].key, key)) {
            return;
        }
    }
    slots_[at] = {hash, line};
    lines[line].first = true;
    ++count_;
}

void IniDocument::EntryIndex::reserve(std::size_t entries) {
    // At most half the slots are taken, so a search ends soon at an empty one.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * entries, 8));
    if (size <= slots_.size()) {
        return;
    }
    const std::vector<Slot> taken = std::exchange(slots_, std::vector<Slot>(size));
    for (const Slot& slot : taken) {
        if (slot.line != 0) {
            std::size_t at = slot.hash & (size - 1);
            while (slots_[at].line != 0) {
                at = (at + 1) & (size - 1);
            }
            slots_[at] = slot;
        }
    }
}

const IniDocument::Section* IniDocument::sectionNamed(std::string_view name) const {
    if (lastSection_ == nullptr || lastSection_->first != name) {
        const auto found = sections_.find(name);
        if (found == sections_.end()) {
            return nullptr;
        }
        lastSection_ = &*found;
    }
    return &lastSection_->second;
}

std::size_t IniDocument::entryLine(OpenSection& section, std::string_view key) {
    const std::size_t next = section.lastFound + 1;
    if (next < section.lines.size() && section.lines[next].first &&
        section.lines[next].key == key) {
        section.lastFound = next;
    } else if (const std::size_t line = section.entries.find(key, section.lines); line != 0) {
        section.lastFound = line;
    } else {
        return 0;
    }
    return section.lastFound;
}

std::string_view IniDocument::Line::content() const {
    return contentOf(bytes);
}

IniDocument::IniDocument(std::string bytes)
    : text_(std::make_unique<StoredText>(std::move(bytes))) {
    const std::string_view text = text_->text();
    LineEnds lineEnds(text, text_->start());
    bool lineEndSeen = false;
    Section* current = nullptr; // the first section of its name, or none
    for (std::size_t from = text_->start(); from < text.size();) {
        const std::size_t end = lineEnds.after(from);
        const std::string_view line = text.substr(from, end - from);
        if (!lineEndSeen && endsInLineEnd(line)) {
            lineEndSeen = true;
            // A CR anywhere ends a line, so a text without one ends every
            // line in LF.
            lineEnd_ = !line.ends_with('\n')                     ? "\r"
                       : text.find('\r', text_->start()) == npos ? "\n"
                                                                 : "\r\n";
        }
        if (const auto name = headerName(contentOf(line))) {
            if (current != nullptr) {
                current->end = from;
            }
            const auto [section, isFirst] =
                sections_.try_emplace(*name, Section{from, text.size()});
            current = isFirst ? &section->second : nullptr;
        }
        if (current != nullptr) {
            ++current->lines;
        }
        from = end;
    }
}

IniDocument::OpenSection& IniDocument::opened(const Section& section) const {
    if (section.open != nullptr) {
        return *section.open;
    }
    OpenSection& open = open_.emplace_back(OpenSection{section.begin, section.end, {}, {}});
    const std::string_view text = text_->text();
    LineEnds lineEnds(text, section.begin);
    open.lines.reserve(section.lines);
    open.entries.reserve(section.lines);
    for (std::size_t from = section.begin; from < section.end;) {
        const std::size_t end = lineEnds.after(from);
        Line& line = open.lines.emplace_back(Line{text.substr(from, end - from), from});
        from = end;
        if (open.lines.size() == 1) {
            continue;
        }
        const std::string_view content = line.content();
        if (!trimmed(content, Blanks).empty()) {
            open.entriesEnd = open.lines.size();
        }
        if (const auto entry = entryOf(content)) {
            std::tie(line.key, line.value) = *entry;
            open.entries.add(open.lines.size() - 1, open.lines);
        }
    }
    section.open = &open;
    return open;
}

std::string_view IniDocument::written(std::string line) {
    return writtenLines_.emplace_back(std::move(line));
}

IniDocument::OpenSection& IniDocument::added(std::string_view section) {
    std::string header(1, '[');
    header.append(section).append(1, ']').append(lineEnd_);
    const std::string_view line = written(std::move(header));
    OpenSection& open = open_.emplace_back(OpenSection{npos, npos, {{line, npos}}, {}});
    // A name with blanks at its ends (or a "]") is found by what the header
    // reads as, as in any other text.
    sections_.try_emplace(*headerName(contentOf(line)), Section{npos, npos, 0, &open});
    return open;
}

std::vector<IniDocument::Piece> IniDocument::pieces() const {
    const std::string_view text = text_->text();
    std::vector<Piece> out;
    const auto addText = [&](std::size_t from, std::size_t to) {
        if (from == to) {
            return;
        }
        if (!out.empty() && out.back().from != npos &&
            out.back().from + out.back().bytes.size() == from) {
            out.back().bytes = text.substr(out.back().from, to - out.back().from);
        } else {
            out.push_back({from, text.substr(from, to - from)});
        }
    };
    const auto addLines = [&](const OpenSection& section) {
        for (std::size_t i = 0; i < section.lines.size(); ++i) {
            const Line& line = section.lines[i];
            if (line.from != npos) {
                addText(line.from, line.from + line.bytes.size());
            } else {
                out.push_back({npos, line.bytes});
            }
            if (line.lineEndAdded) {
                out.push_back({npos, lineEnd_});
            }
            // A written line ending in CR alone would take the LF of a blank
            // line after it for its own: the line gets CR LF, and the blank
            // line stays a line.
            if (i + 1 < section.lines.size() && out.back().bytes.ends_with('\r') &&
                section.lines[i + 1].bytes.starts_with('\n')) {
                out.push_back({npos, "\n"});
            }
        }
    };

    std::vector<const OpenSection*> order;
    for (const OpenSection& section : open_) {
        order.push_back(&section);
    }
    // Sections added by writes come last, in the order they were added.
    std::ranges::stable_sort(order, {}, &OpenSection::begin);
    std::size_t at = 0;
    auto next = order.begin();
    for (; next != order.end() && (*next)->begin != npos; ++next) {
        addText(at, (*next)->begin);
        addLines(**next);
        at = (*next)->end;
    }
    addText(at, text.size());
    if (next != order.end()) {
        std::size_t size = 0;
        for (const Piece& piece : out) {
            size += piece.bytes.size();
        }
        // The text's last line gets its line end before the first added
        // section; a UTF-8 mark is no line.
        if (size > text_->start() && !endsInLineEnd(out.back().bytes)) {
            out.push_back({npos, lineEnd_});
        }
    }
    for (; next != order.end(); ++next) {
        addLines(**next);
    }
    return out;
}

std::string IniDocument::bytes() const& {
    std::string out(text_->mark());
    for (const Piece& piece : pieces()) {
        if (piece.from != npos) {
            text_->appendStored(out, piece.from, piece.from + piece.bytes.size());
        } else {
            text_->appendStored(out, piece.bytes);
        }
    }
    return out;
}

std::string IniDocument::bytes() && {
    if (text_->form() == StoredText::Form::Utf16LE) {
        std::string out = std::as_const(*this).bytes();
        *this = IniDocument();
        return out;
    }
    // The pieces are laid out in the text's own buffer: parts of the text that
    // move towards the start in order, those that move towards the end in
    // reverse order, so none overwrites one still to be moved; then the
    // written lines, which live elsewhere.
    const std::vector<Piece> parts = pieces();
    std::vector<std::size_t> places;
    std::size_t size = 0;
    for (const Piece& piece : parts) {
        places.push_back(size);
        size += piece.bytes.size();
    }
    std::string& buffer = text_->buffer();
    if (size > buffer.size()) {
        buffer.resize(size);
    }
    const auto move = [&](std::size_t i) {
        std::memmove(buffer.data() + places[i], buffer.data() + parts[i].from,
                     parts[i].bytes.size());
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].from != npos && places[i] < parts[i].from) {
            move(i);
        }
    }
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (parts[i].from != npos && places[i] > parts[i].from) {
            move(i);
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].from == npos) {
            std::memcpy(buffer.data() + places[i], parts[i].bytes.data(), parts[i].bytes.size());
        }
    }
    buffer.resize(size);
    std::string out = std::move(buffer);
    *this = IniDocument();
    return out;
}

std::optional<std::string> IniDocument::read(std::string_view section, std::string_view key) const {
    const Section* found = sectionNamed(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    OpenSection& open = opened(*found);
    const std::size_t entry = entryLine(open, key);
    if (entry == 0) {
        return std::nullopt;
    }
    return valueOf(open.lines[entry].value);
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
    // The written line of `name`, with the key as reading finds it.
    const auto lineOf = [&](std::string_view name) {
        std::string bytes(name);
        bytes.append(1, '=').append(needsEscapes(value) ? escaped(value) : value).append(lineEnd_);
        const std::string_view line = written(std::move(bytes));
        const auto [key, raw] = *entryOf(contentOf(line));
        return Line{line, npos, key, raw};
    };
    const Section* found = sectionNamed(section);
    OpenSection& open = found != nullptr ? opened(*found) : added(section);
    if (const std::size_t entry = entryLine(open, key); entry != 0) {
        // An entry that reads as the value already stays as it stands, its
        // blanks, quotes, spelling and line end (or none) kept.
        if (readsAs(open.lines[entry].value, value)) {
            return;
        }
        open.lines[entry] = lineOf(open.lines[entry].key);
        open.lines[entry].first = true;
        return;
    }
    // A new entry goes after the section's last line that is not blank; only
    // blank lines follow it, so no entry's line moves.
    Line& before = open.lines[open.entriesEnd - 1];
    before.lineEndAdded = !endsInLineEnd(before.bytes);
    open.lines.insert(open.lines.begin() + static_cast<std::ptrdiff_t>(open.entriesEnd),
                      lineOf(key));
    open.entries.add(open.entriesEnd, open.lines);
    ++open.entriesEnd;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    FileContent content = readFile(path_);
    status_ = content.status;
    document_ = IniDocument(std::move(content.bytes));
}

WriteOutcome IniFile::close(const SaveOptions& options) {
    return saveFile(path_, std::move(document_).bytes(), options);
}
