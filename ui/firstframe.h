#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a piece of work once, right after the first frame of a window has been
// painted and put on the screen, still inside the exposure that drew it: the
// user sees the window first, and nothing that waits in the event queue runs
// before the work.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget& window, std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::function<void()> work_;
    bool drawing_ = false;
};
