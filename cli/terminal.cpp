#include "terminal.h"

#include "core/error.h"
#include "link/hints/hints.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

[[noreturn]] void outputFailed(int code) {
    if (code == EPIPE) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        std::signal(SIGPIPE, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
        std::raise(SIGPIPE);
    }
    throw AppError(Failure{Failure::Kind::FileWrite, "standard output", code, true});
}

} // namespace

void writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        outputFailed(errno);
    }
}

void flushOut() {
    if (std::fflush(stdout) != 0) {
        outputFailed(errno);
    }
}

void writeErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void report(const Failure& failure) {
    // The box's text is the message's bytes as Latin-1 characters: back to bytes.
    // A question ends its own sentence: no full stop goes after it.
    const std::string text = failureText(failure);
    writeErr((text.ends_with('?') ? text : shownMessage(text)) + "\n");
    // A file's failure carries the system's reason already, which is all its
    // hint would say; a port's hint says what to do.
    if (isPortFailure(failure)) {
        const std::string hint = failureHint(failure, liveSystemFacts());
        if (!hint.empty()) {
            writeErr(hint + "\n");
        }
    }
}

void report(const std::exception& error) {
    report(failureOf(error));
}

void report(const std::string& message) {
    report(AppError(message));
}
