#pragma once

#include "codepage.h"
#include "image.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// One 16-byte block of the dialer's configuration memory.
using MemoryBlock = std::span<const std::uint8_t, 16>;
// The block of the dialer's memory at a block address.
using BlockLookup = std::function<MemoryBlock(BlockAddress)>;

// A value of a description line as shown: quoted texts as shownText shows
// them, or words ("5 s"); empty for a field left blank.
struct DescribedValue {
    std::string name; // "on", "off"; empty where the line holds one value
    std::string text;
};

// A filled-in entry of a list of numbers.
struct DescribedEntry {
    int position;
    std::string text;
    bool operator==(const DescribedEntry&) const = default;
};

// One line of a description: the values under a label, or a list's entries.
struct DescribedLine {
    std::string label;                  // "SMS on activation", "DTMF codes", "SMS to"
    std::vector<DescribedValue> values; // none for a list
    bool isList = false;
    std::vector<DescribedEntry> entries; // a list's filled-in entries, in order
    int capacity = 0;                    // a list's positions
    std::string entryName;               // a list's position, named alone: "ringing position"
    std::string note;                    // what the dialer holds where it disagrees
};

// An input, the status SMS, an output or the clock.
struct DescribedSection {
    std::string title;   // "Input 1"
    std::string heading; // the section's first line: "Input 1, normally closed"
    std::string summary; // what the heading says beyond the title: "normally closed"
    std::vector<DescribedValue> settings; // what the summary is made of, each by name
    std::vector<DescribedLine> lines;
};

using Description = std::vector<DescribedSection>;

// What the dialer does with the configuration its memory holds: per input the
// SMS numbers, the activation and deactivation texts, the numbers called with
// a sound message and the polarity; the status SMS; per output the ringing
// numbers, DTMF codes, SMS commands and relay time; the clock. Where the
// counts record or a deactivation flag disagrees with the entries (memory
// this programmer did not write), a note says what the dialer holds. Texts
// are read in `page`.
Description describedMemory(const BlockLookup& blockAt, CodePage page);

// The same for the memory that sending the image leaves in the dialer: each
// record's frame, in transfer order, stored at its block address.
Description describedImage(const ImageTable& table, CodePage page);

// A blank value as every description shows it: "none".
std::string orNone(const std::string& text);

// A line's values as describe shows them after the label: "on \"12\", off none".
std::string valuesText(const DescribedLine& line);

// A description in plain words, as `describe` prints it: entries left empty
// are skipped, a blank value or a list with no entries reads "none", long
// lists wrap at 80 columns.
std::string describeText(const Description& description);

// describeText of describedMemory and of describedImage.
std::string describeMemory(const BlockLookup& blockAt, CodePage page);
std::string describeImage(const ImageTable& table, CodePage page);
