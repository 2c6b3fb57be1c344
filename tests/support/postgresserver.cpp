/*
 * Runs a throwaway PostgreSQL cluster through the server's own command-line programs. The
 * constructor prepares the folder and its owner, runs initdb, starts the guard and then the
 * server; the first step that fails leaves its reason in failure_ and ends the work. Commands pass
 * through prepare, which puts them under the owner, and run waits for their result. start and stop
 * keep running_ in step with what pg_ctl reported.
 */
#include "postgresserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace {

// Debian keeps the server's programs out of the search path.
QString serverProgram(const QString& name) {
    // The first folder holding the program wins, so 15 is taken before 17 when both are installed.
    // The result is empty when the search path lacks it too.
    for (const QString& folder : {QStringLiteral("/usr/lib/postgresql/15/bin"),
                                  QStringLiteral("/usr/lib/postgresql/16/bin"),
                                  QStringLiteral("/usr/lib/postgresql/17/bin")}) {
        if (QFile::exists(folder + '/' + name)) {
            return folder + '/' + name;
        }
    }
    return QStandardPaths::findExecutable(name);
}

// A port number of this process's own, so that servers of tests running side
// by side name their sockets apart.
int freshPort() {
    static std::atomic<int> next{0};
    // Process 41234 gets 20000 + 1234 = 21234 for its first server and 21235 for its second.
    return 20000 + static_cast<int>(::getpid() % 20000) + next++;
}

} // namespace

PostgresServer::PostgresServer() : port_(freshPort()) {
    if (!folder_.isValid()) {
        failure_ = QStringLiteral("no temporary folder");
        return;
    }
    if (serverProgram(QStringLiteral("initdb")).isEmpty()) {
        failure_ = QStringLiteral("initdb is not installed (install-deps.sh --test installs "
                                  "postgresql)");
        return;
    }
    if (::geteuid() == 0) {
        // The server refuses to run as root: the cluster belongs to nobody.
        const passwd* nobody = ::getpwnam("nobody");
        // A temporary folder is open to its creator alone, so it must change hands before initdb
        // runs as nobody inside it.
        if (nobody == nullptr || ::chown(QFile::encodeName(folder_.path()).constData(),
                                         nobody->pw_uid, nobody->pw_gid) != 0) {
            failure_ = QStringLiteral("the folder cannot be given to the user nobody");
            return;
        }
        owner_ = QStringLiteral("nobody");
    }
    QString said;
    if (!run({serverProgram(QStringLiteral("initdb")), QStringLiteral("--auth=trust"),
              QStringLiteral("--username=archive"), QStringLiteral("--no-sync"),
              QStringLiteral("--encoding=UTF8"), QStringLiteral("-D"),
              folder_.filePath(QStringLiteral("data"))},
             &said)) {
        failure_ = QStringLiteral("initdb failed: ") + said.trimmed();
        return;
    }
    // The shell takes pg_ctl as $0 and the data folder as $1. cat blocks until the pipe from this
    // process closes, which the system does even after a crash. Started before the server, so that
    // no running server is without it.
    prepare(guard_,
            {QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("cat > /dev/null; exec \"$0\" -D \"$1\" -m immediate stop"),
             serverProgram(QStringLiteral("pg_ctl")), folder_.filePath(QStringLiteral("data"))});
    guard_.setStandardOutputFile(QProcess::nullDevice());
    guard_.setStandardErrorFile(QProcess::nullDevice());
    guard_.start();
    if (!start()) {
        QFile log(folder_.filePath(QStringLiteral("server.log")));
        failure_ = QStringLiteral("the server did not start: ") +
                   (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).trimmed()
                                                  : QString());
    }
}

PostgresServer::~PostgresServer() {
    // The orderly stop comes first; closing the guard's input then lets it finish. Waiting for it
    // matters because folder_ is removed right after this body.
    stop();
    if (guard_.state() != QProcess::NotRunning) {
        guard_.closeWriteChannel();
        guard_.waitForFinished(60000);
    }
}

void PostgresServer::prepare(QProcess& process, QStringList command) const {
    if (owner_.isEmpty()) {
        process.setProgram(command.takeFirst());
    } else {
        process.setProgram(QStringLiteral("runuser"));
        // With an owner, "initdb -D x" becomes "runuser -u nobody -- initdb -D x"; the "--" keeps
        // runuser from reading the command's options as its own.
        command = QStringList{QStringLiteral("-u"), owner_, QStringLiteral("--")} + command;
    }
    process.setArguments(command);
    process.setWorkingDirectory(folder_.path());
}

bool PostgresServer::run(const QStringList& command, QString* said) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    prepare(process, command);
    process.start();
    // False also when the program could not be started or still runs after a minute.
    const bool ended = process.waitForFinished(60000);
    if (said != nullptr) {
        *said = QString::fromLocal8Bit(process.readAll());
    }
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PostgresServer::start() {
    // pg_ctl hands these options on through a shell, hence the quotes around the empty address and
    // the folder.
    const QString options = QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' "
                                           "-c port=%2 -c fsync=off -c max_connections=40")
                                .arg(folder_.path())
                                .arg(port_);
    running_ = run({serverProgram(QStringLiteral("pg_ctl")), QStringLiteral("-D"),
                    folder_.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                    folder_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                    QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                    QStringLiteral("start")});
    return running_;
}

bool PostgresServer::stop() {
    if (!running_) {
        return true;
    }
    // A failed stop leaves running_ true, so that a later call tries again.
    running_ = !run({serverProgram(QStringLiteral("pg_ctl")), QStringLiteral("-D"),
                     folder_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                     QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    return !running_;
}

QString PostgresServer::url(const QString& database) const {
    return QStringLiteral("postgresql://archive@") +
           QString::fromLatin1(QUrl::toPercentEncoding(folder_.path())) + ':' +
           QString::number(port_) + '/' + database;
}

QString PostgresServer::createDatabase(const QString& name) {
    const QString createdb = serverProgram(QStringLiteral("createdb"));
    QString said;
    run({createdb, QStringLiteral("-h"), folder_.path(), QStringLiteral("-p"),
         QString::number(port_), QStringLiteral("-U"), QStringLiteral("archive"), name},
        &said);
    return url(name);
}
