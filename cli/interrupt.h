#pragma once

#include "posix/signalpipe.h"

#include <QObject>
#include <QSocketNotifier>

// Ctrl+C (SIGINT), SIGTERM and SIGHUP (the terminal closed), turned from a
// signal into an event of the event loop: the handler only writes the signal's
// number into a pipe, which the loop watches. While one exists, those signals
// no longer end the program at once.
class InterruptSignal : public QObject {
    Q_OBJECT

public:
    InterruptSignal();

    // Readable once a signal has come, for waits outside the event loop.
    int descriptor() const { return pipe_.descriptor(); }
    // The signal that came last since the last call; 0 for none.
    int take();
    // The first signal taken, 0 before any: the program's exit status is
    // 128 + its number, as a shell expects of a program a signal ended.
    int received() const { return received_; }

signals:
    // A signal came while the event loop ran.
    void interrupted();

private:
    SignalPipe pipe_;
    QSocketNotifier notifier_;
    int received_ = 0;
};
