#pragma once

#include "posix/signalpipe.h"

#include <QObject>
#include <QSocketNotifier>

// Ctrl+C (SIGINT) and SIGTERM, turned from a signal into an event of the
// event loop: the handler only writes a byte into a pipe, which the loop
// watches. While one exists, those signals no longer end the program at once.
class InterruptSignal : public QObject {
    Q_OBJECT

public:
    InterruptSignal();

    // Readable once a signal has come, for waits outside the event loop.
    int descriptor() const { return pipe_.descriptor(); }
    // Whether a signal has come since the last call.
    bool take();

signals:
    // A signal came while the event loop ran.
    void interrupted();

private:
    SignalPipe pipe_;
    QSocketNotifier notifier_;
};
