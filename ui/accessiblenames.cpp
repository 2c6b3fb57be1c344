#include "accessiblenames.h"

#include "core/fields.h"
#include "ui/spinedit.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

// Marks the controls that the interfaces below speak.
constexpr char SpokenProperty[] = "tarvikSpoken";

// A drop-down list spoken as its place and its current item. Qt's own list
// on Linux names itself by the current item alone, and a screen reader
// speaks the list by the label that labels it, never by the list's value:
// here the name is the place with the item, the value the item, and the
// labels stay out of the relations. The list's own list of items stays its
// child, and it keeps the expandable state; its position among the items is
// a numeric value too, so that a change sends the value-changed event a
// screen reader speaks.
class SpokenList : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpokenList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString place = widget()->accessibleName();
            const QString item = list().currentText();
            return item.isEmpty() ? place : place + QStringLiteral(", ") + item;
        }
        case QAccessible::Value:
            return list().currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list().view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> kept;
        for (const auto& relation : QAccessibleWidget::relations(match)) {
            if (relation.second != QAccessible::Label) {
                kept << relation;
            }
        }
        return kept;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list().view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == list().view() ? 0 : -1;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return list().currentIndex(); }
    void setCurrentValue(const QVariant& value) override { list().setCurrentIndex(value.toInt()); }
    QVariant maximumValue() const override { return std::max(list().count() - 1, 0); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            list().showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QComboBox& list() const { return *static_cast<QComboBox*>(widget()); }
};

// The relay-time box spoken as the spin button it is: its text, caret and
// selection as a line edit's, its number as a value within its range.
class SpokenSpinEdit : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleValueInterface {
public:
    explicit SpokenSpinEdit(SpinEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? edit().text() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }

    // The value: the number the text reads as, the lower bound while it
    // reads as none.
    QVariant currentValue() const override {
        return static_cast<double>(
            SpinEdit::readValue(edit().text()).value_or(edit().options().minimum));
    }
    void setCurrentValue(const QVariant& value) override {
        edit().setText(QString::number(value.toLongLong()));
    }
    QVariant maximumValue() const override { return edit().options().maximum; }
    QVariant minimumValue() const override { return edit().options().minimum; }
    QVariant minimumStepSize() const override { return edit().options().step; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && edit().hasSelectedText()) {
            *startOffset = edit().selectionStart();
            *endOffset = *startOffset + static_cast<int>(edit().selectedText().size());
        }
    }
    int selectionCount() const override { return edit().hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { edit().deselect(); }
    void setSelection(int, int startOffset, int endOffset) override {
        edit().setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit().cursorPosition(); }
    void setCursorPosition(int position) override { edit().setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        return edit().text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(edit().text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    SpinEdit& edit() const { return *static_cast<SpinEdit*>(widget()); }
};

QAccessibleInterface* spokenControls(const QString&, QObject* object) {
    if (!object->property(SpokenProperty).toBool()) {
        return nullptr;
    }
    if (auto* list = qobject_cast<QComboBox*>(object)) {
        return new SpokenList(list);
    }
    if (auto* spin = qobject_cast<SpinEdit*>(object)) {
        return new SpokenSpinEdit(spin);
    }
    return nullptr;
}

} // namespace

void nameForScreenReaders(QWidget& control, const Field& field) {
    if (qobject_cast<QComboBox*>(&control) != nullptr ||
        qobject_cast<SpinEdit*>(&control) != nullptr) {
        static const bool installed = (QAccessible::installFactory(spokenControls), true);
        control.setProperty(SpokenProperty, installed);
        // One that Qt made while the control was being filled gives way to ours.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&control);
        if (dynamic_cast<SpokenList*>(made) == nullptr &&
            dynamic_cast<SpokenSpinEdit*>(made) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
    if (auto* spin = qobject_cast<SpinEdit*>(&control)) {
        // A line edit tells of its text, not of a value.
        QObject::connect(spin, &QLineEdit::textChanged, spin, [spin] {
            QAccessibleValueChangeEvent event(spin, spin->text());
            QAccessible::updateAccessibility(&event);
        });
    }
    control.setAccessibleName(QString::fromStdString(visiblePlace(field)));
}

void nameFirstBuddyForScreenReaders(QWidget& control) {
    const QWidget* parent = control.parentWidget();
    if (parent == nullptr) {
        return;
    }
    for (QObject* child : parent->children()) {
        auto* label = qobject_cast<QLabel*>(child);
        if (label != nullptr && label->buddy() == &control) {
            label->setAccessibleName(control.accessibleName());
            return;
        }
    }
}
