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

    // `name` tells its files apart from those of other dialers listed in
    // the same store.
    DialerSimProcess(const QString& registry, const QStringList& options = {},
                     const QString& name = QStringLiteral("dialer"));
    ~DialerSimProcess();
    DialerSimProcess(const DialerSimProcess&) = delete;
    DialerSimProcess& operator=(const DialerSimProcess&) = delete;

    // The pseudo-terminal as the dialer lists it, "/dev/pts/N".
    const QString& port() const { return port_; }
    // The same pseudo-terminal under a name of this dialer's own, a link in
    // the folder of its settings store: the serial layer locks a device by the
    // name it opens, in the machine-wide lock folder, and a freed
    // pseudo-terminal number goes to the next program before the program
    // that closed it has removed its lock.
    const QString& ownPort() const { return ownPort_; }
    // The blocks stored so far, by address.
    std::map<int, Block> memory() const;
    // Ends the program as Ctrl+C would; gives what it printed after its first line.
    QString stop();
    // Ends the program with SIGKILL, leaving it no chance to tidy up.
    void kill();

private:
    QProcess process_;
    QString memoryFile_;
    QString port_;
    QString ownPort_;
};
