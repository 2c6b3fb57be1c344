#pragma once

#include "archive/unitrecord.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// Ctrl+H: the units of the archive, newest first, one row each (time, site
// and label, file, result, the start of the SHA-256, port, operator); the
// search box keeps the rows that hold its words, in any column and any case.
// Open (or a double click) takes the chosen unit.
class HistoryDialog : public QDialog {
public:
    HistoryDialog(std::vector<UnitRecord> units, const QString& archive, QWidget* parent);

    QLineEdit* search;
    QTreeWidget* list;
    QPushButton* open;

    // The unit chosen when Open closed the dialog.
    std::optional<UnitRecord> chosen() const;

private:
    void narrow(const QString& text);

    std::vector<UnitRecord> units_;
};
