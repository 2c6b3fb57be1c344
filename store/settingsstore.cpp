#include "settingsstore.h"

#include "core/error.h"
#include "core/fields.h"
#include "filereplace.h"
#include "trimmed.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TARVIK_REGISTRY_PATH
#error "TARVIK_REGISTRY_PATH names the settings store of the build"
#endif

namespace {

constexpr std::string_view Header = "Windows Registry Editor Version 5.00";
constexpr mode_t StoreFileMode = 0664; // the folder's group (dialout) writes too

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

// One key line, one value (on one or more lines), or anything else.
struct Entry {
    enum class Kind { Other, Key, Value };
    Kind kind = Kind::Other;
    std::size_t first = 0; // first line
    std::size_t count = 1; // lines it spans
    std::string name;      // key path or value name
    std::string data;      // a value's data, continuation lines joined
};

struct Decoded {
    RegistryType type = RegistryType::Other;
    bool readable = false;
    std::string text;
    std::uint32_t number = 0;
};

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

Decoded decode(std::string_view data) {
    Decoded out;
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
        for (int i = 3; out.readable && i >= 0; --i) {
            out.number = out.number << 8 | static_cast<unsigned char>(bytes[i]);
        }
        break;
    default:
        break;
    }
    return out;
}

std::string stringData(const std::string& value) {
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

std::string dwordData(std::uint32_t value) {
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", static_cast<unsigned>(value));
    return data;
}

// The store's file in memory: its lines as they stand, indexed into entries.
class Document {
public:
    static std::optional<Document> parse(const std::string& bytes) {
        Document doc;
        if (trimmed(bytes, Blanks).empty()) {
            return fresh();
        }
        std::size_t start = 0;
        while (start < bytes.size()) {
            const auto end = bytes.find('\n', start);
            const auto stop = end == std::string::npos ? bytes.size() : end;
            doc.lines_.push_back(bytes.substr(start, stop - start));
            start = stop + 1;
        }
        if (trimmed(doc.lines_.front(), Blanks) != Header) {
            return std::nullopt;
        }
        if (doc.lines_.front().ends_with('\r')) {
            doc.eol_ = '\r';
        }
        doc.index();
        // A value continued on the file's last line ends there. A blank line
        // closes it, so that a line added after it stays a line of its own.
        const Entry& last = doc.entries_.back();
        if (last.kind == Entry::Kind::Value && !last.data.starts_with('"') &&
            continues(last.data)) {
            doc.lines_.push_back(doc.eol_);
            doc.index();
        }
        return doc;
    }

    static Document fresh() {
        Document doc;
        doc.lines_ = {std::string(Header)};
        return doc;
    }

    std::string text() const {
        std::string out;
        for (const std::string& line : lines_) {
            out += line;
            out += '\n';
        }
        return out;
    }

    bool hasKey(std::string_view path) const { return keyEntry(path) != npos; }

    void addKey(std::string_view path) {
        if (!trimmed(lines_.back(), Blanks).empty()) {
            lines_.push_back(eol_);
        }
        std::string header(1, '[');
        header.append(path).append(1, ']').append(eol_);
        lines_.push_back(std::move(header));
        index();
    }

    const Entry* findValue(std::string_view path, std::string_view name) const {
        for (const Entry* entry : values(path)) {
            if (sameName(entry->name, name)) {
                return entry;
            }
        }
        return nullptr;
    }

    std::vector<const Entry*> values(std::string_view path) const {
        std::vector<const Entry*> out;
        const std::size_t key = keyEntry(path);
        for (std::size_t i = key + 1; key != npos && i < entries_.size(); ++i) {
            if (entries_[i].kind == Entry::Kind::Key) {
                break;
            }
            if (entries_[i].kind == Entry::Kind::Value) {
                out.push_back(&entries_[i]);
            }
        }
        return out;
    }

    void setValue(std::string_view path, std::string_view name, const std::string& data) {
        if (!hasKey(path)) {
            addKey(path);
        }
        const std::string line = (name.empty() ? "@" : quoted(name)) + "=" + data + eol_;
        if (const Entry* old = findValue(path, name)) {
            const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(old->first);
            lines_.erase(first, first + static_cast<std::ptrdiff_t>(old->count));
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(old->first), line);
        } else {
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(endOfKey(path)), line);
        }
        index();
    }

    bool removeValue(std::string_view path, std::string_view name) {
        const Entry* old = findValue(path, name);
        if (old == nullptr) {
            return false;
        }
        const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(old->first);
        lines_.erase(first, first + static_cast<std::ptrdiff_t>(old->count));
        index();
        return true;
    }

private:
    static constexpr std::size_t npos = std::string::npos;

    std::size_t keyEntry(std::string_view path) const {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].kind == Entry::Kind::Key && sameName(entries_[i].name, path)) {
                return i;
            }
        }
        return npos;
    }

    // The line after the key's last line that is not blank.
    std::size_t endOfKey(std::string_view path) const {
        const std::size_t key = keyEntry(path);
        std::size_t end = entries_[key].first + 1;
        for (std::size_t i = key + 1; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            if (entry.kind == Entry::Kind::Key) {
                break;
            }
            if (!trimmed(lines_[entry.first], Blanks).empty()) {
                end = entry.first + entry.count;
            }
        }
        return end;
    }

    void index() {
        entries_.clear();
        for (std::size_t i = 0; i < lines_.size();) {
            Entry entry;
            entry.first = i;
            const std::string_view line = trimmed(lines_[i], Blanks);
            std::size_t pos = 0;
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                entry.kind = Entry::Kind::Key;
                entry.name = line.substr(1, line.size() - 2);
            } else if (line.starts_with('@') && line.substr(1).starts_with('=')) {
                entry.kind = Entry::Kind::Value;
                pos = 2;
            } else if (readQuoted(line, pos, entry.name) && line.substr(pos).starts_with('=')) {
                entry.kind = Entry::Kind::Value;
                ++pos;
            }
            if (entry.kind == Entry::Kind::Value) {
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

    std::vector<std::string> lines_; // without their "\n"; a CR stays in the line
    std::vector<Entry> entries_;
    std::string eol_; // "\r" in a file with CR LF line ends
};

std::optional<Document> load(const std::string& storePath) {
    const FileContent content = readFile(storePath);
    if (content.status != FileContent::Status::Read) {
        return std::nullopt;
    }
    return Document::parse(content.bytes);
}

// Holds the writers' lock beside the store for as long as it lives.
class WriterLock {
public:
    explicit WriterLock(const std::string& storePath)
        : fd_(::open((storePath + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC,
                     StoreFileMode)) {
        // Every writer of the store must be able to open the lock file, whatever
        // the umask of the one that made it; its owner sets the store's mode.
        struct stat info {};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && (info.st_mode & 07777) != StoreFileMode) {
            [[maybe_unused]] const bool modeSet = ::fchmod(fd_, StoreFileMode) == 0;
        }
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~WriterLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Reads, changes and replaces the store under the writers' lock. `change`
// tells whether it changed anything; false when the store cannot be written.
template <typename Change> bool update(const std::string& storePath, Change change) {
    WriterLock lock(storePath);
    if (!lock.held()) {
        return false;
    }
    const FileContent content = readFile(storePath);
    std::optional<Document> doc;
    if (content.status == FileContent::Status::Missing) {
        doc = Document::fresh();
    } else if (content.status == FileContent::Status::Read) {
        doc = Document::parse(content.bytes);
    }
    if (!doc) {
        return false;
    }
    if (!change(*doc)) {
        return true;
    }
    return replaceFile(storePath, doc->text(), StoreFileMode);
}

bool folderWritable(const std::string& storePath) {
    const std::string folder = folderOf(storePath);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string withName(const char* message, std::string_view name) {
    return std::string(message) + " '" + std::string(name) + "'";
}

} // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

std::string SettingsStore::defaultPath() {
    return TARVIK_REGISTRY_PATH;
}

std::unique_ptr<SettingsKey> SettingsStore::openKey(std::string_view keyPath, bool create) {
    if (!folderWritable(path_)) {
        return nullptr;
    }
    const FileContent content = readFile(path_);
    if (content.status == FileContent::Status::Unreadable ||
        (content.status == FileContent::Status::Read && ::access(path_.c_str(), W_OK) != 0)) {
        return nullptr;
    }
    std::optional<Document> doc;
    if (content.status == FileContent::Status::Read) {
        doc = Document::parse(content.bytes);
        if (!doc) {
            return nullptr;
        }
    }
    if (!doc || !doc->hasKey(keyPath)) {
        const bool created = create && update(path_, [&](Document& d) {
                                 if (d.hasKey(keyPath)) {
                                     return false;
                                 }
                                 d.addKey(keyPath);
                                 return true;
                             });
        if (!created) {
            return nullptr;
        }
    }
    return std::make_unique<SettingsKey>(path_, std::string(keyPath), true);
}

std::unique_ptr<SettingsKey> SettingsStore::openKeyReadOnly(std::string_view keyPath) {
    const std::optional<Document> doc = load(path_);
    if (!doc || !doc->hasKey(keyPath)) {
        return nullptr;
    }
    return std::make_unique<SettingsKey>(path_, std::string(keyPath), false);
}

SettingsKey::SettingsKey(std::string storePath, std::string keyPath, bool writable)
    : storePath_(std::move(storePath)), keyPath_(std::move(keyPath)), writable_(writable) {}

bool SettingsKey::valueExists(std::string_view name) const {
    return valueType(name).has_value();
}

std::optional<RegistryType> SettingsKey::valueType(std::string_view name) const {
    const std::optional<Document> doc = load(storePath_);
    const Entry* entry = doc ? doc->findValue(keyPath_, name) : nullptr;
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decode(entry->data).type;
}

namespace {

bool isText(RegistryType type) {
    return type == RegistryType::String || type == RegistryType::ExpandString;
}

bool isDword(RegistryType type) {
    return type == RegistryType::Dword;
}

// The value `name` of the key, which must be of a type `fits` accepts and
// readable.
Decoded readValue(const std::string& storePath, const std::string& keyPath, std::string_view name,
                  bool (*fits)(RegistryType)) {
    const std::optional<Document> doc = load(storePath);
    const Entry* entry = doc ? doc->findValue(keyPath, name) : nullptr;
    if (entry == nullptr) {
        throw AppError(withName("Failed to get data for", name));
    }
    Decoded value = decode(entry->data);
    if (!fits(value.type)) {
        throw AppError(withName("Invalid data type for", name));
    }
    if (!value.readable) {
        throw AppError(withName("Failed to get data for", name));
    }
    return value;
}

} // namespace

std::string SettingsKey::readString(std::string_view name) const {
    return readValue(storePath_, keyPath_, name, isText).text;
}

std::uint32_t SettingsKey::readInteger(std::string_view name) const {
    return readValue(storePath_, keyPath_, name, isDword).number;
}

void SettingsKey::writeString(std::string_view name, const std::string& value) {
    writeData(name, stringData(value));
}

void SettingsKey::writeInteger(std::string_view name, std::uint32_t value) {
    writeData(name, dwordData(value));
}

void SettingsKey::writeData(std::string_view name, const std::string& data) {
    const bool written = writable_ && update(storePath_, [&](Document& doc) {
                             doc.setValue(keyPath_, name, data);
                             return true;
                         });
    if (!written) {
        throw AppError(withName("Failed to set data for", name));
    }
}

bool SettingsKey::deleteValue(std::string_view name) {
    bool removed = false;
    const bool written = writable_ && update(storePath_, [&](Document& doc) {
                             removed = doc.removeValue(keyPath_, name);
                             return removed;
                         });
    return written && removed;
}

std::vector<std::pair<std::string, std::string>> SettingsKey::stringValues() const {
    std::vector<std::pair<std::string, std::string>> out;
    const std::optional<Document> doc = load(storePath_);
    if (!doc) {
        return out;
    }
    for (const Entry* entry : doc->values(keyPath_)) {
        const Decoded value = decode(entry->data);
        if (value.readable && isText(value.type)) {
            out.emplace_back(entry->name, value.text);
        }
    }
    return out;
}
