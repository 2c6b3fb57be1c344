#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The previous text of a file written in place, kept in the user's own cache
// folder while the write goes on, so that a write cut short (a crash, a kill,
// a disk that fails) loses nothing. A backup is named by the device and inode
// of its file, with a record beside it of the file's path and the digest of
// the new text; it is removed once the new text is on the disk. One found
// later is left by a write that was cut short, unless the file holds the new
// text (the write ended before the backup could be removed) or the backup's
// own text again (put back, or never written over).

// $XDG_CACHE_HOME/tarvik-programmer, else ~/.cache/tarvik-programmer; empty
// when the user has no home folder.
[[nodiscard]] std::string defaultBackupFolder();

// A folder backups are kept in, held open, and only one of the process's own:
// owned by its effective user, mode 0700, and not a symbolic link, so that
// no other user can read the texts kept or lead their writing elsewhere (as a
// user could for root, whose Save under sudo -E keeps the user's HOME). The
// folder asked for is used when it is such a folder; otherwise
// $XDG_RUNTIME_DIR/tarvik-programmer when that one is; otherwise, where one
// is to be made, a private folder made anew under /tmp. A missing folder is
// made only inside a folder of the process's own, so that none is left in
// another user's home owned by someone else.
class BackupFolder {
public:
    enum class Use { Find, Make };

    BackupFolder(const std::string& preferred, Use use);
    ~BackupFolder();
    BackupFolder(const BackupFolder&) = delete;
    BackupFolder& operator=(const BackupFolder&) = delete;

    [[nodiscard]] bool found() const { return fd_ >= 0; }
    // Its path, as the user knows it: the last one tried when none was found.
    [[nodiscard]] const std::string& path() const { return path_; }
    // Why no folder was found: the system's code.
    [[nodiscard]] int error() const { return error_; }
    // A name inside it, reached through the open folder, so that a folder
    // put in its place meanwhile is never used.
    [[nodiscard]] std::string entry(const std::string& name) const;

private:
    bool take(const std::string& parent, const std::string& name, Use use);

    int fd_ = -1;
    std::string path_;
    int error_ = 0;
    bool madeHere_ = false; // a private folder of /tmp, removed again when left empty
};

// The mount point of the file system that `path` is on: the disk a full
// folder is named by.
[[nodiscard]] std::string mountPointOf(const std::string& path);

class SaveBackup {
public:
    // The backup of `file` (an open file's status) in the backup folder
    // `preferred` asks for.
    SaveBackup(std::string preferred, const struct stat& file);
    ~SaveBackup();
    SaveBackup(const SaveBackup&) = delete;
    SaveBackup& operator=(const SaveBackup&) = delete;

    // Keeps `previousText` of the file at `path` before `newText` is written
    // over it, flushed to the disk; 0, or the error number of the failure,
    // and folder() says where it was to be kept. A backup left by a write
    // that was cut short is kept as it is: it holds the last whole text.
    [[nodiscard]] int keep(const std::string& path, std::string_view previousText,
                           std::string_view newText);
    // Removes the backup `keep` made, once the new text is on the disk.
    void drop();
    // The backup folder's path; empty when the user has none at all.
    [[nodiscard]] std::string folder() const;

private:
    std::string preferred_;
    std::string key_;
    std::optional<BackupFolder> folder_;
    bool made_ = false;
};

// The backup a write in place of a file left when it was cut short.
struct LeftBackup {
    std::string file; // the path the write was to, as its record holds it
    std::string kept; // the backup's path, where the file's previous text is
    std::string key;  // its name in the backup folder
};

// The backup left for the file at `path` in the backup folder `folder` asks
// for, if any; one that is not left (see above) is removed on the way.
[[nodiscard]] std::optional<LeftBackup> findLeftBackup(const std::string& folder,
                                                       const std::string& path);

// "A Save of FILE was cut short; its previous text is kept in KEPT"
[[nodiscard]] std::string noticeOf(const LeftBackup& backup);

// Puts the previous text back into the file at `path` and removes the
// backup; false, the backup kept, when it cannot be read or the file written.
[[nodiscard]] bool restoreBackup(const std::string& folder, const LeftBackup& backup,
                                 const std::string& path);

// Removes the backup: the file keeps the text it holds.
void discardBackup(const std::string& folder, const LeftBackup& backup);
