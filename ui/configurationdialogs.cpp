#include "configurationdialogs.h"

#include "core/error.h"
#include "store/configfile.h"
#include "ui/recentfiles.h"

#include <QFile>
#include <QFileDialog>
#include <QUrl>

ConfigurationDialogs::ConfigurationDialogs(QWidget* parent)
    : parent_(parent), question_([this](const QString& notice, bool saving) {
          return askWhichTextToKeep(parent_, notice, saving);
      }),
      backupFolder_(defaultBackupFolder()) {}

bool ConfigurationDialogs::settleLeftBackup(const std::string& path, bool saving) {
    const std::optional<LeftBackup> left = findLeftBackup(backupFolder_, path);
    if (!left) {
        return true;
    }
    switch (question_(QFile::decodeName(QByteArray::fromStdString(noticeOf(*left))), saving)) {
    case BackupChoice::PreviousText:
        if (!restoreBackup(backupFolder_, *left, path)) {
            throw AppError(Failure{Failure::Kind::FileWrite, path});
        }
        return !saving;
    case BackupChoice::FileAsItIs:
        discardBackup(backupFolder_, *left);
        return true;
    case BackupChoice::Cancel:
        break;
    }
    return false;
}

std::optional<QString> ConfigurationDialogs::runModally(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<std::string> ConfigurationDialogs::choose(bool save, QString& last) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog, too, takes the name of a file that does not exist; Open
    // then says that it cannot read it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Kestrin súbor (*.kst)"), QStringLiteral("Všeky súbory (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("kst"));
    const QStringList folders = RecentFiles().folders();
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    } else if (!folders.isEmpty()) {
        dialog.setDirectory(folders.constFirst());
    }
    dialog.setHistory(folders);
    QList<QUrl> places = dialog.sidebarUrls();
    for (const QString& folder : folders) {
        if (const QUrl place = QUrl::fromLocalFile(folder); !places.contains(place)) {
            places << place;
        }
    }
    dialog.setSidebarUrls(places);
    const std::optional<QString> chosen = runner_(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    last = *chosen;
    return QFile::encodeName(last).toStdString();
}

std::optional<std::string> ConfigurationDialogs::chooseSaveName() {
    return choose(true, lastSave_);
}

std::optional<std::string> ConfigurationDialogs::chooseOpenName() {
    return choose(false, lastOpen_);
}

// lastOpen_ stays as it is: after opening a.kst and saving as b.kst, Open still offers a.kst and
// Save offers b.kst.
void ConfigurationDialogs::fileInUse(const std::string& path) {
    lastSave_ = QFile::decodeName(QByteArray::fromStdString(path));
    lastChosen_ = lastSave_;
    RecentFiles().add(lastSave_);
}

FileCommand saveConfigurationCommand(ConfigurationDialogs& dialogs, const FieldAccess& fields) {
    const std::optional<std::string> path = dialogs.chooseSaveName();
    if (!path || !dialogs.settleLeftBackup(*path, true)) {
        return {};
    }
    saveConfiguration(fields, *path, {LockWait, dialogs.backupFolder()});
    dialogs.fileInUse(*path);
    return {path};
}

FileCommand openConfigurationFile(ConfigurationDialogs& dialogs, FieldAccess& fields,
                                  const std::string& path) {
    if (!dialogs.settleLeftBackup(path, false)) {
        return {};
    }
    openConfiguration(fields, path, dialogs.backupFolder());
    dialogs.fileInUse(path);
    return {path};
}

FileCommand openConfigurationCommand(ConfigurationDialogs& dialogs, FieldAccess& fields,
                                     const std::function<bool(const std::string&)>& mayReplace) {
    const std::optional<std::string> path = dialogs.chooseOpenName();
    return path && mayReplace(*path) ? openConfigurationFile(dialogs, fields, *path)
                                     : FileCommand{};
}
