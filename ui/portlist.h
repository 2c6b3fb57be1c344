#pragma once

#include "store/settingsstore.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

// The port list, comboPort: a drop-down list that asks to be read again each
// time it drops down or gets the keyboard focus, and shows, dimmed beside
// each name, what the system knows of the port. An item's text is the bare
// name, so what the closed list shows and what is remembered stay the names.
class PortList : public QComboBox {
    Q_OBJECT
public:
    // Where an item keeps its details line.
    static constexpr int DetailsRole = Qt::UserRole + 1;

    explicit PortList(QWidget* parent);

    void showPopup() override;

signals:
    // The list is about to be looked at: read it again now.
    void refreshWanted();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// The refresh of the port list: the names in their order, each with its
// details line. The selection stays on the name it was on when that is still
// listed; a name that vanished leaves nothing selected (Send then names no
// port rather than another one), and a list that had nothing selected gets
// position 0 as at start. Opens no port, writes nothing and runs no pick.
void refreshPortList(QComboBox& list, const std::vector<std::string>& names,
                     const std::vector<std::string>& details);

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
