/*
 * Runs a modal warning box and hands back the pressed button as the answer.
 */
#include "savequestion.h"

#include "ui/errorbox.h"

QMessageBox::StandardButton askToSaveChanges(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, ApplicationTitle,
                    QStringLiteral("Save changes to the configuration before closing?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    // Closing the box by its title bar also counts as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
