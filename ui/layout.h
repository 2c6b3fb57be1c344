#pragma once

#include "ui/spinedit.h"

#include <memory>
#include <vector>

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

// Builds the controls of the main window on `window` by the window's layout
// tables: the four coloured groups with their pages, each field with its
// label, the buttons, the port list, the hidden lists and the hidden record
// panel over `table`; then sets the tab order. Connects nothing.
//
// The second page of each page control (input 2, output 2's ringing numbers
// and its control page), not shown at start, is built only by
// buildSecondPages, so that the window can be shown before them; built, the
// window holds the same controls in the same order and tab order as one
// built whole.
class MainWindowLayout {
public:
    MainWindowLayout(QWidget& window, const ImageTable& table, const SpinEditOptions& spin);
    ~MainWindowLayout();
    MainWindowLayout(const MainWindowLayout&) = delete;
    MainWindowLayout& operator=(const MainWindowLayout&) = delete;

    const WindowControls& controls() const;

    // Builds the second pages and sets the tab order of the whole window;
    // returns the pages built, none when they have been built before.
    std::vector<QWidget*> buildSecondPages();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
