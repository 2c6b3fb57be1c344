#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

class FieldAccess;
class QDialog;

// What the transfer benchmarks share: the simulated dialer's record of its
// replies, the line's own limit, and the figures made from them.

using BenchClock = std::chrono::steady_clock;

// One reply of the simulated dialer, as its --timings file gives it: when the
// first byte of what it answers came in, when its last byte was due on the
// line and when it went out.
struct ReplyTiming {
    BenchClock::time_point heard;
    BenchClock::time_point due;
    BenchClock::time_point sent;
};

std::vector<ReplyTiming> readReplyTimings(const QString& path);

// The time the transfer's bytes need on the line at 9600 baud, 10 bits a
// byte, after the first wake-up tick: the wake-up byte, the ready answer, then
// each record's frame and its echo.
std::chrono::duration<double> lineLimit();

// The fields the benchmarks' configuration is built from.
void fillBenchFields(FieldAccess& fields);

// Notes when the send dialog begins to hide: the last echo has been
// confirmed, and the port's close (with its pause) is still to come.
class DialogHideWatch : public QObject {
public:
    explicit DialogHideWatch(QDialog& dialog);

    bool hidden() const { return hidden_ != BenchClock::time_point{}; }
    BenchClock::time_point at() const { return hidden_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BenchClock::time_point hidden_{};
};

// Prints the whole transfer, from `started` until the dialog began to hide,
// against the line limit, with the programmer's turnaround per frame: from
// the last byte of a reply to the first byte of the frame that follows it.
// False when the dialer's record does not show one ready answer and one echo
// a record.
bool printTransferFigures(const std::string& title, BenchClock::time_point started,
                          BenchClock::time_point ended, const std::vector<ReplyTiming>& replies);
