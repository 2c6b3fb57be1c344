/*
 * Asks for a file name and passes it to Save or Open. Both dialogs are made once and run through a
 * replaceable runner, and each has its own last name. The commands do nothing when no name comes
 * back, and errors from the file work pass through to the caller.
 */
#include "configurationdialogs.h"

#include "configfile.h"

#include <QFile>

namespace {

QFileDialog* makeDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAcceptMode(mode);
    // The open dialog, too, takes a name of a file that does not exist; Open
    // then says that it cannot read it.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(
        {QStringLiteral("Kestrin súbor (*.kst)"), QStringLiteral("Všeky súbory (*.*)")});
    // Added to a typed name that has no extension.
    dialog->setDefaultSuffix(QStringLiteral("kst"));
    return dialog;
}

} // namespace

ConfigurationDialogs::ConfigurationDialogs(QWidget* parent)
    : save_(makeDialog(parent, QFileDialog::AcceptSave)),
      open_(makeDialog(parent, QFileDialog::AcceptOpen)),
      runner_([](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {}

ConfigurationDialogs::~ConfigurationDialogs() {
    // If the parent was destroyed first, it took the dialogs with it and the QPointers are null,
    // so these deletes do nothing.
    delete save_;
    delete open_;
}

std::optional<std::string> ConfigurationDialogs::choose(QFileDialog& dialog, QString& last) {
    if (!last.isEmpty()) {
        dialog.selectFile(last);
    }
    // A cancel returns before `last` changes, so the next run offers the previously accepted name
    // again.
    if (!runner_(dialog) || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    last = dialog.selectedFiles().constFirst();
    return QFile::encodeName(last).toStdString();
}

void saveConfigurationCommand(ConfigurationDialogs& dialogs, const FieldAccess& fields) {
    if (const auto path = dialogs.chooseSaveName()) {
        saveConfiguration(fields, *path);
    }
}

void openConfigurationCommand(ConfigurationDialogs& dialogs, FieldAccess& fields) {
    if (const auto path = dialogs.chooseOpenName()) {
        openConfiguration(fields, *path);
    }
}
