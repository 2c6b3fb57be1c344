#pragma once

#include <string_view>

// Writes every byte to `fd`, again after an interrupted or partial write.
// False when a write fails or takes nothing.
bool writeAll(int fd, std::string_view bytes);
