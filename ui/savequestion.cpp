#include "savequestion.h"

#include "ui/errorbox.h"

#include <QAbstractButton>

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
