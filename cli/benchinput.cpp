/*
 * Turns standard input into whole lines and hands them out one by one, either to a caller that
 * waits or to a callback while the event loop runs. readSome() does the reading: it fills a queue
 * of finished lines and keeps the start of an unfinished one until its newline comes. next() takes
 * from the front of that queue, and offerLines() removes from it only what the callback used, so
 * the rest keeps its order for a later next().
 */
#include "benchinput.h"

#include "interrupt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

int BenchInput::descriptor() {
    return STDIN_FILENO;
}

bool BenchInput::readSome() {
    if (ended_) {
        return false;
    }
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    // A zero timeout keeps this from blocking. Nothing to read, or a failed poll, is not the end
    // of the input, so the answer is still true.
    if (::poll(&ready, 1, 0) <= 0) {
        return true;
    }
    char chunk[256];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    // Zero bytes is the end of the input, and other read errors are treated alike. ended_ is not
    // reset afterwards.
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    for (const char c : std::string_view(chunk, static_cast<std::size_t>(got))) {
        if (c == '\n') {
            // Drops the carriage return of a CRLF line, so "s 2\r\n" is queued as "s 2".
            if (partial_.ends_with('\r')) {
                partial_.pop_back();
            }
            lines_.push_back(std::move(partial_));
            // A moved-from string has no promised content, so it is emptied before the next line
            // is gathered.
            partial_.clear();
        } else {
            partial_ += c;
        }
    }
    return true;
}

BenchInput::Read BenchInput::next(InterruptSignal& interrupt) {
    for (;;) {
        if (!lines_.empty()) {
            Read line{Status::Line, std::move(lines_.front())};
            lines_.pop_front();
            return line;
        }
        if (!readSome()) {
            return {Status::End, {}};
        }
        if (!lines_.empty()) {
            continue;
        }
        // Waits on the input and the interrupt pipe together. When both are ready the signal wins
        // below, and the input stays unread for a later call.
        pollfd waits[] = {{STDIN_FILENO, POLLIN, 0}, {interrupt.descriptor(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            continue; // a signal broke the wait; the pipe tells which
        }
        if (interrupt.take() != 0) {
            return {Status::Signal, {}};
        }
    }
}

void BenchInput::offerLines() {
    for (auto line = lines_.begin(); take_ && line != lines_.end();) {
        // erase() invalidates the deque's iterators, so the loop goes on from the one it returns.
        line = take_(*line) ? lines_.erase(line) : std::next(line);
    }
}

void BenchInput::takeWaiting() {
    readSome();
    offerLines();
}

void BenchInput::watch(std::function<bool(const std::string&)> take) {
    take_ = std::move(take);
    // Lines queued earlier are offered at once, because the notifier fires only for unread input.
    offerLines();
    if (ended_) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        takeWaiting();
        // A descriptor at its end stays readable, so an enabled notifier would fire without pause.
        if (ended_) {
            notifier_->setEnabled(false);
        }
    });
}

void BenchInput::unwatch() {
    notifier_.reset();
    take_ = nullptr;
}

std::optional<int> skippedPort(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || (line[at] != 's' && line[at] != 'S')) {
        return std::nullopt;
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[at]))) {
        return std::nullopt;
    }
    int number = 0;
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at) {
        // The cap stops a long row of digits from overflowing: the largest value reached before it
        // is 100000 * 10 + 9.
        number = std::min(number * 10 + (line[at] - '0'), 100000);
    }
    if (line.find_first_not_of(" \t", at) != std::string::npos) {
        return std::nullopt;
    }
    return number;
}
