/*
 * Empties the signal pipe for the event loop and for waits outside it alike, through take(), so a
 * signal read by one is gone for the other.
 */
#include "interrupt.h"

#include <csignal>

InterruptSignal::InterruptSignal()
    : pipe_{SIGINT, SIGTERM, SIGHUP}, notifier_(pipe_.descriptor(), QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
        // A direct call of take() may have emptied the pipe first; then nothing is emitted.
        if (take() != 0) {
            emit interrupted();
        }
    });
}

int InterruptSignal::take() {
    int last = 0;
    for (int signal; (signal = pipe_.next()) != 0;) {
        // With SIGINT and then SIGTERM waiting, received_ stays SIGINT while the call returns
        // SIGTERM.
        if (received_ == 0) {
            received_ = signal;
        }
        last = signal;
    }
    return last;
}
