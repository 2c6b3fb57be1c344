/*
 * Stores the chosen port's name and list position through the settings store and finds that port
 * again in a current list of ports. A stored position counts only when the port standing there
 * still has the stored name. With ports COM1 and COM3, a stored COM3 at 1 gives 1; if COM1 is
 * gone, 1 is out of range and nothing is remembered.
 */
#include "portmemory.h"

#include <cstdint>

namespace {

std::optional<int> agreedPosition(const std::vector<std::string>& ports, const SettingsKey& key) {
    std::string name;
    // Stays -1 when no position is stored, which the range check below refuses.
    std::int64_t position = -1;
    if (key.valueExists(PortNameValue)) {
        name = key.readString(PortNameValue);
    }
    if (key.valueExists(PortPositionValue)) {
        // A DWORD is read as the signed 32-bit number it holds.
        position = static_cast<std::int32_t>(key.readInteger(PortPositionValue));
    }
    const bool agrees = position >= 0 && position < static_cast<std::int64_t>(ports.size()) &&
                        !name.empty() && ports[static_cast<std::size_t>(position)] == name;
    return agrees ? std::optional(static_cast<int>(position)) : std::nullopt;
}

} // namespace

int restoredPortPosition(const std::vector<std::string>& ports, SettingsStore& store) {
    // With no ports there is no position to fall back to, so -1 is returned rather than 0.
    if (ports.empty()) {
        return -1;
    }
    const auto key = store.openKey(PortKeyPath, true);
    return key == nullptr ? 0 : agreedPosition(ports, *key).value_or(0);
}

std::optional<int> rememberedPortPosition(const std::vector<std::string>& ports,
                                          SettingsStore& store) {
    const auto key = store.openKeyReadOnly(PortKeyPath);
    // Unlike restoredPortPosition, this reports the lack of a match instead of falling back to the
    // first port.
    return key == nullptr ? std::nullopt : agreedPosition(ports, *key);
}

void rememberPort(const std::string& name, int position, SettingsStore& store) {
    const auto key = store.openKey(PortKeyPath, true);
    if (key == nullptr) {
        return;
    }
    key->writeValues({{PortNameValue, encodeString(name)},
                      {PortPositionValue, encodeDword(static_cast<std::uint32_t>(position))}});
}
