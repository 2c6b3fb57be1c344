#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

// Watches a window for its first paint and, on the next turn of the event
// loop (every child painted and the picture flushed by then), writes "shown"
// to standard output and ends the application.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::puts("shown");
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};
