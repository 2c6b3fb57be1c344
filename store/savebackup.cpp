/*
 * Keeps a file's previous text aside while a new text is written over it, and finds that copy
 * again when the write was cut short. SaveBackup::keep puts the text and its record into a
 * BackupFolder before the write, and drop removes them after it. findLeftBackup later compares the
 * file with both through isLeft, and restoreBackup or discardBackup removes the copy. The two
 * sides meet through a key made from the file's device and inode, and through the same preferred
 * folder.
 */
#include "savebackup.h"

#include "filereplace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr mode_t BackupMode = 0600; // the user's own text
constexpr mode_t FolderMode = 0700;
constexpr const char* FolderName = "tarvik-programmer";

// The key follows the file rather than its path: device 2049 and inode 131 give "2049-131" under
// whatever name the file is reached.
std::string keyOf(const struct stat& file) {
    return std::to_string(file.st_dev) + "-" + std::to_string(file.st_ino);
}

std::string recordNameOf(const std::string& key) {
    return key + ".path";
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ownedHere(const struct stat& info) {
    return info.st_uid == ::geteuid();
}

// Makes the folders of `path` that are missing, for the user alone, each
// only inside a folder of the user's own.
bool makeOwnFolders(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    const std::string parent = folderOf(path);
    // The recursion climbs to the first folder that exists and creates the missing ones on the way
    // back down; a path that is its own parent ends the climb.
    if (parent == path || !makeOwnFolders(parent)) {
        return false;
    }
    if (::stat(parent.c_str(), &info) != 0 || !ownedHere(info)) {
        errno = EACCES;
        return false;
    }
    // EEXIST means the folder appeared in the meantime, which serves as well.
    return ::mkdir(path.c_str(), FolderMode) == 0 || errno == EEXIST;
}

// A text's length and its 64-bit FNV-1a hash: enough to tell the text a
// write meant to leave from what a write cut short left.
std::string digestOf(std::string_view text) {
    // An empty text gives "0:cbf29ce484222325", so a digest is never empty and cannot equal the
    // empty one of a record without a digest.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(text.size()) + ":" + hex;
}

// A backup's record: the file's path, then on a line of its own the digest
// of the text written over it (none in a record of an earlier version).
struct Record {
    std::string path;
    std::string digest;
};

Record recordOf(const std::string& bytes) {
    // The last line feed is the one that divides, since a path may itself contain line feeds and a
    // digest cannot.
    const auto lineEnd = bytes.rfind('\n');
    if (lineEnd == std::string::npos) {
        return {bytes, {}};
    }
    return {bytes.substr(0, lineEnd), bytes.substr(lineEnd + 1)};
}

void removeBackup(const BackupFolder& folder, const std::string& key) {
    ::unlink(folder.entry(key).c_str());
    ::unlink(folder.entry(recordNameOf(key)).c_str());
}

// Whether the backup `key` in `folder` was left by a write cut short, the
// file holding `current`; one that is whole but not left is removed.
bool isLeft(const BackupFolder& folder, const std::string& key, std::string_view current) {
    const FileContent record = readFile(folder.entry(recordNameOf(key)));
    const FileContent text = readFile(folder.entry(key));
    if (record.status != FileContent::Status::Read || text.status != FileContent::Status::Read) {
        return false; // none, or one that its write never finished making
    }
    // Either the whole new text arrived, or the file still holds the previous one; in both cases
    // the copy has nothing to add. Any other content counts as cut short.
    if (recordOf(record.bytes).digest == digestOf(current) || text.bytes == current) {
        removeBackup(folder, key);
        return false;
    }
    return true;
}

} // namespace

std::string defaultBackupFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return std::string(cache) + "/" + FolderName;
    }
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.cache/" + FolderName;
}

// Tries the preferred folder, then the runtime one, and keeps the first that take() accepts;
// relative paths are passed over. Only Make goes on to a new folder under /tmp. error_ starts as
// ENOENT for the case that there is no candidate at all.
BackupFolder::BackupFolder(const std::string& preferred, Use use) {
    std::vector<std::pair<std::string, std::string>> candidates;
    if (!preferred.empty() && preferred.front() == '/') {
        candidates.emplace_back(folderOf(preferred), baseName(preferred));
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        candidates.emplace_back(runtime, FolderName);
    }
    error_ = ENOENT;
    for (const auto& [parent, name] : candidates) {
        if (take(parent, name, use)) {
            return;
        }
    }
    if (use == Use::Make) {
        std::string pattern = "/tmp/" + std::string(FolderName) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = errno;
            return;
        }
        madeHere_ = take("/tmp", baseName(pattern), Use::Find);
    }
}

BackupFolder::~BackupFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (madeHere_) {
        ::rmdir(path_.c_str()); // only when nothing is kept in it
    }
}

bool BackupFolder::take(const std::string& parent, const std::string& name, Use use) {
    path_ = parent == "/" ? "/" + name : parent + "/" + name;
    if (use == Use::Make && !makeOwnFolders(parent)) {
        error_ = errno;
        return false;
    }
    // The folder is made and opened through one descriptor of its parent, so both steps act in the
    // same directory even if the path is renamed between them.
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        error_ = errno;
        return false;
    }
    struct stat info {};
    bool made = false;
    if (use == Use::Make && ::fstat(parentFd, &info) == 0 && ownedHere(info)) {
        made = ::mkdirat(parentFd, name.c_str(), FolderMode) == 0;
    }
    // A folder that already exists makes mkdirat fail, which is no error: opening decides.
    // O_NOFOLLOW refuses a symbolic link of that name.
    const int fd =
        ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved before close, which may change errno.
    error_ = errno;
    ::close(parentFd);
    if (fd < 0) {
        return false;
    }
    if (made) {
        // Whatever the umask took away.
        [[maybe_unused]] const bool modeSet = ::fchmod(fd, FolderMode) == 0;
    }
    // Checked on the open descriptor, so the folder judged is the one used. It must be the user's
    // own with mode exactly 0700; 0750 is refused.
    if (::fstat(fd, &info) != 0 || !ownedHere(info) || (info.st_mode & 07777) != FolderMode) {
        ::close(fd);
        error_ = EACCES;
        return false;
    }
    fd_ = fd;
    return true;
}

// Goes through the open descriptor, so files are reached in this very folder even if its path
// changes. Such a name works only in this process and while this object lives.
std::string BackupFolder::entry(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

// For a missing path it starts from the nearest folder that exists, then climbs while the device
// number stays the same: with a volume mounted at /media/stick, /media/stick/a/b gives
// /media/stick.
std::string mountPointOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return path == "/" || path.empty() ? "/" : mountPointOf(folderOf(path));
    }
    std::string point = path;
    while (point != "/") {
        const std::string parent = folderOf(point);
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != info.st_dev) {
            break;
        }
        point = parent;
    }
    return point;
}

SaveBackup::SaveBackup(std::string preferred, const struct stat& file)
    : preferred_(std::move(preferred)), key_(keyOf(file)) {}

// Does not call drop, so a copy not dropped stays for findLeftBackup.
SaveBackup::~SaveBackup() = default;

int SaveBackup::keep(const std::string& path, std::string_view previousText,
                     std::string_view newText) {
    folder_.emplace(preferred_, BackupFolder::Use::Make);
    if (!folder_->found()) {
        return folder_->error();
    }
    // A copy left by an earlier write is not overwritten, as the file now holds only what that
    // write left; made_ stays false, so drop leaves the copy alone.
    if (isLeft(*folder_, key_, previousText)) {
        return 0;
    }
    const ReplaceOptions options{BackupMode, false, LockWait};
    const std::string record = path + "\n" + digestOf(newText);
    // The text goes first and the record second, so that isLeft, which needs both, passes over a
    // new copy whose record was not yet written.
    for (const auto& [file, text] :
         {std::pair<std::string, std::string_view>(folder_->entry(key_), previousText),
          {folder_->entry(recordNameOf(key_)), record}}) {
        const WriteOutcome written = replaceFile(file, text, options);
        if (!written) {
            return written.error != 0 ? written.error : EIO;
        }
    }
    made_ = true;
    return 0;
}

void SaveBackup::drop() {
    if (made_) {
        removeBackup(*folder_, key_);
    }
}

std::string SaveBackup::folder() const {
    return folder_ ? folder_->path() : preferred_;
}

// May delete a copy as well as find one, since isLeft removes a copy that is no longer needed.
std::optional<LeftBackup> findLeftBackup(const std::string& preferred, const std::string& path) {
    struct stat file {};
    const FileContent current = readFile(path);
    if (current.status != FileContent::Status::Read || ::stat(path.c_str(), &file) != 0) {
        return std::nullopt;
    }
    const BackupFolder folder(preferred, BackupFolder::Use::Find);
    const std::string key = keyOf(file);
    if (!folder.found() || !isLeft(folder, key, current.bytes)) {
        return std::nullopt;
    }
    const FileContent record = readFile(folder.entry(recordNameOf(key)));
    // The recorded path can differ from the one asked for if the file was renamed since. The kept
    // path is built from the folder's own path, as an entry() name ends with the folder object.
    return LeftBackup{recordOf(record.bytes).path, folder.path() + "/" + key, key};
}

std::string noticeOf(const LeftBackup& backup) {
    return "A Save of " + backup.file + " was cut short; its previous text is kept in " +
           backup.kept;
}

bool restoreBackup(const std::string& preferred, const LeftBackup& backup,
                   const std::string& path) {
    const BackupFolder folder(preferred, BackupFolder::Use::Find);
    const FileContent previous = folder.found() ? readFile(folder.entry(backup.key))
                                                : FileContent{FileContent::Status::Missing, {}};
    // The copy is discarded only after the save has succeeded, so a failure leaves it for another
    // try.
    if (previous.status != FileContent::Status::Read ||
        !saveFile(path, previous.bytes, {LockWait, preferred})) {
        return false;
    }
    discardBackup(preferred, backup);
    return true;
}

void discardBackup(const std::string& preferred, const LeftBackup& backup) {
    const BackupFolder folder(preferred, BackupFolder::Use::Find);
    if (folder.found()) {
        removeBackup(folder, backup.key);
    }
}
