#pragma once

#include "link/transfer/transferdriver.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class InterruptSignal;
class ProgressReport;
class TVaComm;

struct TransferOutcome {
    // Unanswered: the answer timeout ended it before the dialer answered;
    // Skipped: the technician skipped the port.
    enum class Result { Programmed, Stopped, Unanswered, Skipped, Interrupted };

    Result result = Result::Stopped;
    int recordReached = 0; // 239 when programmed, else the record it stopped at
    std::string reason;    // why it stopped, in a few words ("the dialer did not answer")
    int code = 0;          // the port's error code when the port's failure stopped it
    std::chrono::duration<double> took{};
    std::chrono::seconds answerTimeout{}; // Unanswered: how long the dialer was waited for

    // Why it stopped: the dialer's silence over the answer timeout, or the
    // window's "not completely programmed" failure.
    Failure failure() const;
};

// One transfer of the image to the dialer without a window: the driver the
// send dialog uses runs it on the event loop, and the progress goes to the
// terminal instead of the dialog. Ctrl+C stops it at any stage, and so does an
// answer timeout before the dialer has answered. Any error of the port stops
// it too: there is no Cancel button to wait for. Several run side by side,
// one per port, each with its own timers.
class TerminalTransfer : public QObject, private TransferView {
public:
    using Ended = std::function<void(const TransferOutcome&)>;

    // Without an answer timeout the wake-up goes on until Ctrl+C, as the
    // window's goes on until Cancel.
    TerminalTransfer(TVaComm& port, const ImageTable& table, ProgressReport& progress,
                     InterruptSignal& interrupt, std::optional<std::chrono::seconds> answerTimeout);

    // Begins the transfer over the open port, once. `ended` hears how it went once
    // the port is closed, from the event loop, never from within start().
    void start(Ended ended);
    // The technician skips the port: the transfer stops where it is.
    void skip();

private:
    void waitingForAnswer() override;
    void recordWritten(int record) override;
    void finished() override;
    void stopped(const Failure& failure) override;
    void wakeUpNotWritten() override;
    void failed(const std::exception& error) override;

    void stop(TransferOutcome::Result result, const std::string& reason, int code = 0);
    // Ends the transfer once the handler that decided it has returned.
    void endSoon();
    void endNow();

    TransferDriver driver_;
    ProgressReport& progress_;
    std::optional<std::chrono::seconds> answerTimeout_;
    QTimer answerTimer_;
    Ended ended_;
    bool ending_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point firstRecord_;
    std::optional<TransferOutcome> stopped_;
};
