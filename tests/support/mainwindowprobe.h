/*
 * Hands tests references and pointers to the main window's own private parts, so they act on the
 * live window and not on copies.
 */
#pragma once

#include "ui/mainwindow.h"
#include "ui/sentunits.h"

class QComboBox;
class QPushButton;
class RecordPanel;

// The parts of the main window that tests look at or drive directly, which
// the window keeps to itself.
class TfHlavnyProbe {
public:
    // Holds the window by reference, so the window must outlive the probe and everything taken
    // from it.
    explicit TfHlavnyProbe(TfHlavny& window) : window_(window) {}

    ConfigurationDialogs& configurationDialogs() { return window_.dialogs_; }
    // Dereferences the pointer without a check, so sheets_ must be set before this is called.
    SheetShortcuts& sheetShortcuts() { return *window_.sheets_; }
    ImageTable& imageTable() { return window_.table_; }
    QPushButton* sendButton() const { return window_.controls_.send; }
    QPushButton* openButton() const { return window_.controls_.open; }
    QPushButton* saveButton() const { return window_.controls_.save; }
    QComboBox* portList() const { return window_.controls_.port; }
    RecordPanel* panel() const { return window_.controls_.panel; }
    Transfer& transfer() { return window_.driver_.transfer(); }
    TVaComm& vaComm() { return window_.VaComm; }
    TransferDriver& driver() { return window_.driver_; }
    TfOdoslat& sendDialog() { return window_.sendDialog(); }
    SentUnits& sentUnits() { return window_.sentUnits(); }

private:
    TfHlavny& window_;
};
