/*
 * Runs the dialer simulator as a child process and turns its output and memory file into values a
 * test can check. The constructor blocks until the first printed line names the pseudo-terminal,
 * then gives that device a second name through a link. From then on the memory file can be read at
 * any time, while the rest of the output is handed out by stop().
 */
#include "dialersim.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <stdexcept>

DialerSimProcess::DialerSimProcess(const QString& registry, const QStringList& options,
                                   const QString& name)
    : memoryFile_(QFileInfo(registry).absolutePath() + "/" + name + "-memory.txt"),
      ownPort_(QFileInfo(registry).absolutePath() + "/" + name + "-port") {
    process_.setProgram(QStringLiteral(DIALER_SIM_PATH));
    process_.setArguments(QStringList{"--registry", registry, "--memory", memoryFile_, "--dump"} +
                          options);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000)) {
        throw std::runtime_error("dialer-sim did not start");
    }
    // "tarvik-dialer-sim: dialer on /dev/pts/N (listed in ...)"
    while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
    }
    // Taking this line out of the buffer is what keeps it from the text stop() returns. If nothing
    // came in time it is empty, and the search below finds no device.
    const QString first = QString::fromLocal8Bit(process_.readLine());
    const int at = first.indexOf("/dev/");
    if (at < 0) {
        throw std::runtime_error("dialer-sim said: " + first.toStdString());
    }
    port_ = first.mid(at, first.indexOf(' ', at) - at);
    // A link left by an earlier dialer of the same name would make the new link fail.
    QFile::remove(ownPort_);
    if (!QFile::link(port_, ownPort_)) {
        throw std::runtime_error("no name of its own for " + port_.toStdString());
    }
}

DialerSimProcess::~DialerSimProcess() {
    stop();
}

QString DialerSimProcess::stop() {
    if (process_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    return QString::fromLocal8Bit(process_.readAllStandardOutput());
}

void DialerSimProcess::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

std::map<int, DialerSimProcess::Block> DialerSimProcess::memory() const {
    std::map<int, Block> blocks;
    QFile file(memoryFile_);
    if (!file.open(QIODevice::ReadOnly)) {
        return blocks;
    }
    // "0BC0:0102...": the address, then the block's 16 bytes.
    for (const QByteArray& line : file.readAll().split('\n')) {
        // 32 hex digits give at most 16 bytes, so the copy below cannot run past the block. The
        // empty piece after the last newline is skipped here too.
        if (line.size() != 4 + 1 + 32) {
            continue;
        }
        const QByteArray bytes = QByteArray::fromHex(line.mid(5));
        Block block{};
        std::copy(bytes.begin(), bytes.end(), block.begin());
        blocks[line.left(4).toInt(nullptr, 16)] = block;
    }
    return blocks;
}
