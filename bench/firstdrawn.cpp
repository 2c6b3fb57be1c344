// Linked into each program the start-up benchmark starts: when the
// application object is built, an event filter on the whole application
// watches for the first frame. A frame is painted widget by widget inside one
// exposure of the window and flushed to the screen at its end; the first
// event after the first paint that is no paint of its own comes once that
// exposure has been handled, the frame on the screen. Its moment, on the
// monotonic clock the benchmark reads as well, goes to standard output. When
// the event loop next waits for events, what the start did is done: the
// program's peak resident memory so far goes to standard output too, and the
// application ends.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel's high-water mark of the resident set, in KiB; read without
// allocating, so that reading it adds nothing to it.
long peakResidentKiB() {
    char status[8192];
    const int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    const ssize_t got = file < 0 ? -1 : read(file, status, sizeof status - 1);
    if (file >= 0) {
        close(file);
    }
    status[got > 0 ? got : 0] = '\0';
    const char* line = std::strstr(status, "VmHWM:");
    return line != nullptr ? std::strtol(line + 6, nullptr, 10) : -1;
}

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
            QObject::connect(QAbstractEventDispatcher::instance(),
                             &QAbstractEventDispatcher::aboutToBlock, this, &FirstDrawn::idle);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void idle() {
        disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
        std::printf("idle peak %ld\n", peakResidentKiB());
        std::fflush(stdout);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }

    bool painting_ = false;
};

void watchForTheFirstFrame() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new FirstDrawn(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheFirstFrame)
