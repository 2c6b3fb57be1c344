/*
 * Works out which character code a key press types and drops the presses that a field's filter
 * refuses. installKeyFilter hangs a KeyFilter on a field; its eventFilter asks typedCharCode for
 * the code and hands that to the filter function. A press without a code goes on to the field,
 * unless isAltCharacter claims it.
 */
#include "keyfilters.h"

#include "core/fields.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

constexpr int Backspace = 8;
constexpr int Enter = 13;
constexpr int LineFeed = 10;
constexpr int Escape = 27;
constexpr int Delete = 127;

// Ctrl with a key from "@" to "_" (the letters among them) types the control
// character of the same low five bits.
std::optional<int> controlCharCode(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_At && key <= Qt::Key_Underscore) {
        // Key_At is 64, so Ctrl+_ gives 95 - 64 = 31 and Ctrl+[ gives 27, the same code as Escape.
        return key - Qt::Key_At;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        return LineFeed;
    }
    if (key == Qt::Key_Backspace) {
        return Delete;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> typedCharCode(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    // Ctrl and Alt together count as Alt: no code comes back, and isAltCharacter discards the
    // press if it carries printable text.
    if (control && !alt) {
        return controlCharCode(event);
    }
    if (alt) {
        return std::nullopt; // access keys and menu keys type nothing
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Enter;
    case Qt::Key_Backspace:
        return Backspace;
    case Qt::Key_Escape:
        return Escape;
    default:
        break;
    }
    // Keys beyond the character range (arrows, Delete, Tab, F1...) type
    // nothing, whatever text the platform gives them.
    if (event.key() >= Qt::Key_Escape && event.key() != Qt::Key_unknown) {
        return std::nullopt;
    }
    // Key_unknown also lies above Key_Escape but is let through to here, so a character without a
    // key code of its own still counts by its text.
    const QString text = event.text();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.at(0).unicode();
}

bool isAltCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    return event.modifiers().testFlag(Qt::AltModifier) && !text.isEmpty() && text.at(0) >= ' ';
}

bool onlyNumbers(int code) {
    return code < 32 || isNumberCharacter(code);
}

// Refuses Enter (13) and Ctrl+C (3), but lets Ctrl+Backspace through, which types 127.
bool onlyText(int code) {
    return code == Backspace || (code >= 32 && code <= 127);
}

KeyFilter::KeyFilter(CharFilter filter, QObject* parent) : QObject(parent), filter_(filter) {}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        const std::optional<int> code = typedCharCode(key);
        if (isAltCharacter(key) || (code && !filter_(*code))) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void installKeyFilter(QWidget& field, CharFilter filter) {
    field.setAttribute(Qt::WA_InputMethodEnabled, false);
    // The field is the filter's parent, so the filter is deleted with it.
    field.installEventFilter(new KeyFilter(filter, &field));
}
