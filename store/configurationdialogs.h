#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class FieldAccess;
class QWidget;

// The window's SaveDialog and OpenDialog: configuration files ("*.kst", or any
// file), a typed name without extension getting ".kst", the overwrite prompt on
// Save. Each dialog lives as long as the window and offers the name last chosen
// in it.
class ConfigurationDialogs {
public:
    // Runs a dialog modally; true when the user accepted a name. Tests put in
    // one that picks a name without showing anything.
    using Runner = std::function<bool(QFileDialog&)>;

    explicit ConfigurationDialogs(QWidget* parent);
    ~ConfigurationDialogs();
    ConfigurationDialogs(const ConfigurationDialogs&) = delete;
    ConfigurationDialogs& operator=(const ConfigurationDialogs&) = delete;

    void setRunner(Runner runner) { runner_ = std::move(runner); }

    QFileDialog& saveDialog() { return *save_; }
    QFileDialog& openDialog() { return *open_; }

    // The full path chosen, in the file system's encoding; nothing on cancel.
    std::optional<std::string> chooseSaveName() { return choose(*save_, lastSave_); }
    std::optional<std::string> chooseOpenName() { return choose(*open_, lastOpen_); }

private:
    std::optional<std::string> choose(QFileDialog& dialog, QString& last);

    // Children of the window, which may go first.
    QPointer<QFileDialog> save_;
    QPointer<QFileDialog> open_;
    QString lastSave_;
    QString lastOpen_;
    Runner runner_;
};

// btnUlozitClick: the save dialog, then every field into the chosen file.
// A cancelled dialog touches nothing; a failure raises AppError.
void saveConfigurationCommand(ConfigurationDialogs& dialogs, const FieldAccess& fields);

// btnOtvoritClick: the open dialog, then the chosen file into the fields.
void openConfigurationCommand(ConfigurationDialogs& dialogs, FieldAccess& fields);
