#include "firstframe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

AfterFirstFrame::AfterFirstFrame(QWidget& window, std::function<void()> work)
    : QObject(&window), window_(window), work_(std::move(work)) {
    // The window's own surface exists once it is being shown.
    window.installEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show && window_.windowHandle() != nullptr) {
            window_.removeEventFilter(this);
            window_.windowHandle()->installEventFilter(this);
        }
        return false;
    }
    if (event->type() != QEvent::Expose || drawing_) {
        return false;
    }
    // The surface paints the window's widgets and flushes them to the screen
    // while it handles the exposure; the work follows once it has.
    auto* surface = static_cast<QWindow*>(watched);
    drawing_ = true;
    QCoreApplication::sendEvent(surface, event);
    drawing_ = false;
    if (surface->isExposed()) {
        surface->removeEventFilter(this);
        work_();
    }
    return true;
}
