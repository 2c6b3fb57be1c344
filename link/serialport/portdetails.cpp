#include "portdetails.h"

#include <QSerialPortInfo>

namespace {

QString devicePath(const std::string& name) {
    const QString text = QString::fromLocal8Bit(name.c_str());
    return text.startsWith('/') ? text : QStringLiteral("/dev/") + text;
}

QString hex4(quint16 number) {
    return QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0'));
}

} // namespace

std::vector<PortDetails> systemPortDetails(const std::vector<std::string>& names) {
    const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
    std::vector<PortDetails> details;
    details.reserve(names.size());
    for (const std::string& name : names) {
        const QString path = devicePath(name);
        PortDetails port{name, {}, {}, {}, {}};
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
