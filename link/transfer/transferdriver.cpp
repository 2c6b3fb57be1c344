/*
 * Ties the plain transfer logic to Qt: it owns the two timers, hands their ticks and the port's
 * signals to the transfer, and serves as the transfer's timer interface in return. Events pass
 * through one guard that gives errors to the view, so setView() must come before start().
 */
#include "transferdriver.h"

#include "core/error.h"
#include "link/serialport/vacomm.h"

#include <utility>

TransferDriver::TransferDriver(const ImageTable& table, TVaComm& port, QObject* parent)
    : TransferDriver(table, static_cast<TransferPort&>(port), parent) {
    // Only a real serial port has these signals; with another TransferPort the owner calls
    // bytesReceived() and portFailed() itself.
    connect(&port, &TVaComm::OnRxChar, this, &TransferDriver::bytesReceived);
    connect(&port, &TVaComm::OnPortError, this, [this](TVaComm* sender, int code) {
        portFailed({Failure::Kind::PortRead, sender->DeviceName(), code});
    });
}

TransferDriver::TransferDriver(const ImageTable& table, TransferPort& port, QObject* parent)
    : QObject(parent), transfer_(table, port) {
    transfer_.setTimers(*this);
    wakeUpTimer_.setObjectName(QStringLiteral("timerStart"));
    wakeUpTimer_.setInterval(WakeUpInterval);
    // On time to the millisecond: a coarse timer may tick 5 % early or late.
    wakeUpTimer_.setTimerType(Qt::PreciseTimer);
    replyTimer_.setObjectName(QStringLiteral("timerReply"));
    replyTimer_.setTimerType(Qt::PreciseTimer);
    // Each wait expires once; the transfer starts the next one itself.
    replyTimer_.setSingleShot(true);

    connect(&wakeUpTimer_, &QTimer::timeout, this, &TransferDriver::timerStartTimer);
    connect(&replyTimer_, &QTimer::timeout, this,
            [this] { guarded([this] { transfer_.replyTimerExpired(); }); });
}

void TransferDriver::timerStartTimer() {
    guarded([this] { transfer_.wakeUpTick(); });
}

void TransferDriver::bytesReceived() {
    guarded([this] { transfer_.bytesReceived(); });
}

void TransferDriver::portFailed(const Failure& failure) {
    guarded([&] { transfer_.portFailed(failure); });
}

void TransferDriver::setView(TransferView& view) {
    view_ = &view;
    transfer_.setView(view);
}

// Exceptions must not pass through Qt's event loop, so an error that the transfer raises on ends
// here.
template <class Handler> void TransferDriver::guarded(Handler&& handler) {
    runGuarded(std::forward<Handler>(handler),
               [this](const std::exception& error) { view_->failed(error); });
}

void TransferDriver::start() {
    transfer_.start();
}

void TransferDriver::end() {
    transfer_.end();
}

void TransferDriver::startWakeUpTimer() {
    // The first tick comes one interval later, 500 ms, not at once.
    wakeUpTimer_.start();
}

void TransferDriver::stopWakeUpTimer() {
    wakeUpTimer_.stop();
}

void TransferDriver::startReplyTimer(std::chrono::milliseconds wait) {
    // Starting a running timer replaces its wait, so at most one expiry is pending.
    replyTimer_.start(wait);
}

void TransferDriver::stopReplyTimer() {
    replyTimer_.stop();
}
