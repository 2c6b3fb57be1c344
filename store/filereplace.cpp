#include "filereplace.h"

#include "posix/writeall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Opens an existing regular file without waiting. Anything else is refused
// before it is opened, since opening a device can act on it (a serial port
// raises its modem lines); O_NONBLOCK keeps the open of a FIFO that takes the
// file's place meanwhile from waiting for a peer, and the type is checked again
// on what was opened. -1 with errno ENOENT or ENOTDIR when there is no such
// file, any other errno when it cannot be used.
int openRegular(const std::string& path, int access) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Waits for the file's lock. Where the file system has no locks, writers go
// on without taking turns.
void waitForLock(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Whether the name `path` still leads to the file open as `fd`.
bool nameLeadsTo(const std::string& path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The one temporary file that replacing `path` writes: hidden beside it.
std::string temporaryPathOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + ".new";
}

// Creates the temporary file anew, with `mode` when given, and takes its lock;
// -1 when it cannot be made. The lock is held until the file is renamed into
// place or removed, so a temporary file found unlocked was left by a replace
// that was killed: it is removed. One found locked belongs to a replace under
// way: this one waits for it to end, then starts again. Having the mode of the
// file it replaces from the start, a file left behind can be taken over by
// every writer of that file, not only by the one that made it.
int createTemporary(const std::string& tempPath, std::optional<mode_t> mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (mode) {
                [[maybe_unused]] const bool modeSet = ::fchmod(fd, *mode) == 0;
            }
            waitForLock(fd);
            if (nameLeadsTo(tempPath, fd)) {
                return fd;
            }
            ::close(fd);
            continue;
        }
        if (errno != EEXIST) {
            return -1;
        }
        const int found = openRegular(tempPath, O_WRONLY | O_NOFOLLOW);
        if (found < 0) {
            if (errno == ENOENT) {
                continue;
            }
            return -1;
        }
        waitForLock(found);
        const bool stale = nameLeadsTo(tempPath, found);
        if (stale && ::unlink(tempPath.c_str()) != 0 && errno != ENOENT) {
            ::close(found);
            return -1;
        }
        ::close(found);
    }
    return -1;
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

bool writeInPlace(const std::string& path, std::string_view content) {
    const int fd = openRegular(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    bool ok = ::ftruncate(fd, 0) == 0 && writeAll(fd, content);
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

} // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileContent readFile(const std::string& path) {
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return {missing ? FileContent::Status::Missing : FileContent::Status::Unreadable, {}};
    }
    FileContent content{FileContent::Status::Read, {}};
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            content = {FileContent::Status::Unreadable, {}};
            break;
        }
        content.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

bool isWritableFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool replaceFile(const std::string& linkOrPath, std::string_view content,
                 std::optional<mode_t> newFileMode) {
    const std::string path = resolved(linkOrPath);
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        return false;
    }
    const std::string tempPath = temporaryPathOf(path);
    const std::optional<mode_t> mode =
        replacing ? std::optional<mode_t>(old.st_mode & 07777) : newFileMode;
    const int fd = createTemporary(tempPath, mode);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, content);
    if (ok && replacing) {
        // The owner can be kept only by a writer allowed to give files away;
        // otherwise the new file stays the writer's.
        [[maybe_unused]] const bool ownerKept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    }
    if (ok && mode) {
        // Again, as a change of owner may clear the set-id bits.
        ok = ::fchmod(fd, *mode) == 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    // Renamed or removed while still locked, so that a writer waiting for the
    // lock never takes over a file that is in place already.
    ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
    }
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        syncFolder(folderOf(path));
    }
    return ok;
}

SaveMethod chooseSaveMethod(const ReplaceFacts& facts) {
    const bool keepsAll = facts.folderWritable && facts.links == 1 && facts.ownerKept;
    return keepsAll ? SaveMethod::Replace : SaveMethod::InPlace;
}

bool saveFile(const std::string& linkOrPath, std::string_view content) {
    const std::string path = resolved(linkOrPath);
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        return errno == ENOENT && replaceFile(path, content);
    }
    if (!S_ISREG(file.st_mode) || !isWritableFile(path)) {
        return false;
    }
    if (chooseSaveMethod(factsOf(path, file)) == SaveMethod::Replace) {
        return replaceFile(path, content);
    }
    return writeInPlace(path, content);
}
