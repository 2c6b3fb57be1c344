#include "accessiblenames.h"

#include "core/fields.h"

#include <QAccessibleWidget>
#include <QComboBox>

#include <stdexcept>
#include <string_view>

namespace {

// A family's words, followed by the position where the family has several.
struct FamilyWords {
    std::string_view prefix;
    const char* words;
};

const FamilyWords Families[] = {
    {prefix::SmsNumbers, "SMS number"},
    {prefix::ActivationText, "SMS text on activation"},
    {prefix::DeactivationText, "SMS text on deactivation"},
    {prefix::SoundNumbers, "sound message number"},
    {prefix::StatusNumbers, "number"},
    {IntervalField, "interval in days"},
    {HourField, "time in hours"},
    {prefix::RingingNumbers, "ringing position"},
    {prefix::DtmfOn, "DTMF code on"},
    {prefix::DtmfOff, "DTMF code off"},
    {prefix::OutputOnText, "SMS text on"},
    {prefix::OutputOffText, "SMS text off"},
    {prefix::RelayTime, "relay time in seconds"},
};

QString groupWords(const Field& field) {
    switch (field.group) {
    case FieldGroup::Input:
        return QStringLiteral("Input %1").arg(field.number);
    case FieldGroup::StatusSms:
        return QStringLiteral("Status SMS");
    case FieldGroup::Output:
        return QStringLiteral("Output %1").arg(field.number);
    case FieldGroup::Link:
        break;
    }
    return {};
}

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

QAccessibleInterface* namedLists(const QString&, QObject* object) {
    auto* list = qobject_cast<QComboBox*>(object);
    return list != nullptr && list->property(NamedListProperty).toBool() ? new NamedList(list)
                                                                         : nullptr;
}

} // namespace

QString accessibleFieldName(const Field& field) {
    if (field.kind == FieldKind::Polarity) {
        return groupWords(field) + QStringLiteral(", input polarity ") +
               (field.position == PolarityNO ? "NO" : "NC");
    }
    if (field.group == FieldGroup::Link) {
        return QStringLiteral("Port");
    }
    for (const FamilyWords& family : Families) {
        if (fieldName(family.prefix, field.number, field.position) == field.name) {
            const QString place = groupWords(field) + ", " + family.words;
            return field.position == 0 ? place : place + " " + QString::number(field.position);
        }
    }
    throw std::logic_error("no accessible name for " + field.name);
}

void nameForScreenReaders(QWidget& control, const Field& field) {
    if (qobject_cast<QComboBox*>(&control) != nullptr) {
        static const bool installed = (QAccessible::installFactory(namedLists), true);
        control.setProperty(NamedListProperty, installed);
        // One that Qt made while the list was being filled gives way to ours.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&control);
        if (dynamic_cast<NamedList*>(made) == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
    control.setAccessibleName(accessibleFieldName(field));
}
