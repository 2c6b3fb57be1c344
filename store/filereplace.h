#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Whole-file reads, crash-safe replacement and careful saving, shared by the
// configuration file and the settings store.

struct FileContent {
    enum class Status { Read, Missing, Unreadable };
    Status status;
    std::string bytes; // the file's bytes when read
};

// The folder of a file's path: "." for a bare name, "/" for one in the root.
[[nodiscard]] std::string folderOf(const std::string& path);

// A path whose file or folder does not exist is missing; anything but a
// regular file (a folder, a FIFO, a device), or a file that cannot be opened or
// read, is unreadable. Never waits for a writer or a device.
[[nodiscard]] FileContent readFile(const std::string& path);

// Whether an existing file may be written: its mode has a write bit (a file
// marked read-only stays so even for root) and the user may write it. A path
// with no file gives true.
[[nodiscard]] bool isWritableFile(const std::string& path);

// Replaces the file at `path` by `content`: the bytes go to a temporary file
// beside it (".name.new" for "name"), are flushed to the disk and renamed over
// the old file, so that the path holds either the old or the new content whole,
// even after a crash. A replace that is killed leaves that one file behind; the
// next replace of the same file removes it. Replaces of the same file by several
// writers take turns. A replaced file keeps its
// permissions (and its owner where allowed); a new one gets `newFileMode`, or
// the usual 0666 less the umask. A symbolic link keeps leading to the replaced
// file. On failure the old file is untouched and false comes back.
[[nodiscard]] bool replaceFile(const std::string& path, std::string_view content,
                               std::optional<mode_t> newFileMode = std::nullopt);

// What a replace would change of an existing file, and whether its folder
// allows a replace at all.
struct ReplaceFacts {
    bool folderWritable = true;
    nlink_t links = 1;
    bool ownerKept = true; // the new file can be given the old file's owner and group
};

enum class SaveMethod { Replace, InPlace };

// A replace where it keeps everything (the folder may be written, the file has
// one name, its owner and group can be kept); otherwise the file is written in
// place.
[[nodiscard]] SaveMethod chooseSaveMethod(const ReplaceFacts& facts);

// Writes `content` to the file at `path` as a careful editor does: by a replace
// where that keeps everything about the file, else by truncating and writing
// the file itself (its owner, links and mode stay). A new file is made by a
// replace. False, with nothing changed, for anything but a regular file or a
// file that isWritableFile refuses; a write in place that fails half-way can
// leave the file short.
[[nodiscard]] bool saveFile(const std::string& path, std::string_view content);
