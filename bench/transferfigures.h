#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

class FieldAccess;
class TfOdoslat;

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

// When the programmer handed a frame to the port, as near as the dialog
// shows it: when its progress bar went to the frame's record, which the
// transfer sets right after the write and the status text (a little late,
// then, never early). And when the socket event that led to it was delivered
// (the serial port's notice of the reply's last byte).
struct FrameWrite {
    BenchClock::time_point noticed;
    BenchClock::time_point written;
};

// Watches a transfer through the send dialog: the frames as above, and when
// the dialog begins to hide (the last echo has been confirmed; the port's
// close, with its pause, is still to come).
class TransferWatch : public QObject {
public:
    explicit TransferWatch(TfOdoslat& dialog);

    bool ended() const { return ended_ != BenchClock::time_point{}; }
    BenchClock::time_point endedAt() const { return ended_; }
    const std::vector<FrameWrite>& frameWrites() const { return frameWrites_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfOdoslat& dialog_;
    BenchClock::time_point noticed_{};
    BenchClock::time_point ended_{};
    std::vector<FrameWrite> frameWrites_;
};

// Prints the whole transfer, from `started` until the dialog began to hide,
// against the line limit, and what lies over it: the dialer's late replies
// and its reading of the frames, the line's delivery of the replies to the
// programmer, and the rest, the programmer's. Per frame, the turnaround at
// the dialer (a reply's last byte out to the next frame's first byte in) and
// its three parts: delivery, the programmer's own processing (socket event
// to the frame written), the dialer's reading. False when the records do not
// show one ready answer and one echo a record, each record written once.
bool printTransferFigures(const std::string& title, BenchClock::time_point started,
                          const TransferWatch& watch, const std::vector<ReplyTiming>& replies);
