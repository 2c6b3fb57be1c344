#pragma once

#include "dialer.h"

#include <string>

// The dialer's memory read back as a configuration: every phone number, DTMF
// code and SMS text that is filled in, under its field's name, then the
// counts, the settings and the clock.
std::string describeConfiguration(const SimulatedDialer& dialer);

// The written blocks, one line each: four hex digits of the address, a colon
// and the block's 16 bytes as 32 hex digits.
std::string memoryListing(const SimulatedDialer& dialer);
