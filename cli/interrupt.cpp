#include "interrupt.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int signal) {
    const auto byte = static_cast<unsigned char>(signal);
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
        if (take() != 0) {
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

int InterruptSignal::take() {
    int last = 0;
    unsigned char bytes[16];
    for (ssize_t n; (n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0;) {
        if (received_ == 0) {
            received_ = bytes[0];
        }
        last = bytes[n - 1];
    }
    return last;
}
