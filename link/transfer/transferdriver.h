#pragma once

#include "core/error.h"
#include "link/transfer/transfer.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class TVaComm;

// Runs one transfer over one serial port on the event loop: it owns the
// transfer, its wake-up and reply timers, and takes the port's
// received-characters and failure events to it. Whoever shows the transfer
// hears of it through its TransferView; an error a handler raises goes to the
// view's `failed`. Drivers share nothing: several run side by side, one per
// port.
class TransferDriver : public QObject, private TransferTimers {
public:
    // Over the serial port, whose events it takes itself.
    TransferDriver(const ImageTable& table, TVaComm& port, QObject* parent = nullptr);
    // Over any port; its events come through the two calls below.
    TransferDriver(const ImageTable& table, TransferPort& port, QObject* parent = nullptr);

    // Bytes wait in the port.
    void bytesReceived();
    // The port failed on its own.
    void portFailed(const Failure& failure);

    void setView(TransferView& view);

    // Begins the transfer over the open port: the wake-up starts.
    void start();
    // Ends the transfer, whatever ended it; closes the port.
    void end();

    Transfer& transfer() { return transfer_; }
    const Transfer& transfer() const { return transfer_; }
    QTimer& wakeUpTimer() { return wakeUpTimer_; }

private:
    void startWakeUpTimer() override;
    void stopWakeUpTimer() override;
    void startReplyTimer(std::chrono::milliseconds wait) override;
    void stopReplyTimer() override;

    // The wake-up timer's tick handler.
    void timerStartTimer();
    template <class Handler> void guarded(Handler&& handler);

    Transfer transfer_;
    TransferView* view_ = nullptr;
    QTimer wakeUpTimer_;
    QTimer replyTimer_;
};
