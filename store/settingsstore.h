#pragma once

#include "filereplace.h"
#include "registryexport.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The per-machine settings store: one file in the registry editor's export
// format (registryexport.h), so that every value keeps its type.
//
// Every write replaces the file atomically and keeps every other key and value;
// writers of several processes take turns through a lock file beside the store
// (the store's path with ".lock" added, of the store's mode whatever the
// writer's umask), so that no update is lost.
//
// The store's folder is shared by every user of the serial ports, so neither
// file is ever opened through a symbolic link, and nothing is changed through
// one: a store or lock file that is a link or not a plain file is refused.
// The lock file's mode is set only by its owner. Where the folder lets only
// the store's owner replace it (the sticky bit), the others write it in place.

// The serial device map: one string value a serial port, its device name.
inline constexpr std::string_view DeviceMapKey =
    "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

class SettingsKey;

class SettingsStore {
public:
    // `lockWait`: how long opening a key waits for another writer of the
    // store.
    explicit SettingsStore(std::string path, std::chrono::milliseconds lockWait = LockWait);

    // The store of this build (DefaultRegistryPath, from the CMake cache
    // variable TARVIK_REGISTRY_PATH).
    static std::string defaultPath();

    // Opens a key such as "HKEY_LOCAL_MACHINE\Software\Kestrin" with full
    // access for one operation, creating it (and the file) when `create` is set.
    // The key holds the writers' lock until it is closed, so what it reads and
    // writes is one update. Nothing when the key is missing and not to be
    // created, when the file or its folder cannot be read or written, or when
    // another writer keeps the lock longer than the wait (a key that cannot be
    // opened or created). A file that is not in the export format is never
    // overwritten: its keys cannot be opened. A store or lock file that is a
    // symbolic link or not a plain file raises AppError naming it
    // ("... is a symbolic link; the settings store must be a plain file").
    [[nodiscard]] std::unique_ptr<SettingsKey> openKey(std::string_view keyPath, bool create);

    // Opens an existing key for reading only; its writes fail. A store that is
    // refused has no keys.
    [[nodiscard]] std::unique_ptr<SettingsKey> openKeyReadOnly(std::string_view keyPath);

private:
    std::string path_;
    std::chrono::milliseconds lockWait_;
};

class WriterLock;

// A value's name and its data as the store writes it (encodeString,
// encodeDword).
struct StoredValue {
    std::string_view name;
    std::string data;
};

// Each operation reads the store anew. Errors are AppErrors with the messages
// "Invalid data type for '%s'", "Failed to get data for '%s'" and
// "Failed to set data for '%s'", %s being the value's name.
class SettingsKey {
public:
    // A key with full access holds the writers' `lock`; a read-only one none.
    SettingsKey(std::string storePath, std::string keyPath, std::unique_ptr<WriterLock> lock);
    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    [[nodiscard]] bool valueExists(std::string_view name) const;
    // The value's type, nothing when it does not exist.
    [[nodiscard]] std::optional<RegistryType> valueType(std::string_view name) const;
    // A string value (REG_SZ or REG_EXPAND_SZ). A missing value or one whose
    // data cannot be decoded gives "Failed to get data"; another type gives
    // "Invalid data type".
    std::string readString(std::string_view name) const;
    // An integer value (REG_DWORD), with the same errors.
    std::uint32_t readInteger(std::string_view name) const;
    // A 64-bit integer value (REG_QWORD), with the same errors.
    std::uint64_t readWideInteger(std::string_view name) const;
    // Writes every value (encodeString for REG_SZ, encodeDword for REG_DWORD),
    // replacing the value of that name whatever its type, in one replace of
    // the store: all of them or, with "Failed to set data for" the first one's
    // name, none.
    void writeValues(const std::vector<StoredValue>& values);
    // Removes the values in one replace of the store; false when there was
    // none of them or the store cannot be written.
    bool deleteValues(const std::vector<std::string>& names);
    // Names and texts of the key's readable string values, in file order.
    std::vector<std::pair<std::string, std::string>> stringValues() const;

private:
    std::string storePath_;
    std::string keyPath_;
    std::unique_ptr<WriterLock> lock_;
};
