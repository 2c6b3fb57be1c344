#pragma once

#include "core/error.h"
#include "core/image.h"
#include "core/sendframe.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

// The transfer of the image to the dialer: the wake-up exchange, one frame per
// record, each confirmed by the dialer's echo. Plain logic: a driver's timers
// and the serial port's received-characters event drive it, and it speaks to
// the port, the timers and whoever shows it through the small interfaces
// below.

// What the transfer needs of the serial port. Errors are the port's own
// (AppErrors with the port's messages).
class TransferPort {
public:
    virtual ~TransferPort() = default;

    // The count written. The wake-up tick looks at it; a frame's writer does
    // not: only the dialer's echo says what arrived. A frame that did not go
    // out whole gets no matching echo and is written again after the echo
    // wait, as any lost frame is; failing on a short count, or writing the
    // rest of the frame later, would end or garble a transfer that this
    // recovers.
    virtual int write(const std::uint8_t* bytes, int count) = 0;
    virtual int read(std::uint8_t* area, int size) = 0; // count read
    virtual void close() = 0;
};

// The transfer's two timers.
class TransferTimers {
public:
    virtual ~TransferTimers() = default;

    virtual void startWakeUpTimer() = 0; // the repeating wake-up tick
    virtual void stopWakeUpTimer() = 0;
    // A one-shot wait for the dialer's reply; starting it again restarts it.
    virtual void startReplyTimer(std::chrono::milliseconds wait) = 0;
    virtual void stopReplyTimer() = 0;
};

// What a transfer tells whoever shows it.
class TransferView {
public:
    virtual ~TransferView() = default;

    // The transfer began, or a wake-up byte went out: the dialer has not
    // answered yet.
    virtual void waitingForAnswer() = 0;
    // Record n's frame (1 to 239) went out, the first time or again.
    virtual void recordWritten(int record) = 0;
    // The dialer confirmed every record.
    virtual void finished() = 0;
    // The transfer stopped before the dialer was completely programmed;
    // `failure` says at which record and why.
    virtual void stopped(const Failure& failure) = 0;
    // A wake-up byte could not be written; the wake-up has stopped.
    virtual void wakeUpNotWritten() = 0;
    // An error the transfer raised on (an error of the port before the
    // records): the transfer goes on unless the view ends it.
    virtual void failed(const std::exception& error) = 0;
};

inline constexpr std::string_view WaitingAnswerText = "Waiting answer...";
inline constexpr std::string_view WritingErrorText = "Writing error!";
// Why a transfer stopped when the dialer fell silent.
inline constexpr std::string_view NoAnswerReason = "the dialer did not answer";

inline constexpr std::uint8_t WakeUpByte = 0xAA;
// How often the wake-up byte goes out until the dialer answers.
inline constexpr std::chrono::milliseconds WakeUpInterval{500};
inline constexpr std::uint8_t Ack = 0x06;
inline constexpr int ReplySize = 16; // the ready answer and every echo
inline constexpr int ReadAreaSize = 4097;

// Limits of the record phase. A dialer that stops answering is given up after
// `maxUnanswered` waits in a row. After a reply that went wrong (none in time,
// a mismatch, too many bytes) the same frame goes out again only once the line
// has been quiet for `quietTime`, and so does the next record after one that
// took several writings: a late echo of an earlier writing is read and thrown
// away rather than taken for the echo of a new one. A sound transfer never
// waits for quiet.
struct TransferTimings {
    std::chrono::milliseconds echoWait{1000}; // for a whole echo after each writing
    std::chrono::milliseconds quietTime{200}; // silence before the frame is written again
    int maxUnanswered = 5;                    // writings in a row without a whole echo
    int maxWrites = 10;                       // writings of one record, whatever the cause
    int maxNoisyPeriods = 10;                 // quiet times broken by bytes, per wait
};

// Bytes received from the dialer since the buffer was last emptied, at most 20;
// a byte that finds it full is dropped.
class ReplyBuffer {
public:
    static constexpr int Capacity = 20;

    void append(std::uint8_t byte);
    void clear() { length_ = 0; }
    void cut(int length);
    int length() const { return length_; }
    std::uint8_t operator[](int i) const { return bytes_[i]; }

private:
    std::uint8_t length_ = 0;
    std::array<std::uint8_t, Capacity> bytes_{};
};

class Transfer {
public:
    Transfer(const ImageTable& table, TransferPort& port, TransferTimings timings = {});

    void setView(TransferView& view) { view_ = &view; }
    void setTimers(TransferTimers& timers) { timers_ = &timers; }
    void setTimings(const TransferTimings& timings) { timings_ = timings; }

    // The transfer begins (the send dialog is being shown).
    void start();
    // The wake-up timer ticked. An error of the port stops the wake-up and is
    // raised on.
    void wakeUpTick();
    // Bytes wait in the port: all of them are read, however many; outside a
    // transfer they are thrown away. In the record phase an error of the port
    // ends the transfer; before it, the error is raised on.
    void bytesReceived();
    // The reply timer ran out.
    void replyTimerExpired();
    // The port failed on its own (the device went away).
    void portFailed(const Failure& failure);
    // The transfer ends, whatever ended it (the send dialog is being hidden).
    void end();

    // Writes record n's frame (1 to 239); 240 finishes the transfer.
    void SendB(int n);

    int transferPosition() const { return transferPosition_; }
    const ReplyBuffer& replyBuffer() const { return replyBuffer_; }
    const std::array<std::uint8_t, 20>& expectedEcho() const { return expectedEcho_; }
    int echoLength() const { return echoLength_; }

    // Why the last transfer stopped before the dialer was completely
    // programmed (a TransferStopped failure, with the port's error code when
    // the port's failure stopped it); nothing after a transfer that went
    // through or was cancelled.
    const std::optional<Failure>& failure() const { return failure_; }

    static Failure failureAt(int record, const std::string& reason, int code = 0);

private:
    bool inRecordPhase() const;
    void readWaiting();
    void checkReady();
    void checkEcho();
    void waitForQuietLine();
    void resume();
    void fail(const std::string& reason, int code = 0);
    // Stopped by a failure the port raised: its message is the reason.
    void fail(const Failure& cause);

    const ImageTable& table_;
    TransferPort& port_;
    TransferView* view_ = nullptr;
    TransferTimers* timers_ = nullptr;
    TransferTimings timings_;

    int transferPosition_ = 0;
    ReplyBuffer replyBuffer_;
    // The bytes the echo of the last frame written must begin with: its
    // payload's first `echoLength_` bytes.
    std::array<std::uint8_t, 20> expectedEcho_{};
    int echoLength_ = 0;
    SendFrame frame_;

    bool running_ = false; // between start and end
    bool waitingForQuiet_ = false;
    bool heardWhileWaiting_ = false;
    int noisyPeriods_ = 0;
    int recordWritten_ = 0; // the record the counts below are for
    int writes_ = 0;
    int unanswered_ = 0;
    std::optional<Failure> failure_;
    std::array<std::uint8_t, ReadAreaSize> readArea_{};
};
