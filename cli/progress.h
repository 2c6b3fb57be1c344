#pragma once

#include <chrono>
#include <functional>
#include <string>

// What `send` shows of a transfer: on a terminal one line redrawn in place
// (the stage, a bar, the percentage and the time left), elsewhere a plain line
// when the wait for the dialer begins and at each tenth of the records.
class ProgressReport {
public:
    using Write = std::function<void(const std::string&)>;
    using Duration = std::chrono::steady_clock::duration;

    ProgressReport(bool terminal, Write write);

    // Waiting for the dialer's ready answer, for `waited` so far.
    void waiting(Duration waited);
    // Record n is being written, `sinceFirst` after record 1 was.
    void record(int n, Duration sinceFirst);
    // The transfer is over: the redrawn line is left standing.
    void finish();

private:
    void show(const std::string& line);

    bool terminal_;
    Write write_;
    bool lineOpen_ = false; // a redrawn line waits for its end
    bool waitingShown_ = false;
    int tenthShown_ = 0;
};
