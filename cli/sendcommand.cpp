#include "sendcommand.h"

#include "configuration.h"
#include "interrupt.h"
#include "portchoice.h"
#include "progress.h"
#include "terminal.h"
#include "terminaltransfer.h"
#include "unitlog.h"

#include "link/hints/hints.h"
#include "link/serialport/vacomm.h"
#include "sheet/digest.h"
#include "sheet/handoversheet.h"
#include "store/devicemap.h"
#include "store/portmemory.h"
#include "store/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// The port to write to: --port, else the remembered one that agrees with the
// port list, else the only one listed. The store is read, never written: a
// remembered value that cannot be read is reported and counts as none.
PortChoice chosenPort(const Invocation& invocation, const TVaComm& comm,
                      const std::string& registry) {
    const std::string given = QFile::encodeName(invocation.port).toStdString();
    std::vector<std::string> names;
    std::optional<int> remembered;
    if (given.empty()) {
        SettingsStore store(registry);
        comm.ListPortNames(names, listedPorts(store));
        try {
            remembered = rememberedPortPosition(names, store);
        } catch (const AppError& error) {
            report(error.what());
        }
    }
    try {
        return choosePort(given, names, remembered);
    } catch (const CommandFailure& failure) {
        if (failure.code != ExitCode::Usage) {
            throw;
        }
        // A usage error's line, then the ports as `ports` lists them.
        writeErr("tarvik-programmer: " + std::string(failure.what()) + "\n");
        throw CommandFailure(ExitCode::Usage, "");
    }
}

// As the window's Send reopens the port.
void reopen(TVaComm& comm, const std::string& port) {
    comm.ClosePort();
    comm.setDeviceName(port);
    comm.OpenPort();
}

// How often a batch looks for a port that is not there.
constexpr int PortLookInterval = 250; // ms

// Waits while the port's device is missing (its USB adapter is being
// replugged); false when a signal ends the wait.
bool awaitPort(const std::string& port, InterruptSignal& interrupt) {
    const std::string path = devicePath(port);
    if (::access(path.c_str(), F_OK) == 0) {
        return true;
    }
    writeErr("Waiting for " + port + " to be plugged in (Ctrl+C to stop)...\n");
    for (;;) {
        pollfd wait{interrupt.descriptor(), POLLIN, 0};
        ::poll(&wait, 1, PortLookInterval);
        if (interrupt.take() != 0) {
            return false;
        }
        if (::access(path.c_str(), F_OK) == 0) {
            return true;
        }
    }
}

enum class Step { Next, Retry, End };

// Between two units of a batch: Enter goes on to the next dialer, r tries the
// same one again, q or the end of the input ends the batch; nothing when a
// signal came.
std::optional<Step> nextStep(InterruptSignal& interrupt, bool failed) {
    writeErr(failed ? "Connect the next dialer and press Enter, r to try this one again, or q to "
                      "stop.\n"
                    : "Connect the next dialer and press Enter (or q to stop).\n");
    std::string line;
    for (;;) {
        pollfd waits[] = {{STDIN_FILENO, POLLIN, 0}, {interrupt.descriptor(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            continue; // a signal broke the wait; the pipe tells which
        }
        if (interrupt.take() != 0) {
            return std::nullopt;
        }
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1) {
            return Step::End;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        const auto first = line.find_first_not_of(" \t");
        const char answer = first == std::string::npos ? '\0' : line[first];
        return answer == 'q' || answer == 'Q'   ? Step::End
               : answer == 'r' || answer == 'R' ? Step::Retry
                                                : Step::Next;
    }
}

// The handover sheet of a programmed dialer, in `folder`, named after the
// configuration file and the log's time ("alarm-20261220-143005.pdf"), with
// "-2", "-3"... for a second unit in the same second.
void writeUnitSheet(const QString& folder, const QString& file, const ImageTable& table,
                    const QDateTime& time) {
    const QString stem = QDir(folder).filePath(QFileInfo(file).completeBaseName() + '-' +
                                               time.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + QStringLiteral(".pdf");
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = stem + QStringLiteral("-%1.pdf").arg(n);
    }
    HandoverSheet(table, {QFileInfo(file).fileName(), time, QString()})
        .writePdf(path, QPageSize::A4);
}

// How one unit ended, as the log and the exit status say it.
struct UnitResult {
    QString word; // "programmed", "stopped", "interrupted", or "port" when it did not open
    ExitCode code = ExitCode::Success;
    std::string message; // why it failed
    int record = 0;
    double seconds = 0;
};

// One run of send: the configuration built once, then one unit after another
// on the chosen port, each logged.
class Batch {
public:
    explicit Batch(const Invocation& invocation)
        : invocation_(invocation), configuration_(checkedConfiguration(invocation)),
          registry_(settingsStorePath(invocation)) {
        configuration_.build(table_, systemLocalTime);
        port_ = chosenPort(invocation, comm_, registry_);
        if (!invocation.logPath.isEmpty()) {
            log_ = std::make_unique<UnitLog>(invocation.logPath);
        }
        if (!invocation.sheetFolder.isEmpty() && !QFileInfo(invocation.sheetFolder).isDir()) {
            throw AppError("Unable to write to " +
                           QFile::encodeName(invocation.sheetFolder).toStdString());
        }
        digest_ = configurationDigest(table_);
        file_ = QFileInfo(invocation.file).absoluteFilePath();
    }

    ExitCode run() {
        InterruptSignal interrupt;
        if (!invocation_.repeat) {
            const UnitResult unit = programUnit(interrupt);
            if (unit.code != ExitCode::Success) {
                throw CommandFailure(unit.code, unit.message);
            }
            return ExitCode::Success;
        }
        return runBatch(interrupt);
    }

private:
    // Units until q: each failure is reported and the batch goes on. The
    // exit status is 0 when every dialer was programmed, 4 when any was not,
    // 128 + the signal's number when a signal ended it.
    ExitCode runBatch(InterruptSignal& interrupt) {
        int programmed = 0;
        int failed = 0;
        for (bool first = true;; first = false) {
            if (!first && !awaitPort(port_.name, interrupt)) {
                break;
            }
            const UnitResult unit = programUnit(interrupt);
            if (unit.code == ExitCode::Success) {
                ++programmed;
            } else {
                report(unit.message);
                ++failed;
            }
            if (interrupt.received() != 0) {
                break;
            }
            writeErr("Dialers programmed: " + std::to_string(programmed) +
                     (failed > 0 ? ", not programmed: " + std::to_string(failed) : "") + ".\n");
            const std::optional<Step> step = nextStep(interrupt, unit.code != ExitCode::Success);
            if (step == Step::Retry) {
                // The same dialer again: it counts once, as its last try went.
                --(unit.code == ExitCode::Success ? programmed : failed);
            } else if (step != Step::Next) {
                break;
            }
        }
        writeErr("Batch ended: " + std::to_string(programmed) + " programmed, " +
                 std::to_string(failed) + " not programmed.\n");
        if (interrupt.received() != 0) {
            return signalExit(interrupt.received());
        }
        return failed > 0 ? ExitCode::TransferStopped : ExitCode::Success;
    }

    // One dialer: a fresh clock record, the port reopened, the transfer, the
    // log's row.
    UnitResult programUnit(InterruptSignal& interrupt) {
        configuration_.build(table_, systemLocalTime);
        writeErr(usingPortLine(port_));
        UnitResult unit;
        try {
            reopen(comm_, port_.name);
            unit = transfer(interrupt);
        } catch (const AppError& error) {
            unit = {QStringLiteral("port"), ExitCode::PortError, error.what()};
        }
        const QDateTime finished = QDateTime::currentDateTime();
        if (log_) {
            log_->append({finished, file_, digest_, unit.word, unit.record, unit.seconds});
        }
        if (unit.code == ExitCode::Success && !invocation_.sheetFolder.isEmpty()) {
            try {
                writeUnitSheet(invocation_.sheetFolder, file_, table_, finished);
            } catch (const AppError& error) {
                report(error.what()); // the dialer is programmed all the same
            }
        }
        return unit;
    }

    UnitResult transfer(InterruptSignal& interrupt) {
        ProgressReport progress(::isatty(STDERR_FILENO) == 1, writeErr);
        TerminalTransfer transfer(comm_, table_, progress, interrupt, invocation_.answerTimeout);
        const TransferOutcome outcome = transfer.run();
        UnitResult unit{QStringLiteral("stopped"), ExitCode::TransferStopped, outcome.message,
                        outcome.recordReached, outcome.took.count()};
        switch (outcome.result) {
        case TransferOutcome::Result::Programmed: {
            unit.word = QStringLiteral("programmed");
            unit.code = ExitCode::Success;
            char took[64];
            std::snprintf(took, sizeof took, "Dialer programmed in %.1f s.\n", unit.seconds);
            writeErr(took);
            break;
        }
        case TransferOutcome::Result::Interrupted:
            unit.word = QStringLiteral("interrupted");
            unit.code = signalExit(interrupt.received());
            break;
        case TransferOutcome::Result::Stopped:
            break;
        }
        return unit;
    }

    const Invocation& invocation_;
    const OpenedConfiguration configuration_;
    const std::string registry_;
    TVaComm comm_;
    ImageTable table_;
    std::unique_ptr<UnitLog> log_;
    PortChoice port_;
    std::string digest_;
    QString file_;
};

} // namespace

ExitCode sendCommand(const Invocation& invocation) {
    return Batch(invocation).run();
}
