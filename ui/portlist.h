#pragma once

#include "store/settingsstore.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;

// FormCreate's work on the port list: puts the port names into the list in
// their order, selects position 0 when there is one, then the remembered
// choice when it agrees with the list. Opens no port and writes no value: the
// store changes only when the key is missing, which is created empty, as
// opening the key with full access does. An AppError from a remembered value
// of the wrong type comes out with position 0 selected.
void fillPortList(QComboBox& list, const std::vector<std::string>& names, SettingsStore& store);

// comboPortChange, for the user's pick only: reopens the port on the list's
// text through `reopen` (an error from it ends the change, nothing
// remembered), then remembers the choice.
void portPicked(QComboBox& list, SettingsStore& store, const std::function<void()>& reopen);
