#pragma once

#include "filereplace.h"
#include "storedtext.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// An INI text as the profile functions treat it. Section and key names compare
// without regard to case. Reading takes the key's first entry in the section's
// first occurrence: the text after the first "=", blanks at both ends dropped,
// then one pair of enclosing quotes (" or ') dropped, at most MaxValueChars
// characters. Writing replaces the key's line where it stands, or adds the entry
// at the end of its section, or the section at the end of the text; every other
// line stays byte for byte. A line ends in LF, CR LF or CR alone.
//
// A value that holds a line break (CR or LF) cannot stand on one line as it
// is. It is written in double quotes with backslash escapes: "\r" for CR, "\n"
// for LF and "\\" for a backslash, e.g. MemoDTMFZAP1="12\r\n34". Reading turns
// such a value back: a value in double quotes whose every backslash starts one
// of these three escapes is decoded when what it decodes to is a value the
// writer escapes, one with a line break or one that would itself read as
// escaped (a text typed as "C:\new" with its quotes is written escaped too).
// So the file keeps one entry a line, no value can make or change another
// entry, every escaped value reads back as written, and a value without a line
// break or such escapes is written exactly as it is.
class IniDocument {
public:
    static constexpr std::size_t MaxValueChars = 2047;

    IniDocument() = default;
    // A text read once into an index: the first section of each name, and
    // for each section whose keys are asked for, its lines and the first
    // entry of each key. The text may be in any form StoredText knows; the
    // document is written back in the same form. New and replaced lines end
    // in CR LF, or in CR alone when the text's first line does, or in LF when
    // every line does. A section is
    // split into its lines when a key of it is first read, so one document is
    // read from one thread at a time.
    explicit IniDocument(std::string bytes);
    // The index points into the document's own text: a document is moved,
    // never copied.
    IniDocument(IniDocument&&) = default;
    IniDocument& operator=(IniDocument&&) = default;

    std::string bytes() const&;
    // The same bytes, made in the document's own buffer where its form
    // allows; the document is empty afterwards.
    std::string bytes() &&;

    // The value of an entry, or nothing when the section or key is absent.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readText(std::string_view section, std::string_view key,
                         const std::string& fallback) const;
    // An index: decimal with an optional sign, or hexadecimal after "$", "x",
    // "X", "0x" or "0X"; `fallback` when absent or no such number.
    int readIndex(std::string_view section, std::string_view key, int fallback) const;
    // A flag is set when its text reads as an index other than 0.
    bool readFlag(std::string_view section, std::string_view key, bool fallback) const;

    // A replaced entry keeps the file's spelling of its key; an entry that
    // reads as `value` already is left as it stands.
    void writeText(std::string_view section, std::string_view key, const std::string& value);

    // The texts an index and a flag are written as: decimal, and "1" or "0".
    static std::string indexText(int value) { return std::to_string(value); }
    static std::string flagText(bool value) { return value ? "1" : "0"; }

private:
    struct FoldedHash {
        std::size_t operator()(std::string_view name) const;
    };
    struct SameName {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    template <typename Value>
    using ByName = std::unordered_map<std::string_view, Value, FoldedHash, SameName>;

    struct Line {
        std::string_view bytes;      // with its line end, if any
        std::size_t from;            // where it stands in the text, or npos for a written line
        std::string_view key = {};   // an entry's key, empty for any other line
        std::string_view value = {}; // an entry's value as it stands after the "="
        bool first = false;          // the first entry of its key, the one reading finds
        bool lineEndAdded = false;
        std::string_view content() const;
    };
    // The line of each key's first entry in a section, found by the key
    // without regard to case: open addressing in one array, so that indexing
    // a section allocates once rather than once for each entry.
    class EntryIndex {
    public:
        // The line of the first entry of `key`, or 0 (the header's line).
        std::size_t find(std::string_view key, const std::vector<Line>& lines) const;
        // Indexes the entry at `line`, marking it first, unless its key has an
        // entry already.
        void add(std::size_t line, std::vector<Line>& lines);
        void reserve(std::size_t entries);

    private:
        struct Slot {
            std::size_t hash;
            std::size_t line; // 0 for an empty slot
        };
        std::vector<Slot> slots_;
        std::size_t count_ = 0;
    };
    // A section split into its lines, the header first.
    struct OpenSection {
        std::size_t begin, end; // its place in the text; npos for one added by a write
        std::vector<Line> lines;
        EntryIndex entries;
        std::size_t entriesEnd = 1; // after the last line that is not blank
        std::size_t lastFound = 0;  // the entry last found; the next key is tried after it
    };
    // The first section of a name: its place in the text until a key of it
    // is asked for, then its lines.
    struct Section {
        std::size_t begin, end;
        std::size_t lines = 0; // counted by the scan, so opening it allocates once
        mutable OpenSection* open = nullptr;
    };
    struct Piece {
        std::size_t from; // a part of the text, or npos for `bytes`
        std::string_view bytes;
    };

    // The first section of a name, or null. The section last found is tried
    // first, and then the entry after the one last found: a configuration is
    // read and written in the order of its file, so most names are found
    // without hashing them.
    const Section* sectionNamed(std::string_view name) const;
    static std::size_t entryLine(OpenSection& section, std::string_view key);
    OpenSection& opened(const Section& section) const;
    OpenSection& added(std::string_view section);
    std::string_view written(std::string line);
    // The document as parts of its text and written lines, in order.
    std::vector<Piece> pieces() const;

    // Behind a pointer, so that moving the document keeps the text where the
    // index points.
    std::unique_ptr<StoredText> text_ = std::make_unique<StoredText>();
    std::string_view lineEnd_ = "\r\n";
    ByName<Section> sections_;
    mutable const ByName<Section>::value_type* lastSection_ = nullptr;
    mutable std::deque<OpenSection> open_; // in the order they were opened
    std::deque<std::string> writtenLines_; // never moved, so lines can point into them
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
    // that keeps everything about the file, else written in place; the outcome
    // tells why it could not be written. The document is handed over: it is
    // empty afterwards.
    WriteOutcome close(const SaveOptions& options = {});

private:
    std::string path_;
    FileContent::Status status_;
    IniDocument document_;
};
