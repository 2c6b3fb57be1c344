#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Whole-file reads and crash-safe replacement, shared by the configuration
// file and the settings store.

struct FileContent {
    enum class Status { Read, Missing, Unreadable };
    Status status;
    std::string bytes; // the file's bytes when read
};

// The folder of a file's path: "." for a bare name, "/" for one in the root.
[[nodiscard]] std::string folderOf(const std::string& path);

// A path whose file or folder does not exist is missing; a folder, or a file
// that cannot be opened or read, is unreadable.
[[nodiscard]] FileContent readFile(const std::string& path);

// Whether an existing file may be written: its mode has a write bit (a file
// marked read-only stays so even for root) and the user may write it. A path
// with no file gives true.
[[nodiscard]] bool isWritableFile(const std::string& path);

// Replaces the file at `path` by `content`: the bytes go to a new file in the
// same folder, are flushed to the disk and renamed over the old file, so that
// the path holds either the old or the new content whole, even after a crash.
// A replaced file keeps its permissions (and its owner where allowed); a new
// one gets `newFileMode`, or the usual 0666 less the umask. A symbolic link
// keeps leading to the replaced file. On failure the old file is untouched and
// false comes back.
[[nodiscard]] bool replaceFile(const std::string& path, std::string_view content,
                               std::optional<mode_t> newFileMode = std::nullopt);
