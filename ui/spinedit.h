#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

class QToolButton;

struct SpinEditOptions {
    int minimum = 0;
    int maximum = 255;
    int step = 1;
    int maxChars = 3;
    // Holding an arrow button repeats the step, first after `repeatDelayMs`,
    // then every `repeatIntervalMs`.
    int repeatDelayMs = 400;
    int repeatIntervalMs = 100;
    // Sounded when a typed character is refused.
    std::function<void()> beep;
};

// A numeric text box with up and down buttons at its right edge. The text is
// the value: it may be empty or unreadable while the user edits it. Digits and
// control characters other than Enter can be typed; anything else is refused
// with a beep. Arrow buttons and the Up and Down keys step within the range;
// leaving the box brings a readable value outside the range to the nearer
// bound and leaves any other text as it is.
class SpinEdit : public QLineEdit {
    Q_OBJECT
public:
    SpinEdit(SpinEditOptions options, QWidget* parent);

    void stepBy(int steps);
    const SpinEditOptions& options() const { return options_; }

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    // The text read as a whole number; nothing when it is not one.
    static std::optional<long long> readValue(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeButton(Qt::ArrowType arrow, int steps);

    SpinEditOptions options_;
    QToolButton* up_;
    QToolButton* down_;
};
