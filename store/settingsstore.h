#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The per-machine settings store: one file in the registry editor's export
// format, so that every value keeps its type.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\Software\Kestrin]
//   "COM"="ttyUSB0"
//   "COMI"=dword:00000003
//
// Every write replaces the file atomically and keeps every other key and value.

enum class RegistryType { String, ExpandString, Dword, Other };

class SettingsKey;

class SettingsStore {
public:
    explicit SettingsStore(std::string path);

    // The store of this build (the CMake cache variable TARVIK_REGISTRY_PATH).
    static std::string defaultPath();
    const std::string& path() const { return path_; }

    // Opens a key such as "HKEY_LOCAL_MACHINE\Software\Kestrin" for one
    // operation, creating it when `create` is set; nothing when the file or its
    // folder cannot be read or written (a key that cannot be opened or created).
    std::unique_ptr<SettingsKey> openKey(std::string_view keyPath, bool create);

private:
    std::string path_;
};

// Errors are AppErrors with the messages "Invalid data type for '%s'",
// "Failed to get data for '%s'" and "Failed to set data for '%s'".
class SettingsKey {
public:
    virtual ~SettingsKey() = default;

    virtual bool valueExists(std::string_view name) const = 0;
    virtual std::optional<RegistryType> valueType(std::string_view name) const = 0;
    virtual std::string readString(std::string_view name) const = 0;     // REG_SZ or REG_EXPAND_SZ
    virtual std::uint32_t readInteger(std::string_view name) const = 0;  // REG_DWORD
    virtual void writeString(std::string_view name, const std::string& value) = 0;
    virtual void writeInteger(std::string_view name, std::uint32_t value) = 0;
    virtual void deleteValue(std::string_view name) = 0;
    // Names and texts of the key's string values, in file order.
    virtual std::vector<std::pair<std::string, std::string>> stringValues() const = 0;
};
