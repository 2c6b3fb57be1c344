#pragma once

#include "dialer.h"

#include <string>

// What the dialer received, and the configuration its memory now holds in
// plain words.
std::string describeConfiguration(const SimulatedDialer& dialer);

// The written blocks, one line each: four hex digits of the address, a colon
// and the block's 16 bytes as 32 hex digits.
std::string memoryListing(const SimulatedDialer& dialer);
