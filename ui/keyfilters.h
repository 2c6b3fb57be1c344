#pragma once

#include <QObject>

#include <optional>

class QKeyEvent;
class QWidget;

// The character code a key press types, as the dialer's fields see it: the
// printable characters by their code, Enter 13, Backspace 8, Escape 27, and
// Ctrl with a letter its control character (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24).
// Nothing for keys that type no character (arrows, Delete, Tab, function keys,
// Alt combinations). A character beyond Latin-1 gives its Unicode code, which
// no filter lets through.
std::optional<int> typedCharCode(const QKeyEvent& event);

// Alt with a character key: a menu key that types nothing into a field,
// although the platform's edit boxes would insert its text. The filters
// discard it (the access keys are shortcuts and never reach a field).
bool isAltCharacter(const QKeyEvent& event);

// Phone numbers and DTMF codes: control characters, "+" and the digits.
bool onlyNumbers(int code);
// SMS texts: Backspace and the codes 32 to 127.
bool onlyText(int code);

using CharFilter = bool (*)(int code);

// Discards the key presses whose character the filter refuses, before they
// reach the field. Input methods are turned off on the field, so every
// character arrives as a key press. The fields of one window share one
// filter object of each kind, which the window owns.
void installKeyFilter(QWidget& field, CharFilter filter);

class KeyFilter : public QObject {
    Q_OBJECT
public:
    KeyFilter(CharFilter filter, QObject* parent);

    CharFilter filter() const { return filter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CharFilter filter_;
};
