#include "savebackup.h"

#include "filereplace.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr mode_t BackupMode = 0600; // the user's own text
constexpr mode_t FolderMode = 0700;
constexpr const char* FolderName = "tarvik-programmer";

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
    if (parent == path || !makeOwnFolders(parent)) {
        return false;
    }
    if (::stat(parent.c_str(), &info) != 0 || !ownedHere(info)) {
        errno = EACCES;
        return false;
    }
    return ::mkdir(path.c_str(), FolderMode) == 0 || errno == EEXIST;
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
    const int fd =
        ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error_ = errno;
    ::close(parentFd);
    if (fd < 0) {
        return false;
    }
    if (made) {
        // Whatever the umask took away.
        [[maybe_unused]] const bool modeSet = ::fchmod(fd, FolderMode) == 0;
    }
    if (::fstat(fd, &info) != 0 || !ownedHere(info) || (info.st_mode & 07777) != FolderMode) {
        ::close(fd);
        error_ = EACCES;
        return false;
    }
    fd_ = fd;
    return true;
}

std::string BackupFolder::entry(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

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

SaveBackup::~SaveBackup() = default;

int SaveBackup::keep(const std::string& path, std::string_view previousText) {
    folder_.emplace(preferred_, BackupFolder::Use::Make);
    if (!folder_->found()) {
        return folder_->error();
    }
    const std::string textPath = folder_->entry(key_);
    const std::string recordPath = folder_->entry(recordNameOf(key_));
    if (::access(recordPath.c_str(), F_OK) == 0 && ::access(textPath.c_str(), F_OK) == 0) {
        return 0;
    }
    const ReplaceOptions options{BackupMode, false, LockWait};
    for (const auto& [file, text] :
         {std::pair<const std::string&, std::string_view>(textPath, previousText),
          {recordPath, path}}) {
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
        ::unlink(folder_->entry(key_).c_str());
        ::unlink(folder_->entry(recordNameOf(key_)).c_str());
    }
}

std::string SaveBackup::folder() const {
    return folder_ ? folder_->path() : preferred_;
}

std::optional<std::string> leftBackupNotice(const std::string& preferred, const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        return std::nullopt;
    }
    const BackupFolder folder(preferred, BackupFolder::Use::Find);
    if (!folder.found()) {
        return std::nullopt;
    }
    const std::string key = keyOf(file);
    const std::string textPath = folder.entry(key);
    const FileContent record = readFile(folder.entry(recordNameOf(key)));
    if (record.status != FileContent::Status::Read || ::access(textPath.c_str(), F_OK) != 0) {
        return std::nullopt;
    }
    const std::string keptName =
        baseName(record.bytes) + "." + key + "." + std::to_string(std::time(nullptr));
    if (::rename(textPath.c_str(), folder.entry(keptName).c_str()) != 0) {
        return std::nullopt;
    }
    ::unlink(folder.entry(recordNameOf(key)).c_str());
    return "A Save of " + record.bytes + " was cut short; its previous text is kept in " +
           folder.path() + "/" + keptName;
}
