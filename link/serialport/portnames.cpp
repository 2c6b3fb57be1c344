/*
 * Lists the serial ports by name, at once or through an enumeration already running on another
 * thread.
 */
#include "portnames.h"

#include <QSerialPortInfo>

std::vector<std::string> systemPortNames() {
    std::vector<std::string> names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        names.push_back(port.portName().toStdString());
    }
    return names;
}

PortNamesAhead::PortNamesAhead() : names_(std::async(std::launch::async, systemPortNames)) {}

std::vector<std::string> PortNamesAhead::take() {
    // get() leaves the future invalid, which sends later calls to a fresh enumeration.
    return names_.valid() ? names_.get() : systemPortNames();
}
