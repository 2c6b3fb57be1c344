/*
 * Sets the accessible name of a control from its field and, for combo boxes, swaps in an
 * accessible object that reports the current item as its value. A property marks the lists
 * concerned: the factory serves marked lists only, so other combo boxes in the application keep
 * Qt's own object.
 */
#include "accessiblenames.h"

#include "core/fields.h"

#include <QAccessibleWidget>
#include <QComboBox>

namespace {

// Marks the lists that NamedList speaks.
constexpr char NamedListProperty[] = "tarvikNamedList";

class NamedList : public QAccessibleWidget {
public:
    explicit NamedList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return static_cast<QComboBox*>(widget())->currentText();
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            static_cast<QComboBox*>(widget())->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
};

// Null means "not mine": Qt then goes on to its other factories.
QAccessibleInterface* namedLists(const QString&, QObject* object) {
    auto* list = qobject_cast<QComboBox*>(object);
    return list != nullptr && list->property(NamedListProperty).toBool() ? new NamedList(list)
                                                                         : nullptr;
}

} // namespace

void nameForScreenReaders(QWidget& control, const Field& field) {
    if (qobject_cast<QComboBox*>(&control) != nullptr) {
        // The static makes the factory go in once, however many lists are named; the comma
        // expression yields true, which then serves as the mark.
        static const bool installed = (QAccessible::installFactory(namedLists), true);
        control.setProperty(NamedListProperty, installed);
        // One that Qt made while the list was being filled gives way to ours.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&control);
        // Marking comes before the query, so a list without an interface gets a NamedList straight
        // away.
        if (dynamic_cast<NamedList*>(made) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
    control.setAccessibleName(QString::fromStdString(visiblePlace(field)));
}
