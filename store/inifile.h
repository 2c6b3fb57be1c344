#pragma once

#include "filereplace.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An INI text as the profile functions treat it. Section and key names compare
// without regard to case. Reading takes the key's first entry in the section's
// first occurrence: the text after the first "=", blanks at both ends dropped,
// then one pair of enclosing quotes (" or ') dropped, at most MaxValueChars
// characters. Writing replaces the key's line where it stands, or adds the entry
// at the end of its section, or the section at the end of the text; every other
// line stays byte for byte. New and replaced lines end in CR LF.
//
// A value that holds a line break (CR or LF) cannot stand on one line as it
// is. It is written in double quotes with backslash escapes: "\r" for CR, "\n"
// for LF and "\\" for a backslash, e.g. MemoDTMFZAP1="12\r\n34". Reading turns
// such a value back: a value in double quotes whose every backslash starts one
// of these three escapes is decoded when what it decodes to is a value the
// writer escapes, one with a line break or one that would itself read as
// escaped (a text typed as "C:\new" with its quotes is written escaped too).
// So the file keeps one entry a line, no value can make or change another
// entry, every value reads back as written, and a value without a line break
// or such escapes is written exactly as it is.
class IniDocument {
public:
    static constexpr std::size_t MaxValueChars = 2047;

    IniDocument() = default;
    explicit IniDocument(const std::string& bytes);

    std::string bytes() const;

    // The value of an entry, or nothing when the section or key is absent.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readText(std::string_view section, std::string_view key,
                         const std::string& fallback) const;
    // An index: decimal with an optional sign, or hexadecimal after "$", "x",
    // "X", "0x" or "0X"; `fallback` when absent or no such number.
    int readIndex(std::string_view section, std::string_view key, int fallback) const;
    // A flag is set when its text reads as an index other than 0.
    bool readFlag(std::string_view section, std::string_view key, bool fallback) const;

    void writeText(std::string_view section, std::string_view key, const std::string& value);
    void writeIndex(std::string_view section, std::string_view key, int value);
    void writeFlag(std::string_view section, std::string_view key, bool value);

private:
    struct Line {
        std::string bytes; // with its line end, if any
        std::string_view content() const;
    };
    // Index of the first header of the section, or npos.
    std::size_t sectionLine(std::string_view section) const;
    // Index of the key's first entry in the section starting at `header`, or npos.
    std::size_t entryLine(std::size_t header, std::string_view key) const;
    // Where a new entry of the section starting at `header` goes.
    std::size_t endOfSection(std::size_t header) const;
    void insert(std::size_t at, std::string line);

    std::vector<Line> lines_;
};

// Reads an index from a text as readIndex does.
std::optional<int> parseIndex(std::string_view text);

// An INI file opened for one operation: read whole when opened, written whole
// by close. A missing, unreadable or foreign file reads as empty; status()
// tells which it was.
class IniFile {
public:
    explicit IniFile(std::string path);

    FileContent::Status status() const { return status_; }
    IniDocument& document() { return document_; }
    const IniDocument& document() const { return document_; }

    // Writes the document to the file through saveFile: replaced at once where
    // that keeps everything about the file, else written in place; false when
    // it cannot be written.
    [[nodiscard]] bool close();

private:
    std::string path_;
    FileContent::Status status_;
    IniDocument document_;
};
