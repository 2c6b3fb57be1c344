#include "windowfields.h"

#include "core/fields.h"
#include "ui/colours.h"
#include "ui/memoedit.h"
#include "ui/text.h"
#include "ui/typinglimit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <stdexcept>

WindowFields::WindowFields(QWidget& root) {
    // The search is recursive, and widgets whose names match no field are passed over. For two
    // widgets with the same field name, emplace keeps the first one met. The map holds plain
    // pointers and views, so the widgets and the catalogue must outlive this object.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (const Field* field = findField(widget->objectName().toStdString())) {
            controls_.emplace(field->name, Control{field, widget});
        }
    }
    // Keys come only from the catalogue, so a smaller map means some field has no widget; failing
    // here spares later calls a missing entry.
    if (controls_.size() != fieldCatalogue().size()) {
        throw std::logic_error("the window lacks controls for some configuration fields");
    }
}

const WindowFields::Control& WindowFields::entry(std::string_view name) const {
    // The rules and the file compose canonical names, found at once; other
    // spellings are found through the catalogue.
    auto found = controls_.find(name);
    // The map compares exactly, so a name in another case misses first, then is looked up again
    // under the spelling the catalogue gives.
    if (found == controls_.end()) {
        const Field* field = findField(name);
        found = field == nullptr ? controls_.end() : controls_.find(field->name);
    }
    if (found == controls_.end()) {
        throw std::invalid_argument("no field " + std::string(name));
    }
    return found->second;
}

QWidget& WindowFields::control(std::string_view name) const {
    return *entry(name).widget;
}

template <class Widget> Widget& WindowFields::controlAs(std::string_view name) const {
    auto* widget = qobject_cast<Widget*>(&control(name));
    if (widget == nullptr) {
        throw notOfThatKind(name);
    }
    return *widget;
}

std::invalid_argument WindowFields::notOfThatKind(std::string_view name) {
    return std::invalid_argument("field " + std::string(name) + " is not of that kind");
}

std::string WindowFields::text(std::string_view name) const {
    QWidget& widget = control(name);
    // The cast also accepts classes derived from QLineEdit, such as SpinEdit.
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        return toBytes(edit->text());
    }
    if (auto* memo = qobject_cast<MemoEdit*>(&widget)) {
        return memo->text();
    }
    throw notOfThatKind(name);
}

void WindowFields::setText(std::string_view name, const std::string& text) {
    QWidget& widget = control(name);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        const QString newText = fromBytes(text);
        // Setting equal text would still move the cursor to the end and drop the undo history.
        if (edit->text() != newText) {
            setWholeText(*edit, newText);
        }
        return;
    }
    if (auto* memo = qobject_cast<MemoEdit*>(&widget)) {
        memo->setText(text);
        return;
    }
    throw notOfThatKind(name);
}

bool WindowFields::isUsable(std::string_view name) const {
    return control(name).isEnabled();
}

void WindowFields::setUsable(std::string_view name, bool usable) {
    const Control& found = entry(name);
    found.widget->setEnabled(usable);
    if (found.field->kind == FieldKind::PhoneNumber) {
        setBackground(*found.widget, usable ? windowColour() : greyedColour());
    }
}

bool WindowFields::isGreyed(std::string_view name) const {
    return background(control(name)) == greyedColour();
}

void WindowFields::setGreyed(std::string_view name, bool greyed) {
    setBackground(control(name), greyed ? greyedColour() : windowColour());
}

int WindowFields::choicePosition(std::string_view name) const {
    return controlAs<QComboBox>(name).currentIndex();
}

void WindowFields::setChoicePosition(std::string_view name, int position) {
    auto& combo = controlAs<QComboBox>(name);
    // A position outside the list clears the selection: with three items, 0 to 2 select and 3
    // gives -1.
    combo.setCurrentIndex(position >= 0 && position < combo.count() ? position : -1);
}

std::string WindowFields::choiceText(std::string_view name) const {
    return toBytes(controlAs<QComboBox>(name).currentText());
}

bool WindowFields::flag(std::string_view name) const {
    return controlAs<QRadioButton>(name).isChecked();
}

void WindowFields::setFlag(std::string_view name, bool on) {
    auto& button = controlAs<QRadioButton>(name);
    if (on) {
        button.setChecked(true); // the pair is exclusive: the other flag clears
        return;
    }
    // The checked button of an exclusive pair refuses to clear; a pair may
    // end with neither flag set.
    button.setAutoExclusive(false);
    button.setChecked(false);
    // Restored so that checking either button clears the other again.
    button.setAutoExclusive(true);
}

// Subscribes to value signals only, so enabling or greying a field does not run the callback. Each
// connection holds its own copy of it.
void WindowFields::whenAnyChanges(const QObject& context,
                                  const std::function<void()>& changed) const {
    for (const auto& [name, found] : controls_) {
        QWidget* widget = found.widget;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            QObject::connect(edit, &QLineEdit::textChanged, &context, changed);
        } else if (auto* memo = qobject_cast<MemoEdit*>(widget)) {
            QObject::connect(memo, &MemoEdit::textChanged, &context, changed);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QObject::connect(combo, &QComboBox::currentIndexChanged, &context, changed);
        } else if (auto* button = qobject_cast<QRadioButton*>(widget)) {
            // Switching a pair runs the callback twice, once for the button that clears and once
            // for the one that sets.
            QObject::connect(button, &QRadioButton::toggled, &context, changed);
        }
    }
}

QWidget* findControl(const QWidget& root, std::string_view name) {
    // The length is passed because a string_view need not end in a null.
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Looks at every descendant, field or not, and walks the tree on each call; the first match
    // wins.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->objectName().compare(wanted, Qt::CaseInsensitive) == 0) {
            return widget;
        }
    }
    return nullptr;
}
