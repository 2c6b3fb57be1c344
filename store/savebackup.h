#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The previous text of a file written in place, kept in the user's own cache
// folder while the write goes on, so that a write cut short (a crash, a kill,
// a disk that fails) loses nothing. A backup is named by the device and inode
// of its file, with the file's path recorded beside it; it is removed once the
// new text is on the disk.

// $XDG_CACHE_HOME/tarvik-programmer, else ~/.cache/tarvik-programmer; empty
// when the user has no home folder.
[[nodiscard]] std::string defaultBackupFolder();

class SaveBackup {
public:
    // The backup of `file` (an open file's status) in `folder`.
    SaveBackup(std::string folder, const struct stat& file);

    // Keeps `previousText` of the file at `path`, flushed to the disk, the
    // folder made when missing; 0, or the error number of the failure. A
    // backup left by a write that was cut short is kept as it is: it holds
    // the last whole text.
    [[nodiscard]] int keep(const std::string& path, std::string_view previousText);
    // Removes the backup `keep` made, once the new text is on the disk.
    void drop();

private:
    std::string folder_;
    std::string textPath_;
    std::string recordPath_;
    bool made_ = false;
};

// When a write in place of the file at `path` was cut short and its backup is
// still kept: moves the backup aside under a name of its own, so that it is
// told of once, and says where the previous text is kept.
[[nodiscard]] std::optional<std::string> leftBackupNotice(const std::string& folder,
                                                          const std::string& path);
