/*
 * Carries signals out of the handler as single bytes in a non-blocking pipe. The constructor
 * publishes the writing end and then installs the handler; the destructor goes the other way
 * round.
 */
#include "signalpipe.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The writing end of the pipe that exists, for the handler.
volatile std::sig_atomic_t writingEnd = -1;

void onSignal(int signalNumber) {
    const unsigned char code = static_cast<unsigned char>(signalNumber);
    // On a full pipe the write fails at once and this signal is dropped, so the handler does not
    // block.
    [[maybe_unused]] const ssize_t written = ::write(writingEnd, &code, 1);
}

void handle(const std::vector<int>& signalNumbers, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : signalNumbers) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers) : signals_(signalNumbers) {
    if (writingEnd >= 0) {
        throw std::logic_error("one signal pipe at a time");
    }
    if (::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("no pipe for signals");
    }
    // Set before the handlers, which write to it.
    writingEnd = ends_[1];
    handle(signals_, onSignal);
}

SignalPipe::~SignalPipe() {
    handle(signals_, SIG_DFL);
    writingEnd = -1;
    for (const int end : ends_) {
        ::close(end);
    }
}

int SignalPipe::next() {
    unsigned char code = 0;
    // An empty pipe makes the read fail, which gives 0.
    return ::read(ends_[0], &code, 1) == 1 ? code : 0;
}
