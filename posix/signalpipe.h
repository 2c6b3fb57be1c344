#pragma once

#include <initializer_list>
#include <vector>

// Signals turned into bytes on a pipe that a poll or an event loop watches:
// while one exists, the handler of each of its signals only writes the
// signal's number into the pipe. On destruction the signals get their default
// handling back. One at a time.
class SignalPipe {
public:
    explicit SignalPipe(std::initializer_list<int> signalNumbers);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // The reading end: readable once a signal has come.
    int descriptor() const { return ends_[0]; }
    // The signal that came first of those not yet taken; 0 when none is waiting.
    int next();

private:
    int ends_[2] = {-1, -1};
    std::vector<int> signals_;
};
