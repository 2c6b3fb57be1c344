#pragma once

// The real program run from a test without a display: neither an X display
// nor a platform plugin is named in its environment. The including test
// target defines PROGRAMMER_PATH, the program's path in the build.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/types.h>

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

inline void prepareProgrammer(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(PROGRAMMER_PATH));
    process.setArguments(arguments);
}

inline Finished finishProgrammer(QProcess& process, std::chrono::milliseconds limit) {
    // A process that has ended already (seen while waiting for its words) is finished.
    if (process.state() != QProcess::NotRunning &&
        !process.waitForFinished(static_cast<int>(limit.count()))) {
        ADD_FAILURE() << "the programmer still ran after " << limit.count() << " ms";
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

inline Finished runProgrammer(const QStringList& arguments, const QByteArray& input = {},
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QProcess process;
    prepareProgrammer(process, arguments);
    process.start();
    process.write(input);
    process.closeWriteChannel();
    return finishProgrammer(process, limit);
}

// The programmer run as a technician runs a batch: what it says on standard
// error is watched, and answers are typed when it asks.
class ProgrammerSession {
public:
    explicit ProgrammerSession(const QStringList& arguments,
                               const std::function<void()>& childSetUp = nullptr) {
        prepareProgrammer(process_, arguments);
        if (childSetUp) {
            process_.setChildProcessModifier(childSetUp);
        }
        process_.start();
    }

    // Waits until it has said `cue` `times` times in all, for `limit` at most.
    bool said(const QString& cue, qsizetype times = 1,
              std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const bool heard = QTest::qWaitFor(
            [&] {
                process_.waitForReadyRead(10);
                err_ += QString::fromLocal8Bit(process_.readAllStandardError());
                return err_.count(cue) >= times;
            },
            static_cast<int>(limit.count()));
        EXPECT_TRUE(heard) << "it did not say " << cue.toStdString() << " " << times << " times:\n"
                           << err_.toStdString();
        return heard;
    }

    void type(const char* line) { process_.write(line); }
    // Ctrl+C, or another signal.
    void interrupt(int signal = SIGINT) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
    }

    // It must have ended within `limit`.
    Finished end(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        process_.closeWriteChannel();
        Finished finished = finishProgrammer(process_, limit);
        finished.err = err_ + finished.err;
        return finished;
    }

private:
    QProcess process_;
    QString err_;
};
