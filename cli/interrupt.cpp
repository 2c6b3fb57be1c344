#include "interrupt.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
constexpr int Signals[] = {SIGINT, SIGTERM};

void onSignal(int) {
    const unsigned char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void handleSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : Signals) {
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

InterruptSignal::InterruptSignal() {
    if (signalPipe[0] >= 0) {
        throw std::logic_error("one InterruptSignal at a time");
    }
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("no pipe for the interrupt signal");
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (take()) {
            emit interrupted();
        }
    });
    handleSignals(onSignal);
}

InterruptSignal::~InterruptSignal() {
    handleSignals(SIG_DFL);
    delete notifier_;
    for (int& end : signalPipe) {
        ::close(end);
        end = -1;
    }
}

int InterruptSignal::descriptor() const {
    return signalPipe[0];
}

bool InterruptSignal::take() {
    bool came = false;
    unsigned char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        came = true;
    }
    return came;
}
