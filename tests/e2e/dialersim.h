#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>

// The simulated dialer, run as its own program on a pseudo-terminal that it
// lists in the given settings store.
class DialerSimProcess {
public:
    using Block = std::array<std::uint8_t, 16>;

    DialerSimProcess(const QString& registry, const QStringList& options = {});
    ~DialerSimProcess();
    DialerSimProcess(const DialerSimProcess&) = delete;
    DialerSimProcess& operator=(const DialerSimProcess&) = delete;

    // The pseudo-terminal the programmer opens, "/dev/pts/N".
    const QString& port() const { return port_; }
    // The blocks stored so far, by address.
    std::map<int, Block> memory() const;
    // Ends the program as Ctrl+C would; gives what it printed after its first line.
    QString stop();

private:
    QProcess process_;
    QString memoryFile_;
    QString port_;
};
