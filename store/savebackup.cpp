/*
 * Keeps a copy of a file's text while the file is written over in place, and finds a copy that was
 * left behind. A backup is two files, the text and the path record, and counts as one only when
 * both exist. The order is keep before the write and drop after it; when drop is not reached,
 * leftBackupNotice can later find the pair by the file's device and inode.
 */
#include "savebackup.h"

#include "filereplace.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr mode_t BackupMode = 0600; // the user's own text

std::string keyOf(const struct stat& file) {
    return std::to_string(file.st_dev) + "-" + std::to_string(file.st_ino);
}

// Where the backup of `file` in `folder` keeps the previous text, and beside
// it the file's path.
std::string textPathOf(const std::string& folder, const struct stat& file) {
    return folder + "/" + keyOf(file);
}

std::string recordPathOf(const std::string& textPath) {
    return textPath + ".path";
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// Makes the folder and those above it, for the user alone.
bool makeFolder(const std::string& folder) {
    // The search starts at 1 to pass over the root slash: /a/b makes /a, then /a/b as the last
    // part. A part that exists already is no failure.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string defaultBackupFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return std::string(cache) + "/tarvik-programmer";
    }
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.cache/tarvik-programmer";
}

SaveBackup::SaveBackup(std::string folder, const struct stat& file)
    : folder_(std::move(folder)), textPath_(textPathOf(folder_, file)),
      recordPath_(recordPathOf(textPath_)) {}

int SaveBackup::keep(const std::string& path, std::string_view previousText) {
    if (folder_.empty() || folder_.front() != '/') {
        return ENOENT;
    }
    if (!makeFolder(folder_)) {
        return errno;
    }
    // made_ stays false on this way out, so that drop leaves the older backup alone.
    if (::access(recordPath_.c_str(), F_OK) == 0 && ::access(textPath_.c_str(), F_OK) == 0) {
        return 0;
    }
    const ReplaceOptions options{BackupMode, false, LockWait};
    // The text goes first and the record last, so a stop between them leaves a text without its
    // record, which is not taken for a backup.
    for (const auto& [file, text] :
         {std::pair<const std::string&, std::string_view>(textPath_, previousText),
          {recordPath_, path}}) {
        const WriteOutcome written = replaceFile(file, text, options);
        if (!written) {
            // A failure without an error number must not be returned as 0, which means success.
            return written.error != 0 ? written.error : EIO;
        }
    }
    made_ = true;
    return 0;
}

void SaveBackup::drop() {
    if (made_) {
        ::unlink(textPath_.c_str());
        ::unlink(recordPath_.c_str());
    }
}

std::optional<std::string> leftBackupNotice(const std::string& folder, const std::string& path) {
    struct stat file {};
    if (folder.empty() || ::stat(path.c_str(), &file) != 0) {
        return std::nullopt;
    }
    const std::string textPath = textPathOf(folder, file);
    const std::string recordPath = recordPathOf(textPath);
    const FileContent record = readFile(recordPath);
    if (record.status != FileContent::Status::Read || ::access(textPath.c_str(), F_OK) != 0) {
        return std::nullopt;
    }
    const std::string kept = folder + "/" + baseName(record.bytes) + "." + keyOf(file) + "." +
                             std::to_string(std::time(nullptr));
    // The text is moved before the record is removed. Once it has moved, a later call finds no
    // text under the old name and gives no notice; when the move fails, both files stay for
    // another try.
    if (::rename(textPath.c_str(), kept.c_str()) != 0) {
        return std::nullopt;
    }
    ::unlink(recordPath.c_str());
    return "A Save of " + record.bytes + " was cut short; its previous text is kept in " + kept;
}
