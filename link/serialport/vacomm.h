#pragma once

#include "core/error.h"
#include "link/serialport/lowlatency.h"
#include "link/transfer/transfer.h"

#include <QObject>
#include <QSerialPort>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An error of the serial port: a failure of the Port kinds.
class EVaCommError : public AppError {
public:
    using AppError::AppError;
};

// A system message (the text of a port's error) as the bytes of the
// programmer's messages: the system's encoding, in which the system's own
// error texts come. The window and the command line both take a port's error
// through this one conversion.
std::string systemTextBytes(const QString& text);

// The serial port to the dialer: 9600 baud, 8 data bits, no parity, 1 stop
// bit, no flow control, DTR and RTS inactive. Received characters are
// announced on the user-interface thread, writes are synchronous.
class TVaComm : public QObject, public TransferPort {
    Q_OBJECT

public:
    static constexpr int BaudRate = 9600;
    static constexpr std::chrono::milliseconds WaitLimit{1000};
    static constexpr std::chrono::milliseconds ClosePause{300};

    explicit TVaComm(QObject* parent = nullptr);
    ~TVaComm() override;

    // The name is passed to the system unchanged: "ttyUSB0" or a full path
    // such as "/dev/pts/3". Raises while the port is open.
    const std::string& DeviceName() const { return deviceName_; }
    void setDeviceName(const std::string& name);

    bool IsPortOpen() const;
    void OpenPort();
    // Nothing when closed; otherwise releases the device and returns after the
    // close pause, so that it can be opened again.
    void ClosePort();
    // The count handed to the port: 0 when closed or when nothing could be
    // handed over within the wait limit.
    int WriteBytes(const std::uint8_t* bytes, int count);
    // Up to `size` waiting bytes; 0 when closed.
    int ReadBytes(std::uint8_t* area, int size);

    void setClosePause(std::chrono::milliseconds pause) { closePause_ = pause; }
    // The driver calls through which the next open asks for low latency.
    void setDriverCalls(const SerialDriverCalls& calls) { driverCalls_ = &calls; }
    void setWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }

    // The transfer's names for the three calls above.
    int write(const std::uint8_t* bytes, int count) override { return WriteBytes(bytes, count); }
    int read(std::uint8_t* area, int size) override { return ReadBytes(area, size); }
    void close() override { ClosePort(); }

signals:
    // Bytes have arrived; `count` waiting, at least 1.
    void OnRxChar(TVaComm* sender, int count);
    // The device failed while open (it went away); the port has been closed.
    // `code` is the system's error code of the read that failed: the failure
    // is a PortRead one.
    void OnPortError(TVaComm* sender, int code);

private:
    void portError(QSerialPort::SerialPortError error);
    void readyRead();

    QSerialPort port_;
    std::string deviceName_;
    std::chrono::milliseconds closePause_ = ClosePause;
    std::chrono::milliseconds waitLimit_ = WaitLimit;
    const SerialDriverCalls* driverCalls_ = &systemSerialDriverCalls();
    LowLatency lowLatency_;
    bool failing_ = false;
    unsigned opened_ = 0; // successful opens, so that a late close hits only its own
};
