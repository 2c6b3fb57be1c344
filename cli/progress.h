#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// What `send` shows of one port's transfer: on a terminal a line to redraw at
// each change (the stage, a bar, the percentage and the time left), elsewhere
// a line when the wait for the dialer begins and at each tenth of the
// records. Where the lines go is the board's business.
class ProgressReport {
public:
    using Write = std::function<void(const std::string&)>;
    using Duration = std::chrono::steady_clock::duration;

    // `show` takes each line, without its end.
    ProgressReport(bool terminal, Write show);

    // Waiting for the dialer's ready answer, for `waited` so far.
    void waiting(Duration waited);
    // Record n is being written, `sinceFirst` after record 1 was.
    void record(int n, Duration sinceFirst);

private:
    bool terminal_;
    Write show_;
    bool waitingShown_ = false;
    int tenthShown_ = 0;
};

// The progress of one or several ports on standard error. On a terminal each
// port has a line redrawn in place (one port's at the cursor, several ports'
// lines one under the other, each after its port's name), cut to the
// terminal's width so that none wraps; elsewhere each line is written as it
// comes, after its port's name when there are several.
class ProgressBoard {
public:
    // `ports` names the lines; `columns` is the terminal's width.
    ProgressBoard(bool terminal, ProgressReport::Write write, std::vector<std::string> ports,
                  int columns = 80);

    // Port `slot`'s line is now `line`.
    void show(std::size_t slot, const std::string& line);
    // What show() does for `slot`, for its ProgressReport.
    ProgressReport::Write lineOf(std::size_t slot);
    // The board is done: the cursor goes under it.
    void close();

private:
    std::string labelled(std::size_t slot, const std::string& line) const;
    void drawAll();

    bool terminal_;
    ProgressReport::Write write_;
    std::vector<std::string> labels_;
    std::vector<std::string> lines_;
    std::size_t columns_;
    bool drawn_ = false; // on a terminal: the board's lines stand on the screen
};

// The terminal's width on standard error; 80 when it does not say.
int terminalColumns();
