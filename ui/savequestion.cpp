#include "savequestion.h"

#include "ui/errorbox.h"

#include <QAbstractButton>
#include <QPushButton>

namespace {

QString happening(FieldsReplacedBy by, const QString& file) {
    switch (by) {
    case FieldsReplacedBy::Opening:
        return QStringLiteral("opening ") + file;
    case FieldsReplacedBy::Dropping:
        return QStringLiteral("opening the dropped ") + file;
    case FieldsReplacedBy::Closing:
        break;
    }
    return QStringLiteral("closing");
}

} // namespace

QMessageBox::StandardButton askToSaveChanges(QWidget* parent, FieldsReplacedBy by,
                                             const QString& file) {
    QMessageBox box(
        QMessageBox::Warning, ApplicationTitle,
        QStringLiteral("Save changes to the configuration before %1?").arg(happening(by, file)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

BackupChoice askWhichTextToKeep(QWidget* parent, const QString& notice, bool saving) {
    QMessageBox box(QMessageBox::Warning, ApplicationTitle, notice + QStringLiteral("."),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QStringLiteral("Which text do you want to keep?"));
    QPushButton* previous =
        box.addButton(QStringLiteral("Keep the &previous text"), QMessageBox::AcceptRole);
    QPushButton* current = box.addButton(saving ? QStringLiteral("&Save over it")
                                                : QStringLiteral("Keep the &file as it is"),
                                         QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(previous);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == previous) {
        return BackupChoice::PreviousText;
    }
    return box.clickedButton() == current ? BackupChoice::FileAsItIs : BackupChoice::Cancel;
}
