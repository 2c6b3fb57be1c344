#include "portdetails.h"

#include "link/hints/hints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <utility>

namespace {

QString hex4(quint16 number) {
    return QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0'));
}

// The name a process goes by: its program's file name.
QString processName(const QString& pid) {
    QFile cmdline("/proc/" + pid + "/cmdline");
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray program = cmdline.readAll().split('\0').value(0);
        if (!program.isEmpty()) {
            return QFileInfo(QString::fromLocal8Bit(program)).fileName();
        }
    }
    return QStringLiteral("pid");
}

// The first process (not this one) with a descriptor open on `device`.
QString openedBy(const QString& device) {
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || pid.toInt() <= 0) {
            continue;
        }
        const QDir fds("/proc/" + pid + "/fd");
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == device) {
                return processName(pid) + " (pid " + pid + ")";
            }
        }
    }
    return {};
}

// A serial lock file ("LCK..ttyUSB0", the holder's number on its first line)
// whose process still runs.
QString lockedBy(const QString& device) {
    const QString lockName = "LCK.." + QFileInfo(device).fileName();
    for (const char* folder : {"/run/lock", "/var/lock", "/tmp"}) {
        QFile lock(QString::fromLatin1(folder) + '/' + lockName);
        if (!lock.open(QIODevice::ReadOnly)) {
            continue;
        }
        const int pid = lock.readLine().trimmed().toInt();
        if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) {
            return "locked by pid " + QString::number(pid);
        }
    }
    return {};
}

QString byIdName(const QString& device) {
    const QDir byId("/dev/serial/by-id");
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() == device) {
            return link.fileName();
        }
    }
    return {};
}

} // namespace

std::vector<PortDetails> systemPortDetails(const std::vector<std::string>& names) {
    const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
    std::vector<PortDetails> details;
    details.reserve(names.size());
    for (const std::string& name : names) {
        const QString path = QString::fromLocal8Bit(devicePath(name).c_str());
        PortDetails port{name, {}, {}, {}, {}, {}, {}};
        for (const QSerialPortInfo& info : system) {
            if (info.systemLocation() != path && info.portName().toStdString() != name) {
                continue;
            }
            port.description = info.description().toStdString();
            port.maker = info.manufacturer().toStdString();
            port.serialNumber = info.serialNumber().toStdString();
            if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
                port.usbId = (hex4(info.vendorIdentifier()) + ':' + hex4(info.productIdentifier()))
                                 .toStdString();
            }
        }
        details.push_back(std::move(port));
    }
    return details;
}

std::vector<PortDetails> portDetails(const std::vector<std::string>& names) {
    std::vector<PortDetails> details = systemPortDetails(names);
    for (PortDetails& port : details) {
        const QString path = QString::fromLocal8Bit(devicePath(port.name).c_str());
        const QString device = QFileInfo(path).canonicalFilePath();
        if (!device.isEmpty()) {
            port.byId = byIdName(device).toStdString();
            QString holder = openedBy(device);
            port.holder = (holder.isEmpty() ? lockedBy(device) : holder).toStdString();
        }
    }
    return details;
}

std::string detailsLine(const PortDetails& port) {
    const std::pair<const char*, const std::string*> parts[] = {
        {"", &port.description},
        {"", &port.maker},
        {"USB ", &port.usbId},
        {"serial number ", &port.serialNumber},
    };
    std::string line;
    for (const auto& [label, text] : parts) {
        if (text->empty()) {
            continue;
        }
        if (!line.empty()) {
            line += ", ";
        }
        line += label + *text;
    }
    return line;
}
