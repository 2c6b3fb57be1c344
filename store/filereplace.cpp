#include "filereplace.h"

#include "core/error.h"
#include "posix/writeall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often a lock held by another writer is tried again.
constexpr std::chrono::milliseconds LockRetry{5};

// How often a write in place opens its file again when the file was replaced
// while it waited for the lock.
constexpr int MaxReopens = 10;

// Looks up the file at `path` into `info`, the link itself where links are
// not followed: false when there is none.
bool lookUp(const std::string& path, bool followLinks, struct stat& info) {
    return (followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0;
}

// Why a file looked up is not to be opened: ELOOP for a link that is not
// followed, EINVAL for anything but a regular file; 0 for a regular file.
int refusalOf(const struct stat& info) {
    return S_ISREG(info.st_mode) ? 0 : S_ISLNK(info.st_mode) ? ELOOP : EINVAL;
}

// Opens a regular file without waiting. Anything else is refused before it is
// opened, since opening a device can act on it (a serial port raises its modem
// lines); O_NONBLOCK keeps the open of a FIFO that takes the file's place
// meanwhile from waiting for a peer, and the type is checked again on what was
// opened. -1 with errno ENOENT or ENOTDIR when there is no such file, ELOOP
// for a link that is not followed, EINVAL for anything but a regular file.
int openChecked(const std::string& path, int flags, mode_t mode, bool followLinks) {
    struct stat info {};
    if (lookUp(path, followLinks, info) && refusalOf(info) != 0) {
        errno = refusalOf(info);
        return -1;
    }
    const int noFollow = followLinks ? 0 : O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags | noFollow | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EISDIR || errno == ENXIO) {
            errno = EINVAL;
        }
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// readFile, through a symbolic link or, where links are not followed, not.
FileContent readChecked(const std::string& path, bool followLinks) {
    const int fd = openChecked(path, O_RDONLY, 0, followLinks);
    if (fd < 0) {
        int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        struct stat info {};
        if (error == EINVAL && lookUp(path, followLinks, info) && S_ISDIR(info.st_mode)) {
            error = EISDIR;
        }
        return {
            missing ? FileContent::Status::Missing : FileContent::Status::Unreadable, {}, error};
    }
    FileContent content = readRest(fd);
    ::close(fd);
    return content;
}

std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                    std::chrono::milliseconds(0));
}

// Whether the name `path` still leads to the file open as `fd`.
bool nameLeadsTo(const std::string& path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The temporary file that replacing `path` writes: hidden beside it.
std::string temporaryPathOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + ".new";
}

// Creates the file `path` for writing, never through a link and never one
// that exists already, readable by its maker alone until it is written whole.
int createNew(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The mode a new file is usually given: 0666 less the process's umask, read
// without changing it (setting it to read it would race other threads).
mode_t usualNewFileMode() {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) {
            mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

// An open temporary file and its name; no file when it could not be made.
struct Temporary {
    int fd = -1;
    std::string path;
    WriteOutcome::Status status = WriteOutcome::Status::Failed;
};

// A temporary file of a name no one else uses: the usual name and a random
// ending.
Temporary uniqueTemporary(const std::string& usualPath) {
    static constexpr std::string_view Letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, Letters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = usualPath + ".";
        for (int i = 0; i < 6; ++i) {
            path += Letters[pick(random)];
        }
        const int fd = createNew(path);
        if (fd >= 0) {
            return {fd, path, WriteOutcome::Status::Written};
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return {};
}

// Creates the temporary file anew and takes its lock. The lock is held until
// the file is renamed into place or removed, so a temporary file found
// unlocked was left by a replace that was killed: it is removed. One found
// locked belongs to a replace under way: this one waits for it to end, at most
// `wait` in all (then Busy), and starts again. One that cannot be taken over
// (another user's, readable by that user alone, or something that is not a
// regular file) is passed by for a name of its own.
Temporary createTemporary(const std::string& tempPath, std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = createNew(tempPath);
        if (fd >= 0) {
            // Another writer may be checking it for a leftover meanwhile.
            if (lockWithin(fd, leftUntil(deadline)) && nameLeadsTo(tempPath, fd)) {
                return {fd, tempPath, WriteOutcome::Status::Written};
            }
            ::close(fd);
            continue;
        }
        if (errno != EEXIST) {
            return {};
        }
        const int found = openPlainFile(tempPath, O_WRONLY);
        if (found < 0) {
            if (errno == ENOENT) {
                continue;
            }
            break;
        }
        if (!lockWithin(found, leftUntil(deadline))) {
            ::close(found);
            return {-1, {}, WriteOutcome::Status::Busy};
        }
        const bool stale = nameLeadsTo(tempPath, found);
        const bool removed = !stale || ::unlink(tempPath.c_str()) == 0 || errno == ENOENT;
        ::close(found);
        if (!removed) {
            break;
        }
    }
    return uniqueTemporary(tempPath);
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A link stays a link: the file it leads to is the one written.
std::string resolved(const std::string& linkOrPath) {
    char target[PATH_MAX];
    return ::realpath(linkOrPath.c_str(), target) != nullptr ? target : linkOrPath;
}

bool inGroup(gid_t group) {
    if (group == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int got = ::getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

ReplaceFacts factsOf(const std::string& path, const struct stat& file) {
    const std::string folder = folderOf(path);
    ReplaceFacts facts;
    facts.folderWritable = ::access(folder.c_str(), W_OK | X_OK) == 0;
    facts.links = file.st_nlink;
    // Only root may give a file away; anyone may give it a group of their own.
    facts.ownerKept = ::geteuid() == 0 || (file.st_uid == ::geteuid() && inGroup(file.st_gid));
    return facts;
}

// Makes sure the disk has room for the file at `length`, without changing
// the file: 0, or ENOSPC (EDQUOT) when it has not.
int reserve(int fd, std::size_t length, const struct stat& file) {
    const auto size = static_cast<std::size_t>(file.st_size);
    if (length <= size ||
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) {
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        return errno;
    }
    // A file system that cannot reserve: at least the room must be free.
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0) {
        return 0;
    }
    const auto free = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    return free >= length - size ? 0 : ENOSPC;
}

// writeInPlace on the open file `fd`, waiting for its lock until `deadline`;
// nothing when the name no longer leads to that file once it is locked.
std::optional<WriteOutcome> writeOver(int fd, const std::string& path, std::string_view content,
                                      const SaveOptions& options, Clock::time_point deadline) {
    if (!lockWithin(fd, leftUntil(deadline))) {
        return WriteOutcome{WriteOutcome::Status::Busy};
    }
    // The file may have been replaced while this writer waited: writing the
    // old one would be lost, and still reported as saved.
    if (!nameLeadsTo(path, fd)) {
        return std::nullopt;
    }
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return WriteOutcome{WriteOutcome::Status::Failed, errno};
    }
    if (options.singleName && file.st_nlink != 1) {
        return WriteOutcome{WriteOutcome::Status::Failed, EMLINK};
    }
    const FileContent previous = readRest(fd);
    if (previous.status != FileContent::Status::Read) {
        return WriteOutcome{WriteOutcome::Status::Failed, EIO};
    }
    if (const int error = reserve(fd, content.size(), file); error != 0) {
        return WriteOutcome{WriteOutcome::Status::Failed, error};
    }
    SaveBackup backup(options.backupFolder, file);
    if (const int error = backup.keep(path, previous.bytes, content); error != 0) {
        return WriteOutcome{WriteOutcome::Status::Failed, error, backup.folder()};
    }
    const bool written = ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, content) &&
                         ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
                         ::fsync(fd) == 0;
    if (!written) {
        // The previous text stays in the backup, told of when the file is met.
        return WriteOutcome{WriteOutcome::Status::Failed, errno};
    }
    backup.drop();
    return WriteOutcome{};
}

} // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool lockWithin(int fd, std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return true;
        }
        const std::chrono::milliseconds left = leftUntil(deadline);
        if (left.count() == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::min(left, LockRetry));
    }
    return true;
}

int openPlainFile(const std::string& path, int flags, mode_t mode) {
    return openChecked(path, flags, mode, false);
}

FileContent readRest(int fd, std::size_t limit) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > limit) {
        return {FileContent::Status::TooLarge, {}, EFBIG};
    }
    FileContent content{FileContent::Status::Read, {}};
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            return content;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {FileContent::Status::Unreadable, {}, errno};
        }
        if (content.bytes.size() + static_cast<std::size_t>(got) > limit) {
            return {FileContent::Status::TooLarge, {}, EFBIG};
        }
        content.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

FileContent readFile(const std::string& path) {
    return readChecked(path, true);
}

std::string readFileBytes(const std::string& path) {
    FileContent content = readFile(path);
    if (content.status != FileContent::Status::Read) {
        // Too large, the one reason told wherever the file is read.
        const bool tooLarge = content.status == FileContent::Status::TooLarge;
        throw AppError(Failure{Failure::Kind::FileRead, path, content.error, tooLarge});
    }
    return std::move(content.bytes);
}

FileContent readPlainFile(const std::string& path) {
    return readChecked(path, false);
}

bool isWritableFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

WriteOutcome replaceFile(const std::string& linkOrPath, std::string_view content,
                         const ReplaceOptions& options) {
    const std::string path = options.followLinks ? resolved(linkOrPath) : linkOrPath;
    struct stat old {};
    const bool replacing = lookUp(path, options.followLinks, old);
    if (replacing && refusalOf(old) != 0) {
        return {WriteOutcome::Status::Failed, refusalOf(old)};
    }
    const mode_t mode =
        replacing ? old.st_mode & 07777 : options.newFileMode.value_or(usualNewFileMode());
    const Temporary temp = createTemporary(temporaryPathOf(path), options.lockWait);
    if (temp.fd < 0) {
        return {temp.status, errno};
    }
    bool ok = writeAll(temp.fd, content);
    if (ok && replacing) {
        // The owner can be kept only by a writer allowed to give files away;
        // otherwise the new file stays the writer's.
        [[maybe_unused]] const bool ownerKept = ::fchown(temp.fd, old.st_uid, old.st_gid) == 0;
    }
    if (ok) {
        // Only now that it holds the whole text, and after the change of
        // owner, which may clear the set-id bits.
        ok = ::fchmod(temp.fd, mode) == 0;
    }
    ok = ::fsync(temp.fd) == 0 && ok;
    // Renamed or removed while still locked, so that a writer waiting for the
    // lock never takes over a file that is in place already.
    ok = ok && ::rename(temp.path.c_str(), path.c_str()) == 0;
    const int error = ok ? 0 : errno;
    if (!ok) {
        ::unlink(temp.path.c_str());
    }
    ok = ::close(temp.fd) == 0 && ok;
    if (!ok) {
        return {WriteOutcome::Status::Failed, error};
    }
    syncFolder(folderOf(path));
    return {};
}

WriteOutcome writeInPlace(const std::string& path, std::string_view content,
                          const SaveOptions& options) {
    const Clock::time_point deadline = Clock::now() + options.lockWait;
    for (int attempt = 0; attempt < MaxReopens; ++attempt) {
        const int fd = openPlainFile(path, O_RDWR);
        if (fd < 0) {
            return {WriteOutcome::Status::Failed, errno};
        }
        const std::optional<WriteOutcome> outcome = writeOver(fd, path, content, options, deadline);
        if (::close(fd) != 0 && outcome && *outcome) {
            return {WriteOutcome::Status::Failed, errno};
        }
        if (outcome) {
            return *outcome;
        }
    }
    // Replaced again each time: another program keeps saving it.
    return {WriteOutcome::Status::Busy};
}

SaveMethod chooseSaveMethod(const ReplaceFacts& facts) {
    const bool keepsAll = facts.folderWritable && facts.links == 1 && facts.ownerKept;
    return keepsAll ? SaveMethod::Replace : SaveMethod::InPlace;
}

WriteOutcome saveFile(const std::string& linkOrPath, std::string_view content,
                      const SaveOptions& options) {
    const std::string path = resolved(linkOrPath);
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        if (errno != ENOENT) {
            return {WriteOutcome::Status::Failed, errno};
        }
        return replaceFile(path, content, {std::nullopt, true, options.lockWait});
    }
    if (!S_ISREG(file.st_mode) || !isWritableFile(path)) {
        return {WriteOutcome::Status::Failed};
    }
    if (chooseSaveMethod(factsOf(path, file)) == SaveMethod::Replace) {
        return replaceFile(path, content, {std::nullopt, true, options.lockWait});
    }
    return writeInPlace(path, content, options);
}
