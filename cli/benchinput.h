#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class InterruptSignal;

// The technician's lines on standard input during a batch: read whole,
// waited for between rounds, and watched while a round runs so that a
// command typed then (s 2) is taken at once. A line typed during a round
// that no watcher takes waits for the next question, as typed-ahead input.
class BenchInput : public QObject {
public:
    enum class Status { Line, End, Signal };
    struct Read {
        Status status;
        std::string text; // Line: the line without its end
    };

    // The next line, waiting for it; End at the end of the input, Signal
    // when a signal came first.
    Read next(InterruptSignal& interrupt);

    // While a round runs: each whole line that comes is offered to `take`,
    // which says whether it used it; those it leaves wait for next().
    void watch(std::function<bool(const std::string&)> take);
    void unwatch();
    // What has come already, offered as watch() offers it: for waits that
    // poll the descriptor themselves.
    void takeWaiting();
    static int descriptor();

private:
    // Reads what there is without waiting; false at the end of the input.
    bool readSome();
    void offerLines();

    std::string partial_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    std::function<bool(const std::string&)> take_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// "s 2", "S2": the port number of a skip; nothing for any other line.
std::optional<int> skippedPort(const std::string& line);
