#pragma once

#include "link/transfer/transferdriver.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

class InterruptSignal;
class ProgressReport;
class TVaComm;

struct TransferOutcome {
    enum class Result { Programmed, Stopped, Interrupted };

    Result result = Result::Stopped;
    int recordReached = 0; // 239 when programmed, else the record it stopped at
    std::string message;   // why it stopped: the window's "not completely programmed" text
    std::chrono::duration<double> took{};
};

// One transfer of the image to the dialer without a window: the driver the
// send dialog uses runs it, and the progress goes to the terminal instead of
// the dialog. Ctrl+C stops it at any stage, and so does an answer timeout
// before the dialer has answered. Any error of the port stops it too: there is
// no Cancel button to wait for.
class TerminalTransfer : public QObject, private TransferView {
public:
    // Without an answer timeout the wake-up goes on until Ctrl+C, as the
    // window's goes on until Cancel.
    TerminalTransfer(TVaComm& port, const ImageTable& table, ProgressReport& progress,
                     InterruptSignal& interrupt, std::optional<std::chrono::seconds> answerTimeout);

    // Runs the transfer over the open port; the port is closed when it returns.
    TransferOutcome run();

private:
    void waitingForAnswer() override;
    void recordWritten(int record) override;
    void finished() override;
    void stopped(const std::string& message) override;
    void wakeUpNotWritten() override;
    void failed(const std::exception& error) override;

    void stop(TransferOutcome::Result result, const std::string& reason);

    TransferDriver driver_;
    ProgressReport& progress_;
    std::optional<std::chrono::seconds> answerTimeout_;
    QTimer answerTimer_;
    QEventLoop loop_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point firstRecord_;
    std::optional<TransferOutcome> stopped_;
};
