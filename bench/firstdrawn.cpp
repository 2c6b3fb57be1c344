// Linked into each program the start-up benchmark starts: when the
// application object is built, an event filter on the whole application
// watches for the first frame. A frame is painted widget by widget inside one
// exposure of the window and flushed to the screen at its end; the first
// event after the first paint that is no paint of its own comes once that
// exposure has been handled, the frame on the screen. Its moment, on the
// monotonic clock the benchmark reads as well, goes to standard output, and
// the application ends once the event in hand is done.
#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>

namespace {

class FirstDrawn : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painting_ = true;
        } else if (painting_) {
            painting_ = false;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("drawn %lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painting_ = false;
};

void watchForTheFirstFrame() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new FirstDrawn(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheFirstFrame)
