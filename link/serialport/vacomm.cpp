#include "vacomm.h"

#include "portnames.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const WhileOpen = "Can't perform this operation while port is open";

// QSerialPort reports a failure as a kind of its own, with the system's text
// for the code as its message; the code is the one whose text that is. 0 when
// the message is the port's own words.
int systemCode(const QString& message) {
    const std::string text = systemTextBytes(message);
    for (int code = 1; code < 256; ++code) {
        if (text == std::strerror(code)) {
            return code;
        }
    }
    return 0;
}

} // namespace

std::string systemTextBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

TVaComm::TVaComm(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &TVaComm::readyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &TVaComm::portError);
}

TVaComm::~TVaComm() {
    disconnect(&port_, nullptr, this, nullptr);
    if (port_.isOpen()) {
        lowLatency_.end(static_cast<int>(port_.handle()));
    }
    port_.close();
}

void TVaComm::setDeviceName(const std::string& name) {
    if (IsPortOpen()) {
        throw EVaCommError(WhileOpen);
    }
    deviceName_ = name;
}

bool TVaComm::IsPortOpen() const {
    return port_.isOpen();
}

void TVaComm::OpenPort() {
    if (IsPortOpen()) {
        throw EVaCommError(WhileOpen);
    }
    // An empty name is no device at all (the port list may be empty), not the
    // folder of devices that the system would try instead.
    if (deviceName_.empty()) {
        throw EVaCommError(Failure{Failure::Kind::PortNotFound});
    }
    port_.setPortName(QString::fromLocal8Bit(deviceName_.c_str()));
    port_.setBaudRate(BaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);

    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        int code = systemCode(port_.errorString());
        port_.clearError();
        if (error == QSerialPort::DeviceNotFoundError) {
            throw EVaCommError(Failure{Failure::Kind::PortNotFound, deviceName_});
        }
        // A refusal in the port's own words comes from its lock file: another
        // program holds the device, which is busy.
        if (code == 0) {
            code = EBUSY;
        }
        throw EVaCommError(Failure{Failure::Kind::PortOpen, deviceName_, code});
    }
    // Linux raises DTR and RTS on open. A pseudo-terminal has neither line and
    // refuses the calls ("Inappropriate ioctl for device"); that is no failure.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    // Whatever a device sent while nobody listened is no answer to us.
    port_.clear(QSerialPort::Input);
    // The exchange is stop-and-wait: a reply held back by the adapter's
    // latency timer holds up every record.
    lowLatency_.begin(static_cast<int>(port_.handle()), *driverCalls_);
    failing_ = false;
    ++opened_;
}

void TVaComm::ClosePort() {
    if (!IsPortOpen()) {
        return;
    }
    lowLatency_.end(static_cast<int>(port_.handle()));
    port_.close();
    port_.clearError();
    if (closePause_.count() > 0) {
        std::this_thread::sleep_for(closePause_);
    }
}

// The bytes go to the handle with write() and poll(), not through
// QSerialPort::write() and waitForBytesWritten(). QSerialPort::write() only
// queues them for the event loop, and waitForBytesWritten() handles the port's
// reading inside the call and emits readyRead there: the received-characters
// handler would run again inside the handler that is writing (SendB writes
// each frame from within the echo check) and meet the transfer state half
// updated. Here the caller waits for its own bytes and nothing else runs
// meanwhile; what arrives is announced once the caller has returned.
int TVaComm::WriteBytes(const std::uint8_t* bytes, int count) {
    if (!IsPortOpen() || count <= 0) {
        return 0;
    }
    const int fd = static_cast<int>(port_.handle());
    const auto deadline = std::chrono::steady_clock::now() + waitLimit_;
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, bytes + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            const int code = errno;
            throw EVaCommError(Failure{Failure::Kind::PortWrite, deviceName_, code});
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd waitFor{fd, POLLOUT, 0};
        ::poll(&waitFor, 1, static_cast<int>(left.count()));
    }
    return written;
}

int TVaComm::ReadBytes(std::uint8_t* area, int size) {
    if (!IsPortOpen() || size <= 0) {
        return 0;
    }
    const qint64 n = port_.read(reinterpret_cast<char*>(area), size);
    if (n < 0) {
        const int code = systemCode(port_.errorString());
        throw EVaCommError(Failure{Failure::Kind::PortRead, deviceName_, code != 0 ? code : EIO});
    }
    return static_cast<int>(n);
}

void TVaComm::readyRead() {
    const qint64 waiting = port_.bytesAvailable();
    if (waiting > 0) {
        emit OnRxChar(this, static_cast<int>(waiting));
    }
}

void TVaComm::portError(QSerialPort::SerialPortError error) {
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || failing_ ||
        !IsPortOpen()) {
        return;
    }
    // The device went away or hung up. The port keeps reporting it until it is
    // closed, so it is closed once the port's own handler has returned.
    failing_ = true;
    // The port reports its own kind of error, and its text need not be that
    // of a failed read (a read that found the line's end has none). One more
    // read of one byte from the handle gives the system's code of the failure
    // (EIO for a line that was hung up); a read that gives a byte or the
    // line's end says no code, and EIO stands for it. A byte this read takes
    // is lost with the port, which is being closed.
    std::uint8_t byte = 0;
    const int code = ::read(static_cast<int>(port_.handle()), &byte, 1) < 0 ? errno : EIO;
    QMetaObject::invokeMethod(
        this,
        [this, code, opening = opened_] {
            if (opening != opened_ || !IsPortOpen()) {
                return; // closed, maybe opened again, meanwhile
            }
            ClosePort();
            emit OnPortError(this, code);
        },
        Qt::QueuedConnection);
}
