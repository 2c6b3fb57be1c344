#pragma once

#include <QMessageBox>
#include <QString>

// What is about to take the fields away, as the question names it.
enum class FieldsReplacedBy { Closing, Opening, Dropping };

// Asks over `parent` whether the fields, which differ from what was last
// opened or saved, are saved first: Save (the default), Discard (Alt+D) or
// Cancel (also Escape). The question names what is about to happen: closing,
// or opening `file` (its name, as the caption shows it). Returns the button
// chosen.
QMessageBox::StandardButton askToSaveChanges(QWidget* parent, FieldsReplacedBy by,
                                             const QString& file = {});
