#include "settingsstore.h"

#include "core/error.h"
#include "filereplace.h"

#include "buildinfo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t StoreFileMode = 0664; // the folder's group (dialout) writes too

// A store holds a port or two; one larger than this was made so by someone
// (the limit its refusal names).
constexpr std::size_t MaxStoreBytes = std::size_t{1} << 20;

std::string lockPathOf(const std::string& storePath) {
    return storePath + ".lock";
}

// Opens a file of the store's folder as openPlainFile does, and refuses one
// with other names (-1 with errno EMLINK): any member of the folder's group
// can give another file, one only its owner may read or write, the name of
// the store or of its lock.
int openStoreFile(const std::string& path, int flags, mode_t mode = 0) {
    const int fd = openPlainFile(path, flags, mode);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_nlink != 1)) {
        ::close(fd);
        errno = EMLINK;
        return -1;
    }
    return fd;
}

// Why a file of the store's folder cannot be used, when openStoreFile refused
// it for being a link, a file with other names or not a plain file.
void refuse(const std::string& path, int error) {
    if (error == ELOOP) {
        throw AppError(Failure{Failure::Kind::StoreLink, path, error});
    }
    if (error == EMLINK) {
        throw AppError(Failure{Failure::Kind::StoreHardLinks, path, error});
    }
    if (error == EINVAL) {
        throw AppError(Failure{Failure::Kind::StoreNotPlain, path, error});
    }
}

// The store's bytes, read as openStoreFile opens it: missing, unreadable for
// a file it refuses, too large for one larger than MaxStoreBytes, which is not
// read.
FileContent readStore(const std::string& storePath, int flags) {
    const int fd = openStoreFile(storePath, flags);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return {
            missing ? FileContent::Status::Missing : FileContent::Status::Unreadable, {}, errno};
    }
    FileContent content = readRest(fd, MaxStoreBytes);
    ::close(fd);
    return content;
}

// The store's document from what was read of it: a fresh one while the store
// is not made; none when it cannot be read or is not in the export format.
std::optional<RegistryDocument> documentOf(const FileContent& content) {
    if (content.status == FileContent::Status::Missing) {
        return RegistryDocument::fresh();
    }
    if (content.status != FileContent::Status::Read) {
        return std::nullopt;
    }
    return RegistryDocument::parse(content.bytes);
}

// The store's document, read without following a link; none for a store
// that is refused.
std::optional<RegistryDocument> load(const std::string& storePath) {
    return documentOf(readStore(storePath, O_RDONLY));
}

} // namespace

// The writers' lock beside the store, held for as long as it lives.
class WriterLock {
public:
    explicit WriterLock(int fd) : fd_(fd) {}
    ~WriterLock() { ::close(fd_); }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // Takes the lock within `wait`; nothing when the lock file cannot be
    // opened or another writer keeps it. A lock file that is a link, has
    // other names or is not a plain file raises.
    static std::unique_ptr<WriterLock> take(const std::string& storePath,
                                            std::chrono::milliseconds wait) {
        const std::string path = lockPathOf(storePath);
        int fd = -1;
        bool made = false;
        // Made here, or opened as another writer left it; one removed between
        // the two is looked for again.
        for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
            fd = openStoreFile(path, O_RDONLY | O_CREAT | O_EXCL, StoreFileMode);
            made = fd >= 0;
            if (fd < 0 && errno == EEXIST) {
                fd = openStoreFile(path, O_RDONLY);
            }
            if (fd < 0 && errno != ENOENT) {
                break;
            }
        }
        if (fd < 0) {
            refuse(path, errno);
            return nullptr;
        }
        auto lock = std::make_unique<WriterLock>(fd);
        // Every writer of the store must be able to open the lock file, whatever
        // the umask of the one that made it. Only the file made here is
        // changed: one found may be any file of its owner's.
        if (made) {
            [[maybe_unused]] const bool modeSet = ::fchmod(fd, StoreFileMode) == 0;
        }
        if (!lockWithin(fd, wait)) {
            return nullptr;
        }
        return lock;
    }

private:
    int fd_;
};

namespace {

// Replaces the store by `doc`; the caller holds the writers' lock. False when
// the store cannot be written.
bool replaceStore(const std::string& storePath, const RegistryDocument& doc) {
    const std::string text = doc.text();
    const WriteOutcome replaced = replaceFile(storePath, text, {StoreFileMode, false, LockWait});
    if (!replaced && replaced.error == EPERM) {
        // A folder with the sticky bit lets only the store's owner replace it.
        SaveOptions options;
        options.singleName = true;
        return static_cast<bool>(writeInPlace(storePath, text, options));
    }
    return static_cast<bool>(replaced);
}

// Reads, changes and replaces the store; the caller holds the writers' lock.
// `change` tells whether it changed anything; false when the store cannot be
// written.
template <typename Change> bool update(const std::string& storePath, Change change) {
    std::optional<RegistryDocument> doc = load(storePath);
    if (!doc) {
        return false;
    }
    return !change(*doc) || replaceStore(storePath, *doc);
}

bool folderWritable(const std::string& storePath) {
    const std::string folder = folderOf(storePath);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

SettingsStore::SettingsStore(std::string path, std::chrono::milliseconds lockWait)
    : path_(std::move(path)), lockWait_(lockWait) {}

std::string SettingsStore::defaultPath() {
    return std::string(DefaultRegistryPath);
}

std::unique_ptr<SettingsKey> SettingsStore::openKey(std::string_view keyPath, bool create) {
    if (!folderWritable(path_)) {
        return nullptr;
    }
    std::unique_ptr<WriterLock> lock = WriterLock::take(path_, lockWait_);
    if (!lock) {
        return nullptr;
    }
    const FileContent content = readStore(path_, O_RDWR);
    if (content.status == FileContent::Status::TooLarge) {
        throw AppError(Failure{Failure::Kind::StoreTooLarge, path_, content.error});
    }
    if (content.status == FileContent::Status::Unreadable) {
        refuse(path_, content.error);
    }
    std::optional<RegistryDocument> doc = documentOf(content);
    if (!doc) {
        return nullptr;
    }
    if (!doc->hasKey(keyPath)) {
        if (!create) {
            return nullptr;
        }
        doc->addKey(keyPath);
        if (!replaceStore(path_, *doc)) {
            return nullptr;
        }
    }
    return std::make_unique<SettingsKey>(path_, std::string(keyPath), std::move(lock));
}

std::unique_ptr<SettingsKey> SettingsStore::openKeyReadOnly(std::string_view keyPath) {
    const std::optional<RegistryDocument> doc = load(path_);
    if (!doc || !doc->hasKey(keyPath)) {
        return nullptr;
    }
    return std::make_unique<SettingsKey>(path_, std::string(keyPath), nullptr);
}

SettingsKey::SettingsKey(std::string storePath, std::string keyPath,
                         std::unique_ptr<WriterLock> lock)
    : storePath_(std::move(storePath)), keyPath_(std::move(keyPath)), lock_(std::move(lock)) {}

SettingsKey::~SettingsKey() = default;

bool SettingsKey::valueExists(std::string_view name) const {
    return valueType(name).has_value();
}

std::optional<RegistryType> SettingsKey::valueType(std::string_view name) const {
    const std::optional<RegistryDocument> doc = load(storePath_);
    const RegistryEntry* entry = doc ? doc->findValue(keyPath_, name) : nullptr;
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decodeValue(entry->data).type;
}

namespace {

bool isText(RegistryType type) {
    return type == RegistryType::String || type == RegistryType::ExpandString;
}

bool isDword(RegistryType type) {
    return type == RegistryType::Dword;
}

bool isQword(RegistryType type) {
    return type == RegistryType::Qword;
}

// The value `name` of the key, which must be of a type `fits` accepts and
// readable.
RegistryValue readValue(const std::string& storePath, const std::string& keyPath,
                        std::string_view name, bool (*fits)(RegistryType)) {
    const std::optional<RegistryDocument> doc = load(storePath);
    const RegistryEntry* entry = doc ? doc->findValue(keyPath, name) : nullptr;
    if (entry == nullptr) {
        throw AppError(Failure{Failure::Kind::ValueRead, std::string(name)});
    }
    RegistryValue value = decodeValue(entry->data);
    if (!fits(value.type)) {
        throw AppError(Failure{Failure::Kind::ValueType, std::string(name)});
    }
    if (!value.readable) {
        throw AppError(Failure{Failure::Kind::ValueRead, std::string(name)});
    }
    return value;
}

} // namespace

std::string SettingsKey::readString(std::string_view name) const {
    return readValue(storePath_, keyPath_, name, isText).text;
}

std::uint32_t SettingsKey::readInteger(std::string_view name) const {
    return readValue(storePath_, keyPath_, name, isDword).number;
}

std::uint64_t SettingsKey::readWideInteger(std::string_view name) const {
    return readValue(storePath_, keyPath_, name, isQword).wideNumber;
}

void SettingsKey::writeValues(const std::vector<StoredValue>& values) {
    const bool written = lock_ && update(storePath_, [&](RegistryDocument& doc) {
                             for (const StoredValue& value : values) {
                                 doc.setValue(keyPath_, value.name, value.data);
                             }
                             return true;
                         });
    if (!written && !values.empty()) {
        throw AppError(Failure{Failure::Kind::ValueWrite, std::string(values.front().name)});
    }
}

bool SettingsKey::deleteValues(const std::vector<std::string>& names) {
    bool removed = false;
    const bool written = lock_ && update(storePath_, [&](RegistryDocument& doc) {
                             for (const std::string& name : names) {
                                 removed = doc.removeValue(keyPath_, name) || removed;
                             }
                             return removed;
                         });
    return written && removed;
}

std::vector<std::pair<std::string, std::string>> SettingsKey::stringValues() const {
    std::vector<std::pair<std::string, std::string>> out;
    const std::optional<RegistryDocument> doc = load(storePath_);
    if (!doc) {
        return out;
    }
    for (const RegistryEntry* entry : doc->values(keyPath_)) {
        const RegistryValue value = decodeValue(entry->data);
        if (value.readable && isText(value.type)) {
            out.emplace_back(entry->name, value.text);
        }
    }
    return out;
}
