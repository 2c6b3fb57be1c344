#pragma once

#include "ui/savequestion.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class FieldAccess;
class QFileDialog;

// The window's SaveDialog and OpenDialog: configuration files ("*.kst", or any
// file), a typed name without extension getting ".kst", the overwrite prompt on
// Save. Each dialog is made for one run over the window. The open dialog
// offers the name last chosen in it, the save dialog the file last opened or
// saved; before either, both start in the folder of the user's most recent
// file, from this run or an earlier one, and list the folders of the recent
// files in their history and side bar.
class ConfigurationDialogs {
public:
    // Runs a dialog and gives the name the user accepted, nothing on cancel.
    // Tests put in one that answers without showing anything.
    using Runner = std::function<std::optional<QString>(QFileDialog&)>;

    explicit ConfigurationDialogs(QWidget* parent);

    // Runs the dialog modally: the runner of the application.
    static std::optional<QString> runModally(QFileDialog& dialog);
    void setRunner(Runner runner) { runner_ = std::move(runner); }

    // The full path chosen, in the file system's encoding; nothing on cancel.
    std::optional<std::string> chooseSaveName();
    std::optional<std::string> chooseOpenName();
    // The file last opened or saved: the configuration the window holds.
    const QString& lastChosen() const { return lastChosen_; }

    // Asks which text of a file with a backup left to keep, under the
    // backup's notice; tests put in one that answers without showing one.
    using BackupQuestion = std::function<BackupChoice(const QString& notice, bool saving)>;
    void setBackupQuestion(BackupQuestion question) { question_ = std::move(question); }
    // Where Saves keep their backups (the user's cache folder).
    const std::string& backupFolder() const { return backupFolder_; }
    void setBackupFolder(std::string folder) { backupFolder_ = std::move(folder); }

    // Before the file at `path` is opened or saved over: when an earlier
    // Save of it was cut short, asks which text to keep, and puts the
    // previous text back or lets the backup go. Whether the command goes
    // on: not on Cancel, nor a Save once the previous text is back.
    bool settleLeftBackup(const std::string& path, bool saving);

    // The fields were opened from or saved to `path` (in the file system's
    // encoding): the save dialog offers it, and it heads the recent files.
    void fileInUse(const std::string& path);

private:
    std::optional<std::string> choose(bool save, QString& last);

    QPointer<QWidget> parent_;
    QString lastSave_;
    QString lastOpen_;
    QString lastChosen_;
    Runner runner_ = runModally;
    BackupQuestion question_;
    std::string backupFolder_;
};

// What Save or Open did: the file's path, nothing when its dialog was
// cancelled or nothing was taken.
struct FileCommand {
    std::optional<std::string> path;
};

// btnUlozitClick: the save dialog, then every field into the chosen file.
// A cancelled dialog touches nothing; a failure raises AppError.
FileCommand saveConfigurationCommand(ConfigurationDialogs& dialogs, const FieldAccess& fields);

// The configuration file at `path` (in the file system's encoding) into the
// fields, as Open takes the file its dialog chose; a failure raises AppError.
FileCommand openConfigurationFile(ConfigurationDialogs& dialogs, FieldAccess& fields,
                                  const std::string& path);

// btnOtvoritClick: the open dialog, then the chosen file into the fields once
// `mayReplace` allows it for the chosen path; refused, the fields stay as they
// are and nothing is taken.
FileCommand openConfigurationCommand(ConfigurationDialogs& dialogs, FieldAccess& fields,
                                     const std::function<bool(const std::string&)>& mayReplace);
