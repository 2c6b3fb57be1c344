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

// Which text of a file that an earlier Save in place left torn is kept.
enum class BackupChoice {
    PreviousText, // the backup's, put back into the file
    FileAsItIs,   // the file's as it stands (opening), or the fields' (saving)
    Cancel,
};

// Asks over `parent`, under `notice` (where the previous text is kept), which
// text to keep: "Keep the previous text" (the default), "Keep the file as it
// is" or, when `saving`, "Save over it", or Cancel (also Escape).
BackupChoice askWhichTextToKeep(QWidget* parent, const QString& notice, bool saving);
