#include "configurationdialogs.h"

#include "store/configfile.h"

#include <QFile>
#include <QFileDialog>

ConfigurationDialogs::ConfigurationDialogs(QWidget* parent) : parent_(parent) {}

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
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    }
    const std::optional<QString> chosen = runner_(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    last = *chosen;
    lastChosen_ = last;
    return QFile::encodeName(last).toStdString();
}

std::optional<std::string> ConfigurationDialogs::chooseSaveName() {
    return choose(true, lastSave_);
}

std::optional<std::string> ConfigurationDialogs::chooseOpenName() {
    return choose(false, lastOpen_);
}

void saveConfigurationCommand(ConfigurationDialogs& dialogs, const FieldAccess& fields) {
    if (const auto path = dialogs.chooseSaveName()) {
        raiseNotice(saveConfiguration(fields, *path));
    }
}

void openConfigurationCommand(ConfigurationDialogs& dialogs, FieldAccess& fields) {
    if (const auto path = dialogs.chooseOpenName()) {
        raiseNotice(openConfiguration(fields, *path).notice);
    }
}
