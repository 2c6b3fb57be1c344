/*
 * Gathers what Qt's port enumeration, sysfs, the by-id links and the running processes tell of
 * each named port. `portDetails` starts from `systemPortDetails` and adds the by-id name and the
 * holder, fetching the process list once for all ports. What a source does not know stays empty,
 * and `detailsLine` relies on that to join only the known parts.
 */
#include "portdetails.h"

#include "link/hints/hints.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <utility>

namespace {

QString hex4(quint16 number) {
    // Padded with zeros to four lower-case hex digits: 1027 gives "0403".
    return QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0'));
}

// Who holds the port, "minicom (pid 812)", a lock's process out of sight by its
// number alone; empty when nobody does.
std::string holderText(const std::string& path, const std::vector<RunningProcess>& processes) {
    std::string text;
    for (const PortHolder& holder : portHolders(path, processes).processes) {
        text += text.empty() ? "" : ", ";
        text += holder.name.empty() ? "locked by pid " + std::to_string(holder.pid)
                                    : holder.name + " (pid " + std::to_string(holder.pid) + ")";
    }
    return text;
}

QString byIdName(const QString& device) {
    const QDir byId("/dev/serial/by-id");
    // QDir counts device nodes among the system entries, hence the System filter.
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        // `device` must be canonical and not empty: a dangling link resolves to an empty path and
        // would match an empty one. The first match wins.
        if (link.canonicalFilePath() == device) {
            return link.fileName();
        }
    }
    return {};
}

} // namespace

std::vector<PortDetails> systemPortDetails(const std::vector<std::string>& names,
                                           const SysfsTree& sysfs) {
    const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
    std::vector<PortDetails> details;
    details.reserve(names.size());
    for (const std::string& name : names) {
        const QString path = QString::fromLocal8Bit(devicePath(name).c_str());
        PortDetails port{name, {}, {}, {}, {}, {}, {}, {}, {}};
        for (const QSerialPortInfo& info : system) {
            // Either the full location or the port name is enough to match.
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
        const TtyDevice device = sysfs.device(ttyNameOf(name));
        port.driver = device.driver;
        port.latencyTimer = device.latencyTimer;
        // The id from sysfs only fills the gap where Qt did not give both vendor and product.
        if (port.usbId.empty()) {
            port.usbId = device.usbId;
        }
        details.push_back(std::move(port));
    }
    return details;
}

std::vector<PortDetails> portDetails(const std::vector<std::string>& names,
                                     const SysfsTree& sysfs) {
    std::vector<PortDetails> details = systemPortDetails(names, sysfs);
    const std::vector<RunningProcess> processes = liveSystemFacts().processes();
    for (PortDetails& port : details) {
        const std::string path = devicePath(port.name);
        // Empty when the device does not exist, and then the by-id name and the holder stay empty
        // too. Resolving also lets a name that is itself a link match the by-id links, which are
        // compared by their final target.
        const QString device = QFileInfo(QString::fromLocal8Bit(path.c_str())).canonicalFilePath();
        if (!device.isEmpty()) {
            port.byId = byIdName(device).toStdString();
            port.holder = holderText(path, processes);
        }
    }
    return details;
}

std::string detailsLine(const PortDetails& port) {
    const std::pair<const char*, const std::string*> parts[] = {
        {"", &port.description},   {"", &port.maker},
        {"USB ", &port.usbId},     {"serial number ", &port.serialNumber},
        {"driver ", &port.driver},
    };
    std::string line;
    // With only the maker "QinHeng Electronics" and the driver "ch341" known, the line is "QinHeng
    // Electronics, driver ch341": an empty part drops its label and its comma.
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
