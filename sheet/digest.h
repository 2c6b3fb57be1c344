#pragma once

#include "core/image.h"

#include <string>

// SHA-256, in hexadecimal, of the frames without the clock record's: the same
// configuration gives the same digest whenever it is sent.
std::string configurationDigest(const ImageTable& table);
