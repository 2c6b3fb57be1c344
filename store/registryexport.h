#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The registry editor's export format, in which the settings store keeps its
// values with their types:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\Software\Kestrin]
//   "COM"="ttyUSB0"
//   "COMI"=dword:00000003
//
// A string value is "name"="text" with \\ and \" escaped (a text holding a
// control character is kept as hex(1), the editor's own form of a string), an
// integer is dword: and eight hexadecimal digits, and every other form
// (hex(N):.., hex:.., continued over several lines with a "\" at the end of
// each line but the last) is kept as it is. "@" names a key's default value.
// Key paths and value names compare without regard to case.

enum class RegistryType { String, ExpandString, Dword, Qword, Other };

// A value's data decoded: its type, and its text or number when it can be read.
struct RegistryValue {
    RegistryType type = RegistryType::Other;
    bool readable = false;
    std::string text;
    std::uint32_t number = 0;
    std::uint64_t wideNumber = 0; // a Qword's
};

// Decodes the data after a value's "=", continuation lines joined.
RegistryValue decodeValue(std::string_view data);

// The data of a string value (REG_SZ), of an integer value (REG_DWORD) and
// of a 64-bit one (REG_QWORD, hex(b): and its eight bytes, lowest first).
std::string encodeString(const std::string& value);
std::string encodeDword(std::uint32_t value);
std::string encodeQword(std::uint64_t value);

// One key line, one value (on one or more lines), or anything else.
struct RegistryEntry {
    enum class Kind { Other, Key, Value };
    Kind kind = Kind::Other;
    std::size_t first = 0; // first line
    std::size_t count = 1; // lines it spans
    std::string name;      // key path or value name
    std::string data;      // a value's data, continuation lines joined
};

// A store's text in memory: its lines as they stand, indexed into entries.
// Changes touch only the lines of the values changed; every other line is
// written back byte for byte, with the text's own line ends.
class RegistryDocument {
public:
    // A text that is blank is an empty document; one that does not start with
    // the format's header is not one (nothing).
    static std::optional<RegistryDocument> parse(const std::string& bytes);
    // The header alone.
    static RegistryDocument fresh();

    std::string text() const;

    bool hasKey(std::string_view path) const;
    // Adds the key at the end, after a blank line.
    void addKey(std::string_view path);

    const RegistryEntry* findValue(std::string_view path, std::string_view name) const;
    // The key's values in text order; none when there is no such key.
    std::vector<const RegistryEntry*> values(std::string_view path) const;
    // Replaces the value of that name where it stands, or adds it after the
    // key's last line that is not blank; adds the key when it is missing.
    void setValue(std::string_view path, std::string_view name, const std::string& data);
    // False when there was no such value.
    bool removeValue(std::string_view path, std::string_view name);

private:
    std::size_t keyEntry(std::string_view path) const;
    std::size_t endOfKey(std::string_view path) const;
    void index();

    std::vector<std::string> lines_; // without their "\n"; a CR stays in the line
    std::vector<RegistryEntry> entries_;
    std::string eol_; // "\r" in a text with CR LF line ends
};
