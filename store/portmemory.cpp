#include "portmemory.h"

#include <cstdint>

int restoredPortPosition(const std::vector<std::string>& ports, SettingsStore& store) {
    if (ports.empty()) {
        return -1;
    }
    const auto key = store.openKey(PortKeyPath, true);
    if (key == nullptr) {
        return 0;
    }
    std::string name;
    std::int64_t position = -1;
    if (key->valueExists(PortNameValue)) {
        name = key->readString(PortNameValue);
    }
    if (key->valueExists(PortPositionValue)) {
        // A DWORD is read as the signed 32-bit number it holds.
        position = static_cast<std::int32_t>(key->readInteger(PortPositionValue));
    }
    const bool agrees = position >= 0 && position < static_cast<std::int64_t>(ports.size()) &&
                        !name.empty() && ports[static_cast<std::size_t>(position)] == name;
    return agrees ? static_cast<int>(position) : 0;
}

void rememberPort(const std::string& name, int position, SettingsStore& store) {
    const auto key = store.openKey(PortKeyPath, true);
    if (key == nullptr) {
        return;
    }
    key->writeValues({{PortNameValue, encodeString(name)},
                      {PortPositionValue, encodeDword(static_cast<std::uint32_t>(position))}});
}
