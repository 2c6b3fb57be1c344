#pragma once

#include "image.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// One 16-byte block of the dialer's configuration memory.
using MemoryBlock = std::span<const std::uint8_t, 16>;
// The block of the dialer's memory at a block address.
using BlockLookup = std::function<MemoryBlock(BlockAddress)>;

// In plain words, what the dialer does with the configuration its memory
// holds: per input the SMS numbers, the activation and deactivation texts, the
// numbers called with a sound message and the polarity; the status SMS; per
// output the ringing numbers, DTMF codes, SMS commands and relay time; the
// clock. Entries left empty are skipped, a group with none reads "none";
// where the counts record or a deactivation flag disagrees with the entries
// (memory this programmer did not write), a note says what the dialer holds.
std::string describeMemory(const BlockLookup& blockAt);

// The same for the memory that sending the image leaves in the dialer: each
// record's frame, in transfer order, stored at its block address.
std::string describeImage(const ImageTable& table);
