#include "interrupt.h"

#include <csignal>

InterruptSignal::InterruptSignal()
    : pipe_{SIGINT, SIGTERM}, notifier_(pipe_.descriptor(), QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] {
        if (take()) {
            emit interrupted();
        }
    });
}

bool InterruptSignal::take() {
    bool came = false;
    while (pipe_.next() != 0) {
        came = true;
    }
    return came;
}
