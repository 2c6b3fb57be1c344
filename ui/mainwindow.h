#pragma once

#include "core/builder.h"
#include "core/image.h"
#include "store/configurationdialogs.h"
#include "ui/layout.h"
#include "ui/spinedit.h"

#include <QWidget>

#include <memory>

class FieldAccess;
class WidgetFields;

struct MainWindowOptions {
    // The local date and time the image's clock record is built from.
    Clock clock = systemLocalTime;
    // The relay-time boxes' repeat intervals and beep.
    SpinEditOptions spin;
};

// The programmer's main window, fHlavny: every configuration field in four
// coloured groups, the Save, Open and Send buttons, the port list and the
// hidden record panel. It owns the image of the run.
class TfHlavny : public QWidget {
    Q_OBJECT
public:
    explicit TfHlavny(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~TfHlavny() override;

    // Builds the image from the fields; an error stops it where it arises.
    void fill();

    // Save and Open: every field into a configuration file chosen in the save
    // dialog, or back from one chosen in the open dialog.
    void btnUlozitClick();
    void btnOtvoritClick();
    ConfigurationDialogs& configurationDialogs() { return dialogs_; }

    FieldAccess& fields();
    ImageTable& imageTable() { return table_; }
    QPushButton* sendButton() const { return controls_.send; }
    QPushButton* openButton() const { return controls_.open; }
    QPushButton* saveButton() const { return controls_.save; }
    QComboBox* portList() const { return controls_.port; }
    RecordPanel* panel() const { return controls_.panel; }

private:
    MainWindowOptions options_;
    ImageTable table_;
    WindowControls controls_;
    std::unique_ptr<WidgetFields> fields_;
    ConfigurationDialogs dialogs_{this};
};
