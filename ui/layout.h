#pragma once

#include "ui/spinedit.h"

class ImageTable;
class QComboBox;
class QPushButton;
class QWidget;
class RecordPanel;

struct WindowControls {
    QPushButton* send;
    QPushButton* open;
    QPushButton* save;
    QComboBox* port;
    RecordPanel* panel;
};

// Builds every control of the main window on `window` by the window's layout
// tables: the four coloured groups with their pages, each field with its
// label, the buttons, the port list, the hidden lists and the hidden record
// panel over `table`; then sets the tab order. Connects nothing.
WindowControls buildMainWindowLayout(QWidget& window, const ImageTable& table,
                                     const SpinEditOptions& spin);
