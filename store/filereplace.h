#pragma once

#include "savebackup.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Whole-file reads, crash-safe replacement and careful saving, shared by the
// configuration file and the settings store.

struct FileContent {
    enum class Status { Read, Missing, Unreadable, TooLarge };
    Status status;
    std::string bytes; // the file's bytes when read
    // Why it was not read: the system's code; EISDIR for a folder, EINVAL for
    // anything else that is not a regular file.
    int error = 0;
};

// The largest file read whole (a configuration file is some kilobytes): a
// larger one is refused (error EFBIG) before it is read.
inline constexpr std::size_t MaxFileBytes = std::size_t{64} << 20;

// The folder of a file's path: "." for a bare name, "/" for one in the root.
[[nodiscard]] std::string folderOf(const std::string& path);

// A path whose file or folder does not exist is missing; anything but a
// regular file (a folder, a FIFO, a device), or a file that cannot be opened or
// read, is unreadable; one larger than MaxFileBytes is too large. Never waits
// for a writer or a device.
[[nodiscard]] FileContent readFile(const std::string& path);

// The bytes of a file that must be read: AppError "Unable to read PATH" when
// it is missing or unreadable, "Unable to read PATH (File too large)" when
// it is too large.
[[nodiscard]] std::string readFileBytes(const std::string& path);

// readFile without following a symbolic link: a link is unreadable.
[[nodiscard]] FileContent readPlainFile(const std::string& path);

// How long a writer waits for another writer of the same file to finish
// before it gives up.
inline constexpr std::chrono::milliseconds LockWait{5000};

// Takes the exclusive lock of the open file `fd`, trying for at most `wait`:
// false when another holder kept it all that time. Where the file system has
// no locks, true at once: writers go on without taking turns.
[[nodiscard]] bool lockWithin(int fd, std::chrono::milliseconds wait);

// Opens a file of a folder that others may write, with `flags` (O_CREAT and
// `mode` to make it): never through a symbolic link (-1 with errno ELOOP), and
// only a regular file (-1 with errno EINVAL for anything else, a FIFO or a
// device not waited for). O_NOCTTY and O_CLOEXEC are added.
[[nodiscard]] int openPlainFile(const std::string& path, int flags, mode_t mode = 0);

// Reads the rest of the open file `fd`: too large, without reading it, when
// the file is larger than `limit`, and when it grows beyond it while read.
[[nodiscard]] FileContent readRest(int fd, std::size_t limit = MaxFileBytes);

// Whether an existing file may be written: its mode has a write bit (a file
// marked read-only stays so even for root) and the user may write it. A path
// with no file gives true.
[[nodiscard]] bool isWritableFile(const std::string& path);

// What a write came to.
struct [[nodiscard]] WriteOutcome {
    enum class Status { Written, Busy, Failed };
    Status status = Status::Written;
    // Why it failed, where that is worth telling: the disk is full.
    int error = 0;
    // The folder the file's previous text could not be kept in, when that
    // was the failure (its own disk full, say): not the file's.
    std::optional<std::string> backupFolder{};

    explicit operator bool() const { return status == Status::Written; }
};

struct ReplaceOptions {
    // The mode of a new file; the usual 0666 less the umask when not given.
    std::optional<mode_t> newFileMode;
    // A symbolic link keeps leading to the replaced file; where links are not
    // followed, a link at the path is refused.
    bool followLinks = true;
    // How long to wait for another replace of the same file.
    std::chrono::milliseconds lockWait = LockWait;
};

// Replaces the file at `path` by `content`: the bytes go to a temporary file
// beside it (".name.new" for "name", created anew without following a link),
// are flushed to the disk and renamed over the old file, so that the path
// holds either the old or the new content whole, even after a crash. A replace
// that is killed leaves that one file behind; the next replace of the same
// file removes it. Where that name cannot be taken (another user's file in a
// folder with the sticky bit), a name of its own with a random ending is used.
// Replaces of the same file by several writers take turns: Busy when another
// one went on for longer than the wait. A replaced file keeps its permissions
// (and its owner where allowed); the temporary file is readable by its writer
// alone until it holds the whole text, and only then given them. On failure the old file is
// untouched; the error is EPERM when the folder lets no one but the file's owner replace it.
WriteOutcome replaceFile(const std::string& path, std::string_view content,
                         const ReplaceOptions& options = {});

struct SaveOptions {
    // How long to wait for another writer of the same file.
    std::chrono::milliseconds lockWait = LockWait;
    // Where a write in place keeps the previous text while it goes on.
    std::string backupFolder = defaultBackupFolder();
    // A file with other names is refused (error EMLINK): one in a folder
    // that others may write, where any name may be given to any file.
    bool singleName = false;
};

// Writes `content` over the regular file at `path` itself, opened without
// following a link, so that its owner, its links and its mode stay, as
// carefully as a replace: under an exclusive lock on the file (Busy when
// another writer holds it longer than the wait), the new length is reserved
// on the disk first, so that a full disk is found while the file is whole
// (error ENOSPC), and the previous text is kept as a backup (savebackup.h);
// only then is the file written from the start, cut to the new length and
// flushed, and the backup removed. Nothing is changed when the length or the
// backup cannot be had. A file that another program replaced while this one
// waited for the lock is left alone and the name opened again; Busy when it
// is replaced each time.
WriteOutcome writeInPlace(const std::string& path, std::string_view content,
                          const SaveOptions& options = {});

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
// where that keeps everything about the file, else by writing the file itself
// (writeInPlace). A new file is made by a replace. Failed,
// with nothing changed, for anything but a regular file or a file that
// isWritableFile refuses.
WriteOutcome saveFile(const std::string& path, std::string_view content,
                      const SaveOptions& options = {});
