#include "portlist.h"

#include "store/portmemory.h"
#include "ui/text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws an item of the drop-down as its name, then its details line dimmed.
class DetailsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString details = index.data(PortList::DetailsRole).toString();
        if (details.isEmpty()) {
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
        QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        area.setLeft(area.left() + item.fontMetrics.horizontalAdvance(item.text) + gap(item));
        painter->save();
        painter->setFont(item.font);
        // Dimmed: the disabled text colour, or on the highlight its own text
        // colour, half covered.
        QColor colour = item.palette.color(QPalette::Disabled, QPalette::Text);
        if (item.state.testFlag(QStyle::State_Selected)) {
            colour = item.palette.color(QPalette::HighlightedText);
            colour.setAlphaF(0.7F);
        }
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, details);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString details = index.data(PortList::DetailsRole).toString();
        if (!details.isEmpty()) {
            QStyleOptionViewItem item = option;
            initStyleOption(&item, index);
            size.rwidth() += gap(item) + item.fontMetrics.horizontalAdvance(details);
        }
        return size;
    }

private:
    static int gap(const QStyleOptionViewItem& item) {
        return item.fontMetrics.horizontalAdvance(QStringLiteral("   "));
    }
};

// The list holds `names` in their order.
void addNames(QComboBox& list, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        list.addItem(fromBytes(name));
    }
}

// The drop-down draws the details with its own delegate. The list's view is
// made the first time it is asked for, and making it loads the item views'
// code: that waits until the list is filled with details or drops down,
// which is never at start.
void drawDetailsIn(QComboBox& list) {
    QAbstractItemView& view = *list.view();
    if (dynamic_cast<DetailsDelegate*>(view.itemDelegate()) == nullptr) {
        view.setItemDelegate(new DetailsDelegate(&view));
    }
}

} // namespace

PortList::PortList(QWidget* parent) : QComboBox(parent) {}

void PortList::showPopup() {
    drawDetailsIn(*this);
    emit refreshWanted();
    QComboBox::showPopup();
}

void PortList::focusInEvent(QFocusEvent* event) {
    emit refreshWanted();
    QComboBox::focusInEvent(event);
}

void refreshPortList(QComboBox& list, const std::vector<std::string>& names,
                     const std::vector<std::string>& details) {
    bool unchanged = list.count() == static_cast<int>(names.size());
    for (int i = 0; unchanged && i < list.count(); ++i) {
        unchanged = list.itemText(i) == fromBytes(names[i]) &&
                    list.itemData(i, PortList::DetailsRole).toString() ==
                        QString::fromLocal8Bit(details[i]);
    }
    if (unchanged) {
        return;
    }
    drawDetailsIn(list);
    const bool noneSelected = list.currentIndex() < 0;
    const QString selected = list.currentText();
    list.clear();
    addNames(list, names);
    for (std::size_t i = 0; i < details.size(); ++i) {
        list.setItemData(static_cast<int>(i), QString::fromLocal8Bit(details[i]),
                         PortList::DetailsRole);
    }
    const int same = noneSelected ? -1 : list.findText(selected);
    list.setCurrentIndex(noneSelected && !names.empty() ? 0 : same);
    // The drop-down wide enough for the details; the closed list keeps its size.
    QAbstractItemView& view = *list.view();
    view.setMinimumWidth(view.sizeHintForColumn(0) + 2 * view.frameWidth());
}

void fillPortList(QComboBox& list, const std::vector<std::string>& names, SettingsStore& store) {
    list.clear();
    addNames(list, names);
    list.setCurrentIndex(names.empty() ? -1 : 0);
    list.setCurrentIndex(restoredPortPosition(names, store));
}

void portPicked(QComboBox& list, SettingsStore& store, const std::function<void()>& reopen) {
    reopen();
    rememberPort(toBytes(list.currentText()), list.currentIndex(), store);
}
