#pragma once

#include "registryexport.h"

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

// The serial device map: one string value a serial port, its device name.
inline constexpr std::string_view DeviceMapKey =
    "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

class SettingsKey;

class SettingsStore {
public:
    explicit SettingsStore(std::string path);

    // The store of this build (DefaultRegistryPath, from the CMake cache
    // variable TARVIK_REGISTRY_PATH).
    static std::string defaultPath();

    // Opens a key such as "HKEY_LOCAL_MACHINE\Software\Kestrin" with full
    // access for one operation, creating it (and the file) when `create` is set;
    // nothing when the key is missing and not to be created, or when the file or
    // its folder cannot be read or written (a key that cannot be opened or
    // created). A file that is not in the export format is never overwritten:
    // its keys cannot be opened.
    [[nodiscard]] std::unique_ptr<SettingsKey> openKey(std::string_view keyPath, bool create);

    // Opens an existing key for reading only; its writes fail.
    [[nodiscard]] std::unique_ptr<SettingsKey> openKeyReadOnly(std::string_view keyPath);

private:
    std::string path_;
};

// Each operation reads the store anew. Errors are AppErrors with the messages
// "Invalid data type for '%s'", "Failed to get data for '%s'" and
// "Failed to set data for '%s'", %s being the value's name.
class SettingsKey {
public:
    SettingsKey(std::string storePath, std::string keyPath, bool writable);

    [[nodiscard]] bool valueExists(std::string_view name) const;
    // The value's type, nothing when it does not exist.
    [[nodiscard]] std::optional<RegistryType> valueType(std::string_view name) const;
    // A string value (REG_SZ or REG_EXPAND_SZ). A missing value or one whose
    // data cannot be decoded gives "Failed to get data"; another type gives
    // "Invalid data type".
    std::string readString(std::string_view name) const;
    // An integer value (REG_DWORD), with the same errors.
    std::uint32_t readInteger(std::string_view name) const;
    // Writes a string as REG_SZ, an integer as REG_DWORD, replacing the value
    // of that name whatever its type; "Failed to set data" when the store cannot
    // be written.
    void writeString(std::string_view name, const std::string& value);
    void writeInteger(std::string_view name, std::uint32_t value);
    // Removes a value; false when there was none or the store cannot be written.
    bool deleteValue(std::string_view name);
    // Names and texts of the key's readable string values, in file order.
    std::vector<std::pair<std::string, std::string>> stringValues() const;

private:
    void writeData(std::string_view name, const std::string& data);

    std::string storePath_;
    std::string keyPath_;
    bool writable_;
};
