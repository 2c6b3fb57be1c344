#include "filereplace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates a file of a fresh name beside `path`; -1 when none can be made.
int createBeside(const std::string& path, std::string& tempPath) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".new" + std::to_string(random() % 1000000);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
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

} // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileContent readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return {missing ? FileContent::Status::Missing : FileContent::Status::Unreadable, {}};
    }
    FileContent content{FileContent::Status::Read, {}};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        content.status = FileContent::Status::Unreadable;
    }
    char buffer[65536];
    while (content.status == FileContent::Status::Read) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno != EINTR) {
                content.status = FileContent::Status::Unreadable;
            }
            continue;
        }
        content.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (content.status != FileContent::Status::Read) {
        content.bytes.clear();
    }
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
    // A link stays a link: the file it leads to is the one replaced.
    char resolved[PATH_MAX];
    const std::string path =
        ::realpath(linkOrPath.c_str(), resolved) != nullptr ? resolved : linkOrPath;
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        return false;
    }
    std::string tempPath;
    const int fd = createBeside(path, tempPath);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, content);
    if (ok && replacing) {
        // The owner can be kept only by a writer allowed to give files away;
        // otherwise the new file stays the writer's.
        [[maybe_unused]] const bool ownerKept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else if (ok && newFileMode) {
        ok = ::fchmod(fd, *newFileMode) == 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}
