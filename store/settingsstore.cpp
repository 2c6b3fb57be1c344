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

std::optional<RegistryDocument> load(const std::string& storePath) {
    const FileContent content = readFile(storePath);
    if (content.status != FileContent::Status::Read) {
        return std::nullopt;
    }
    return RegistryDocument::parse(content.bytes);
}

// Holds the writers' lock beside the store for as long as it lives.
class WriterLock {
public:
    explicit WriterLock(const std::string& storePath)
        : fd_(::open((storePath + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC,
                     StoreFileMode)) {
        // Every writer of the store must be able to open the lock file, whatever
        // the umask of the one that made it; its owner sets the store's mode.
        struct stat info {};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && (info.st_mode & 07777) != StoreFileMode) {
            [[maybe_unused]] const bool modeSet = ::fchmod(fd_, StoreFileMode) == 0;
        }
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~WriterLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Reads, changes and replaces the store under the writers' lock. `change`
// tells whether it changed anything; false when the store cannot be written.
template <typename Change> bool update(const std::string& storePath, Change change) {
    WriterLock lock(storePath);
    if (!lock.held()) {
        return false;
    }
    const FileContent content = readFile(storePath);
    std::optional<RegistryDocument> doc;
    if (content.status == FileContent::Status::Missing) {
        doc = RegistryDocument::fresh();
    } else if (content.status == FileContent::Status::Read) {
        doc = RegistryDocument::parse(content.bytes);
    }
    if (!doc) {
        return false;
    }
    if (!change(*doc)) {
        return true;
    }
    return replaceFile(storePath, doc->text(), StoreFileMode);
}

bool folderWritable(const std::string& storePath) {
    const std::string folder = folderOf(storePath);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string withName(const char* message, std::string_view name) {
    return std::string(message) + " '" + std::string(name) + "'";
}

} // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

std::string SettingsStore::defaultPath() {
    return std::string(DefaultRegistryPath);
}

std::unique_ptr<SettingsKey> SettingsStore::openKey(std::string_view keyPath, bool create) {
    if (!folderWritable(path_)) {
        return nullptr;
    }
    const FileContent content = readFile(path_);
    if (content.status == FileContent::Status::Unreadable ||
        (content.status == FileContent::Status::Read && ::access(path_.c_str(), W_OK) != 0)) {
        return nullptr;
    }
    std::optional<RegistryDocument> doc;
    if (content.status == FileContent::Status::Read) {
        doc = RegistryDocument::parse(content.bytes);
        if (!doc) {
            return nullptr;
        }
    }
    if (!doc || !doc->hasKey(keyPath)) {
        const bool created = create && update(path_, [&](RegistryDocument& d) {
                                 if (d.hasKey(keyPath)) {
                                     return false;
                                 }
                                 d.addKey(keyPath);
                                 return true;
                             });
        if (!created) {
            return nullptr;
        }
    }
    return std::make_unique<SettingsKey>(path_, std::string(keyPath), true);
}

std::unique_ptr<SettingsKey> SettingsStore::openKeyReadOnly(std::string_view keyPath) {
    const std::optional<RegistryDocument> doc = load(path_);
    if (!doc || !doc->hasKey(keyPath)) {
        return nullptr;
    }
    return std::make_unique<SettingsKey>(path_, std::string(keyPath), false);
}

SettingsKey::SettingsKey(std::string storePath, std::string keyPath, bool writable)
    : storePath_(std::move(storePath)), keyPath_(std::move(keyPath)), writable_(writable) {}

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

// The value `name` of the key, which must be of a type `fits` accepts and
// readable.
RegistryValue readValue(const std::string& storePath, const std::string& keyPath,
                        std::string_view name, bool (*fits)(RegistryType)) {
    const std::optional<RegistryDocument> doc = load(storePath);
    const RegistryEntry* entry = doc ? doc->findValue(keyPath, name) : nullptr;
    if (entry == nullptr) {
        throw AppError(withName("Failed to get data for", name));
    }
    RegistryValue value = decodeValue(entry->data);
    if (!fits(value.type)) {
        throw AppError(withName("Invalid data type for", name));
    }
    if (!value.readable) {
        throw AppError(withName("Failed to get data for", name));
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

void SettingsKey::writeString(std::string_view name, const std::string& value) {
    writeData(name, encodeString(value));
}

void SettingsKey::writeInteger(std::string_view name, std::uint32_t value) {
    writeData(name, encodeDword(value));
}

void SettingsKey::writeData(std::string_view name, const std::string& data) {
    const bool written = writable_ && update(storePath_, [&](RegistryDocument& doc) {
                             doc.setValue(keyPath_, name, data);
                             return true;
                         });
    if (!written) {
        throw AppError(withName("Failed to set data for", name));
    }
}

bool SettingsKey::deleteValue(std::string_view name) {
    bool removed = false;
    const bool written = writable_ && update(storePath_, [&](RegistryDocument& doc) {
                             removed = doc.removeValue(keyPath_, name);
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
