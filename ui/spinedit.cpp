/*
 * Builds a line edit that holds a whole number as text, with two repeating arrow buttons laid over
 * its right edge. Arrow buttons and the Up and Down keys all end in stepBy, which reads the text,
 * adds the step and writes back a clamped number. Other keys pass a filter before the base class
 * sees them. The range is not enforced while typing, only by a step or when focus leaves, so
 * callers may meet text that is empty or out of range.
 */
#include "spinedit.h"

#include "ui/keyfilters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

constexpr int ButtonWidth = 15;
constexpr int Enter = 13;

bool passes(int code) {
    return (code >= '0' && code <= '9') || (code < 32 && code != Enter);
}

} // namespace

// The options must keep minimum no greater than maximum, as std::clamp requires, and maxChars wide
// enough for both bounds: setText cuts at that length, so 1000 would become 100 with three
// characters.
SpinEdit::SpinEdit(SpinEditOptions options, QWidget* parent)
    : QLineEdit(parent), options_(std::move(options)) {
    // An empty std::function throws when called, so a default is put in before any key can be
    // refused.
    if (!options_.beep) {
        options_.beep = &QApplication::beep;
    }
    setMaxLength(options_.maxChars);
    // Composed input would arrive without passing through keyPressEvent and its filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setTextMargins(0, 0, ButtonWidth, 0);
    up_ = makeButton(Qt::UpArrow, 1);
    down_ = makeButton(Qt::DownArrow, -1);
}

QToolButton* SpinEdit::makeButton(Qt::ArrowType arrow, int steps) {
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(options_.repeatDelayMs);
    button->setAutoRepeatInterval(options_.repeatIntervalMs);
    // A held button emits pressed again on every repeat.
    connect(button, &QToolButton::pressed, this, [this, steps] {
        setFocus(Qt::MouseFocusReason);
        stepBy(steps);
    });
    return button;
}

std::optional<long long> SpinEdit::readValue(const QString& text) {
    const std::string digits = text.toStdString();
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    const bool negative = begin != end && *begin == '-';
    if (begin != end && (*begin == '-' || *begin == '+')) {
        ++begin;
    }
    if (begin == end || !std::all_of(begin, end, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // On overflow from_chars leaves this at 0, hence the error test below: twenty nines become the
    // largest value, not zero.
    unsigned long long magnitude = 0;
    const auto [rest, error] = std::from_chars(begin, end, magnitude);
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (error == std::errc::result_out_of_range || magnitude > largest) {
        magnitude = largest; // far beyond any bound: only its side matters
    }
    const auto value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

void SpinEdit::stepBy(int steps) {
    // Unreadable text counts as the minimum: with the default options an empty box steps up to 1,
    // and 300 steps down to 299, then clamps to 255.
    const long long value = readValue(text()).value_or(options_.minimum);
    const long long next = std::clamp<long long>(
        value + static_cast<long long>(steps) * options_.step, options_.minimum, options_.maximum);
    setText(QString::number(next));
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    const std::optional<int> code = typedCharCode(*event);
    if (isAltCharacter(*event) || (code && !passes(*code))) {
        options_.beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
    if (const std::optional<long long> value = readValue(text())) {
        const long long bounded = std::clamp<long long>(*value, options_.minimum, options_.maximum);
        // Text already in range is not rewritten, so "007" keeps its zeros.
        if (bounded != *value) {
            setText(QString::number(bounded));
        }
    }
    // The base class emits editingFinished here, so the bound is applied first and listeners read
    // the corrected number.
    QLineEdit::focusOutEvent(event);
}

void SpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(width() - ButtonWidth, 0, ButtonWidth, half);
    // The lower button takes the odd pixel: a height of 21 splits into 10 and 11.
    down_->setGeometry(width() - ButtonWidth, half, ButtonWidth, height() - half);
}
