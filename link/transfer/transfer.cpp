/*
 * Runs a stop-and-wait exchange as a state machine driven by received bytes and two timers.
 * Position 0 is the wake-up, 1 to 239 the record being confirmed, 240 the end. Each frame starts
 * the reply timer; a matching echo moves the position on, and anything else leads through a wait
 * for a quiet line to another writing, within the limits of the timings. View and timers must be
 * set before start(), and after finished() the transfer still counts as running until end() is
 * called.
 */
#include "transfer.h"

#include "core/error.h"

#include <algorithm>

void ReplyBuffer::append(std::uint8_t byte) {
    // The capacity of 20 exceeds the 16 bytes of a reply, so that surplus bytes still show as a
    // length above 16 although the rest is dropped.
    if (length_ < Capacity) {
        bytes_[length_++] = byte;
    }
}

void ReplyBuffer::cut(int length) {
    length_ = static_cast<std::uint8_t>(std::clamp(length, 0, static_cast<int>(length_)));
}

Transfer::Transfer(const ImageTable& table, TransferPort& port, TransferTimings timings)
    : table_(table), port_(port), timings_(timings) {}

Failure Transfer::failureAt(int record, const std::string& reason, int code) {
    Failure failure{Failure::Kind::TransferStopped, {}, code, false, reason};
    failure.record = record;
    return failure;
}

void Transfer::start() {
    running_ = true;
    waitingForQuiet_ = false;
    // No record has number 0, so the first SendB sees a new record and starts its count of
    // writings afresh.
    recordWritten_ = 0;
    unanswered_ = 0;
    failure_.reset();
    transferPosition_ = 0;
    replyBuffer_.clear();
    view_->waitingForAnswer();
    timers_->startWakeUpTimer();
}

void Transfer::wakeUpTick() {
    transferPosition_ = 0;
    // Bytes gathered since the last tick are dropped, so a ready answer counts only if it comes
    // whole between two ticks.
    replyBuffer_.clear();
    view_->waitingForAnswer();
    int written = 0;
    try {
        written = port_.write(&WakeUpByte, 1);
    } catch (const AppError&) {
        timers_->stopWakeUpTimer();
        throw;
    }
    if (written != 1) {
        timers_->stopWakeUpTimer();
        view_->wakeUpNotWritten();
    }
}

bool Transfer::inRecordPhase() const {
    return transferPosition_ >= ImageTable::First && transferPosition_ <= ImageTable::Last;
}

void Transfer::readWaiting() {
    int got = 0;
    do {
        got = port_.read(readArea_.data(), ReadAreaSize);
        if (waitingForQuiet_) {
            heardWhileWaiting_ = heardWhileWaiting_ || got > 0;
            // In a do-while loop this goes to the condition below, so a full area is still
            // followed by another read.
            continue;
        }
        for (int i = 0; i < got; ++i) {
            replyBuffer_.append(readArea_[i]);
        }
    } while (got == ReadAreaSize);
}

void Transfer::bytesReceived() {
    if (!running_) {
        // No transfer: whatever the port received is no answer to it.
        while (port_.read(readArea_.data(), ReadAreaSize) == ReadAreaSize) {
        }
        return;
    }
    if (!inRecordPhase()) {
        readWaiting();
        if (transferPosition_ == 0) {
            checkReady();
        }
        return;
    }
    try {
        readWaiting();
    } catch (const AppError& error) {
        fail(error.failure());
        return;
    }
    if (!waitingForQuiet_) {
        checkEcho();
    }
}

void Transfer::checkReady() {
    // Only bytes 14 and 15 of the buffer are looked at, and surplus bytes do no harm here, unlike
    // in an echo.
    if (replyBuffer_.length() >= ReplySize && replyBuffer_[ReplySize - 2] == Ack &&
        replyBuffer_[ReplySize - 1] == Ack) {
        // The wake-up timer has to stop before the first frame: a later tick would set the
        // position back to 0.
        timers_->stopWakeUpTimer();
        transferPosition_ = ImageTable::First;
        replyBuffer_.clear();
        SendB(transferPosition_);
    }
}

void Transfer::checkEcho() {
    const int length = replyBuffer_.length();
    if (length < ReplySize) {
        return; // the rest may still come while the reply timer runs
    }
    timers_->stopReplyTimer();
    unanswered_ = 0;
    if (length > ReplySize) {
        waitForQuietLine(); // out of step with the dialer
        return;
    }
    // Only the payload's part of the 16 bytes is compared; what follows it in the echo is ignored.
    replyBuffer_.cut(echoLength_);
    bool match = true;
    for (int i = 0; i < echoLength_; ++i) {
        match = match && replyBuffer_[i] == expectedEcho_[i];
    }
    replyBuffer_.clear();
    if (!match) {
        // A reply that does not match may be one behind (a late echo, a second
        // ready answer): let the line fall quiet, throwing away what comes,
        // before the frame goes out again.
        waitForQuietLine();
        return;
    }
    ++transferPosition_;
    if (writes_ > 1 && transferPosition_ != ImageTable::End) {
        // The other writings of this record may still be answered: their
        // echoes must not be taken for the next record's.
        waitForQuietLine();
        return;
    }
    SendB(transferPosition_);
}

void Transfer::waitForQuietLine() {
    replyBuffer_.clear();
    waitingForQuiet_ = true;
    heardWhileWaiting_ = false;
    noisyPeriods_ = 0;
    timers_->startReplyTimer(timings_.quietTime);
}

void Transfer::resume() {
    // The limit holds only for a record still unconfirmed. If record 5 is confirmed at its tenth
    // writing, the position is 6 while recordWritten_ is 5, and record 6 goes out with a new
    // count.
    if (transferPosition_ == recordWritten_ && writes_ >= timings_.maxWrites) {
        fail("not confirmed in " + std::to_string(writes_) + " writings");
        return;
    }
    SendB(transferPosition_);
}

void Transfer::replyTimerExpired() {
    if (!running_ || !inRecordPhase()) {
        return;
    }
    if (waitingForQuiet_) {
        if (heardWhileWaiting_) {
            heardWhileWaiting_ = false;
            // With the default timings the tenth noisy period in a row fails the transfer, after
            // about 2 seconds; one silent period ends the wait.
            if (++noisyPeriods_ >= timings_.maxNoisyPeriods) {
                fail("the line to the dialer did not fall quiet");
                return;
            }
            timers_->startReplyTimer(timings_.quietTime);
            return;
        }
        waitingForQuiet_ = false;
        resume();
        return;
    }
    // A reply of 16 bytes or more resets this count, a partial one does not. With the defaults, a
    // silent dialer is given up at the fifth expiry: four rounds of 1000 + 200 ms and a last 1000
    // ms, 5.8 seconds.
    if (++unanswered_ >= timings_.maxUnanswered) {
        fail(std::string(NoAnswerReason));
        return;
    }
    waitForQuietLine();
}

void Transfer::portFailed(const Failure& failure) {
    // During the wake-up the failure is passed over here; a tick that cannot write its byte stops
    // the wake-up itself.
    if (running_ && inRecordPhase()) {
        fail(failure);
    }
}

void Transfer::SendB(int n) {
    if (n == ImageTable::End) {
        view_->finished();
        return;
    }
    const ImageRecord& record = table_.at(n);
    echoLength_ = frame_.load(record);
    // The echo is checked against this copy, taken from the frame as it is sent.
    std::copy_n(frame_.bytes().begin() + SendFrame::PayloadOffset, echoLength_,
                expectedEcho_.begin());
    if (n != recordWritten_) {
        recordWritten_ = n;
        writes_ = 0;
    }
    ++writes_;
    try {
        port_.write(frame_.bytes().data(), SendFrame::Size);
    } catch (const AppError& error) {
        fail(error.failure());
        return;
    }
    // The view follows once the frame is on its way: the dialog's progress
    // bar repaints at once, and the dialer's echo does not wait for that.
    view_->recordWritten(n);
    timers_->startReplyTimer(timings_.echoWait);
}

void Transfer::fail(const std::string& reason, int code) {
    // The failure is kept before end(), and the view hears of it last, when the timers are stopped
    // and the port is closed.
    failure_ = failureAt(transferPosition_, reason, code);
    end();
    view_->stopped(*failure_);
}

void Transfer::fail(const Failure& cause) {
    fail(failureText(cause), cause.code);
}

// May run again after fail() has already called it. Position and failure stay readable until the
// next start().
void Transfer::end() {
    running_ = false;
    waitingForQuiet_ = false;
    timers_->stopWakeUpTimer();
    timers_->stopReplyTimer();
    port_.close();
}
