#pragma once

#include "settingsstore.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The remembered port choice: the values "COM" (the port's name, a string) and
// "COMI" (its position in the port list, an integer) under this key.
inline constexpr std::string_view PortKeyPath = "HKEY_LOCAL_MACHINE\\Software\\Kestrin";
inline constexpr std::string_view PortNameValue = "COM";
inline constexpr std::string_view PortPositionValue = "COMI";

// The position to select in a list of `ports` at start: -1 for an empty list;
// the remembered position when the item there is exactly the remembered name;
// else 0. The key is created, empty, when missing; no value is written. A key
// that cannot be opened or created is silent (0). A remembered value of the
// wrong type, or one that cannot be read, raises AppError ("Invalid data type
// for '%s'", "Failed to get data for '%s'"); the caller has position 0 selected
// before and keeps it then.
int restoredPortPosition(const std::vector<std::string>& ports, SettingsStore& store);

// The remembered position when it agrees with `ports`, as the start-up decides
// it, read through a read-only open of the key: the store is never created or
// written, and a user who may read but not write it still gets the choice.
// Nothing when the store or the key is missing or unreadable, or when the
// choice does not agree; the same AppErrors for a value of the wrong type.
std::optional<int> rememberedPortPosition(const std::vector<std::string>& ports,
                                          SettingsStore& store);

// Remembers a choice after its port has opened: "COM" and "COMI" in one
// update of the store, so that writers of several processes never leave the
// name of one beside the position of another. A key that cannot be opened or
// created stores nothing and says nothing; a store that cannot be written
// raises AppError "Failed to set data for 'COM'" and keeps both values.
void rememberPort(const std::string& name, int position, SettingsStore& store);
