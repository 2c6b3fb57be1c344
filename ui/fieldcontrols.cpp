#include "fieldcontrols.h"

#include "ui/colours.h"
#include "ui/keyfilters.h"
#include "ui/memoedit.h"
#include "ui/portlist.h"
#include "ui/text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr QSize NumberSize{98, 21};
constexpr QSize DtmfSize{98, 21};
constexpr QSize SmsSize{98, 36};
constexpr QSize RelayTimeSize{45, 22};
constexpr QSize PolaritySize{49, 17};
constexpr char TagProperty[] = "tag";

// Greys a number field at start. The fields side by side inherit one palette,
// so the grey palette made from it is kept for the next field that inherits
// the same.
void greyAtStart(QLineEdit& edit) {
    static QPalette inherited;
    static QPalette grey;
    const QPalette& palette = edit.palette();
    const QColor colour = greyedColour();
    if (palette != inherited || grey.color(QPalette::Base) != colour) {
        inherited = palette;
        grey = withBackground(palette, colour);
    }
    edit.setPalette(grey);
    followThemeWithBackground(edit, colour);
}

QWidget* createNumber(const Field& field, QWidget& parent) {
    auto* edit = new QLineEdit(&parent);
    edit->setMaxLength(field.limit); // its typing limit: see setWholeText
    edit->resize(NumberSize);
    installKeyFilter(*edit, onlyNumbers);
    // Number 0 leaves the property unset, and tagOf then gives 0 as well.
    if (field.number != 0) {
        edit->setProperty(TagProperty, field.number);
    }
    // At start only the first position of a chain is usable.
    const bool usable = field.position <= 1;
    // Positions 0 and 1 start enabled; position 2 and up start disabled and grey.
    edit->setEnabled(usable);
    if (usable) {
        setBackground(*edit, windowColour());
    } else {
        greyAtStart(*edit);
    }
    return edit;
}

QWidget* createMemo(const Field& field, QWidget& parent, QSize size, CharFilter filter) {
    auto* memo = new MemoEdit(field.limit, &parent);
    memo->resize(size);
    installKeyFilter(*memo, filter);
    setBackground(*memo, windowColour());
    return memo;
}

QWidget* createChoice(const Field& field, QWidget& parent) {
    auto* combo = field.name == PortField ? new PortList(&parent) : new QComboBox(&parent);
    for (const std::string& item : field.items) {
        combo->addItem(fromBytes(item));
    }
    // Set after filling, since the first item added to an empty combo box becomes current by
    // itself.
    combo->setCurrentIndex(field.startPosition);
    return combo;
}

QWidget* createRelayTime(const Field& field, QWidget& parent, const SpinEditOptions& spin) {
    auto* edit = new SpinEdit(spin, &parent); // its typing limit from its options
    edit->setText(fromBytes(field.startText));
    edit->resize(RelayTimeSize);
    return edit;
}

QWidget* createPolarity(const Field& field, QWidget& parent) {
    // Radio buttons under one parent exclude each other by default, so NO and NC of one output
    // need a parent of their own to act as a pair.
    auto* button = new QRadioButton(field.position == PolarityNO ? "NO" : "NC", &parent);
    button->setChecked(field.startFlag);
    button->resize(PolaritySize);
    return button;
}

// A new kind needs a case here: createFieldControl uses the result without a null check.
QWidget* create(const Field& field, QWidget& parent, const SpinEditOptions& spin) {
    switch (field.kind) {
    case FieldKind::PhoneNumber:
        return createNumber(field, parent);
    case FieldKind::DtmfCode:
        return createMemo(field, parent, DtmfSize, onlyNumbers);
    case FieldKind::SmsText:
        return createMemo(field, parent, SmsSize, onlyText);
    case FieldKind::Choice:
        return createChoice(field, parent);
    case FieldKind::RelayTime:
        return createRelayTime(field, parent, spin);
    case FieldKind::Polarity:
        return createPolarity(field, parent);
    }
    return nullptr;
}

} // namespace

QWidget* createFieldControl(const Field& field, QWidget& parent, const SpinEditOptions& spin) {
    QWidget* widget = create(field, parent, spin);
    widget->setObjectName(QString::fromStdString(field.name));
    return widget;
}

// A control without the property gives 0, as an invalid QVariant converts to 0.
int tagOf(const QObject& control) {
    return control.property(TagProperty).toInt();
}
