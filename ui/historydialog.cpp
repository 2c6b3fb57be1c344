/*
 * Lists archived units as rows in a searchable dialog and hands back the one picked. The
 * constructor takes over the records and stores in each row the index of its record, so hiding
 * rows leaves that link intact. Typing runs narrow, which hides rows and moves the selection to a
 * visible one; once the dialog has closed, chosen turns the current row back into its record.
 */
#include "historydialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows one part alone when the other is empty or both are equal: "Depot" and "Pump" give
// "Depot/Pump", "Depot" twice gives "Depot", and two empty parts give an empty cell.
QString siteAndLabel(const UnitRecord& unit) {
    if (unit.site.isEmpty() || unit.label.isEmpty() || unit.site == unit.label) {
        return unit.site.isEmpty() ? unit.label : unit.site;
    }
    return unit.site + '/' + unit.label;
}

} // namespace

HistoryDialog::HistoryDialog(std::vector<UnitRecord> units, const QString& archive, QWidget* parent)
    : QDialog(parent), search(new QLineEdit(this)), list(new QTreeWidget(this)),
      units_(std::move(units)) {
    setWindowTitle(QStringLiteral("Units programmed"));
    auto* layout = new QVBoxLayout(this);
    auto* where = new QLabel(archive, this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    search->setPlaceholderText(QStringLiteral("Search site, label, file, port, operator..."));
    search->setClearButtonEnabled(true);
    search->setAccessibleName(QStringLiteral("Search"));
    layout->addWidget(search);

    list->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Site/unit"),
                           QStringLiteral("File"), QStringLiteral("Result"),
                           QStringLiteral("SHA-256"), QStringLiteral("Port"),
                           QStringLiteral("Operator")});
    list->setAccessibleName(QStringLiteral("Units"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    for (std::size_t n = 0; n < units_.size(); ++n) {
        const UnitRecord& unit = units_[n];
        auto* row = new QTreeWidgetItem(
            list, QStringList{unit.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              siteAndLabel(unit), QFileInfo(unit.file).fileName(), unit.result,
                              unit.sha256.left(12), unit.port, unit.user + '@' + unit.host});
        // The row's index into units_, read back by chosen; units_ must keep its order while the
        // dialog lives.
        row->setData(0, Qt::UserRole, static_cast<qulonglong>(n));
        row->setToolTip(2, unit.file);
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    open->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        open->setEnabled(current != nullptr && !current->isHidden());
    });
    connect(list, &QTreeWidget::itemActivated, this, [this] { accept(); });
    connect(search, &QLineEdit::textChanged, this, &HistoryDialog::narrow);
    // Selecting comes after the connections, so that currentItemChanged enables Open; with no
    // units the button stays disabled.
    if (list->topLevelItemCount() > 0) {
        list->setCurrentItem(list->topLevelItem(0));
    }
    resize(860, 420);
    search->setFocus();
}

void HistoryDialog::narrow(const QString& text) {
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    QTreeWidgetItem* first = nullptr;
    for (int n = 0; n < list->topLevelItemCount(); ++n) {
        QTreeWidgetItem* row = list->topLevelItem(n);
        QString all;
        // The line break after each cell keeps a word from matching across two columns.
        for (int column = 0; column < row->columnCount(); ++column) {
            all += row->text(column) + '\n';
        }
        all += row->toolTip(2);
        // Each word may match in a different column, but none may be missing. An empty search has
        // no words, so all_of is true and the rows all come back.
        const bool shown = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return all.contains(word, Qt::CaseInsensitive);
        });
        row->setHidden(!shown);
        if (shown && first == nullptr) {
            first = row;
        }
    }
    // A current row that is still visible is kept; when nothing matches, first is null and the
    // selection is cleared.
    if (list->currentItem() == nullptr || list->currentItem()->isHidden()) {
        list->setCurrentItem(first);
    }
    // The signal comes only when the current row changes, so the button is set again from the
    // final state of the rows.
    open->setEnabled(list->currentItem() != nullptr && !list->currentItem()->isHidden());
}

// Empty unless the dialog was accepted with a visible current row, so the index read below belongs
// to a row the user could see.
std::optional<UnitRecord> HistoryDialog::chosen() const {
    const QTreeWidgetItem* row = list->currentItem();
    if (result() != QDialog::Accepted || row == nullptr || row->isHidden()) {
        return std::nullopt;
    }
    return units_[row->data(0, Qt::UserRole).toULongLong()];
}
