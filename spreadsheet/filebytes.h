#pragma once

#include <string>

// The bytes of a list file at `path` (in the file system's encoding): AppError
// "Unable to read PATH (reason)" when it is missing, no regular file, larger
// than a list can be (64 MiB), or cannot be read.
std::string readListFile(const std::string& path);
