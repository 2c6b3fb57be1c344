#include "terminaltransfer.h"

#include "interrupt.h"
#include "progress.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string InterruptedReason = "interrupted";
const std::string SkippedReason = "skipped";

} // namespace

TerminalTransfer::TerminalTransfer(TVaComm& port, const ImageTable& table, ProgressReport& progress,
                                   InterruptSignal& interrupt,
                                   std::optional<std::chrono::seconds> answerTimeout)
    : driver_(table, port), progress_(progress), answerTimeout_(answerTimeout) {
    driver_.setView(*this);
    answerTimer_.setTimerType(Qt::PreciseTimer);
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, [this] {
        if (driver_.transfer().transferPosition() == 0) {
            stop(TransferOutcome::Result::Unanswered, std::string(NoAnswerReason));
        }
    });
    connect(&interrupt, &InterruptSignal::interrupted, this,
            [this] { stop(TransferOutcome::Result::Interrupted, InterruptedReason); });
}

void TerminalTransfer::start(Ended ended) {
    ended_ = std::move(ended);
    started_ = SteadyClock::now();
    driver_.start();
    if (answerTimeout_) {
        answerTimer_.start(*answerTimeout_);
    }
}

Failure TransferOutcome::failure() const {
    if (result == Result::Unanswered) {
        Failure silent{Failure::Kind::NoAnswer};
        silent.seconds = static_cast<int>(answerTimeout.count());
        return silent;
    }
    return Transfer::failureAt(recordReached, reason, code);
}

void TerminalTransfer::skip() {
    stop(TransferOutcome::Result::Skipped, SkippedReason);
}

void TerminalTransfer::endSoon() {
    if (ending_) {
        return;
    }
    // Set before queueing, so endNow() runs once however many endings arrive; queueing lets the
    // driver's own callback return before driver_.end() is called.
    ending_ = true;
    QMetaObject::invokeMethod(this, &TerminalTransfer::endNow, Qt::QueuedConnection);
}

void TerminalTransfer::endNow() {
    const std::chrono::duration<double> took = SteadyClock::now() - started_;
    driver_.end(); // as hiding the send dialog does, whatever ended the transfer
    answerTimer_.stop();

    TransferOutcome outcome;
    if (stopped_) {
        outcome = *stopped_;
    } else if (const auto& failure = driver_.transfer().failure()) {
        outcome.reason = failure->text;
        outcome.code = failure->code;
        outcome.recordReached = failure->record;
    } else {
        outcome.result = TransferOutcome::Result::Programmed;
        outcome.recordReached = ImageTable::Last;
    }
    outcome.took = took;
    ended_(outcome);
}

void TerminalTransfer::stop(TransferOutcome::Result result, const std::string& reason, int code) {
    if (ending_) {
        return;
    }
    const int record = driver_.transfer().transferPosition();
    stopped_ = TransferOutcome{result, record, reason, code, {}, answerTimeout_.value_or(0s)};
    endSoon();
}

void TerminalTransfer::waitingForAnswer() {
    progress_.waiting(SteadyClock::now() - started_);
}

void TerminalTransfer::recordWritten(int record) {
    // Restarts the time base, so the progress of records leaves out the time spent waiting for an
    // answer.
    if (record == ImageTable::First) {
        firstRecord_ = SteadyClock::now();
    }
    progress_.record(record, SteadyClock::now() - firstRecord_);
}

void TerminalTransfer::finished() {
    endSoon();
}

// endNow() reads why from the transfer.
void TerminalTransfer::stopped(const Failure&) {
    endSoon();
}

void TerminalTransfer::wakeUpNotWritten() {
    stop(TransferOutcome::Result::Stopped, std::string(WritingErrorText));
}

// Any error of the port stops the transfer: there is no Cancel to wait for.
void TerminalTransfer::failed(const std::exception& error) {
    stop(TransferOutcome::Result::Stopped, error.what(), failureOf(error).code);
}
