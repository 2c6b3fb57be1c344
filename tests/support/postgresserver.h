#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own: a cluster made by initdb in a
// temporary folder, listening only on a Unix socket in that folder, run as an
// unprivileged user when the test runs as root (which the server refuses),
// stopped and removed at the end. Logins are trusted: the socket is reachable
// only through the folder.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server runs; else why it could not be started.
    const QString& failure() const { return failure_; }

    // "postgresql://archive@%2Ftmp%2F...:port/NAME", a database made for the caller.
    QString createDatabase(const QString& name);
    QString url(const QString& database) const;

    // The server stopped (the socket gone) and started again, as an outage.
    bool stop();
    bool start();

private:
    // `command` as the server's owner.
    void prepare(QProcess& process, QStringList command) const;
    bool run(const QStringList& command, QString* said = nullptr) const;

    QTemporaryDir folder_;
    // Stops the server once its input ends: when this process ends, however
    // it ends (a crashed test included), no server is left behind.
    QProcess guard_;
    QString failure_;
    QString owner_; // the user the server runs as; empty for the test's own
    int port_ = 0;
    bool running_ = false;
};

// A GoogleTest skip with the reason, when the fixture's server did not start.
#define SKIP_WITHOUT_POSTGRES(server)                                                              \
    if (!(server).failure().isEmpty()) {                                                           \
        GTEST_SKIP() << "PostgreSQL tests skipped: " << (server).failure().toStdString();          \
    }
