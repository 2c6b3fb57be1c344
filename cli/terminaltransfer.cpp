#include "terminaltransfer.h"

#include "interrupt.h"
#include "progress.h"

#include "core/error.h"
#include "link/vacomm.h"

#include <utility>

namespace {

using SteadyClock = std::chrono::steady_clock;

const std::string InterruptedReason = "interrupted";

} // namespace

TerminalTransfer::TerminalTransfer(TVaComm& port, const ImageTable& table, ProgressReport& progress,
                                   InterruptSignal& interrupt,
                                   std::optional<std::chrono::seconds> answerTimeout)
    : transfer_(table, port), progress_(progress), answerTimeout_(answerTimeout) {
    transfer_.setView(*this);
    for (QTimer* timer : {&wakeUpTimer_, &replyTimer_, &answerTimer_}) {
        timer->setTimerType(Qt::PreciseTimer);
    }
    wakeUpTimer_.setInterval(WakeUpInterval);
    replyTimer_.setSingleShot(true);
    answerTimer_.setSingleShot(true);

    connect(&wakeUpTimer_, &QTimer::timeout, this,
            [this] { guarded([this] { transfer_.wakeUpTick(); }); });
    connect(&replyTimer_, &QTimer::timeout, this,
            [this] { guarded([this] { transfer_.replyTimerExpired(); }); });
    connect(&answerTimer_, &QTimer::timeout, this, [this] {
        if (transfer_.transferPosition() == 0) {
            stop(TransferOutcome::Result::Stopped, std::string(NoAnswerReason));
        }
    });
    connect(&port, &TVaComm::OnRxChar, this,
            [this] { guarded([this] { transfer_.bytesReceived(); }); });
    connect(&port, &TVaComm::OnPortError, this, [this](TVaComm*, const QString& message) {
        guarded([&] { transfer_.portFailed(message.toStdString()); });
    });
    connect(&interrupt, &InterruptSignal::interrupted, this,
            [this] { stop(TransferOutcome::Result::Interrupted, InterruptedReason); });
}

template <class Handler> void TerminalTransfer::guarded(Handler&& handler) {
    runGuarded(std::forward<Handler>(handler), [this](const std::exception& error) {
        stop(TransferOutcome::Result::Stopped, error.what());
    });
}

TransferOutcome TerminalTransfer::run() {
    stopped_.reset();
    started_ = SteadyClock::now();
    transfer_.start();
    if (answerTimeout_) {
        answerTimer_.start(*answerTimeout_);
    }
    loop_.exec();
    const std::chrono::duration<double> took = SteadyClock::now() - started_;
    transfer_.end(); // as hiding the send dialog does, whatever ended the transfer
    answerTimer_.stop();
    progress_.finish();

    TransferOutcome outcome;
    if (stopped_) {
        outcome = *stopped_;
    } else if (const auto& failure = transfer_.failure()) {
        outcome.message = *failure;
        outcome.recordReached = transfer_.transferPosition();
    } else {
        outcome.result = TransferOutcome::Result::Programmed;
        outcome.recordReached = ImageTable::Last;
    }
    outcome.took = took;
    return outcome;
}

void TerminalTransfer::stop(TransferOutcome::Result result, const std::string& reason) {
    if (stopped_) {
        return;
    }
    const int record = transfer_.transferPosition();
    stopped_ = TransferOutcome{result, record, Transfer::failureMessage(record, reason), {}};
    loop_.quit();
}

void TerminalTransfer::setStatusText(std::string_view utf8) {
    if (utf8 == WaitingAnswerText) {
        progress_.waiting(SteadyClock::now() - started_);
    }
}

void TerminalTransfer::setProgress(int position) {
    if (position < ImageTable::First) {
        return;
    }
    if (position == ImageTable::First) {
        firstRecord_ = SteadyClock::now();
    }
    progress_.record(position, SteadyClock::now() - firstRecord_);
}

void TerminalTransfer::startWakeUpTimer() {
    wakeUpTimer_.start();
}

void TerminalTransfer::stopWakeUpTimer() {
    wakeUpTimer_.stop();
}

void TerminalTransfer::startReplyTimer(std::chrono::milliseconds wait) {
    replyTimer_.start(wait);
}

void TerminalTransfer::stopReplyTimer() {
    replyTimer_.stop();
}

void TerminalTransfer::closeDialog() {
    loop_.quit();
}

void TerminalTransfer::showWritingError() {
    stop(TransferOutcome::Result::Stopped, std::string(WritingErrorText));
}
