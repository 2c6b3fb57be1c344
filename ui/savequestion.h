#pragma once

#include <QMessageBox>

// Asks over `parent` whether the fields, which differ from what was last
// opened or saved, are saved first: Save (the default), Discard or Cancel
// (also Escape). Returns the button chosen.
QMessageBox::StandardButton askToSaveChanges(QWidget* parent);
