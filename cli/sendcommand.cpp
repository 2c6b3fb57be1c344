#include "sendcommand.h"

#include "configuration.h"
#include "interrupt.h"
#include "progress.h"
#include "terminal.h"
#include "terminaltransfer.h"
#include "unitlog.h"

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
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// The port the window selects at start: the remembered one when it agrees
// with the port list, else the first; none without ports. A remembered value
// that cannot be read is reported, and the first port taken, as the window
// does.
std::string restoredPortName(const TVaComm& comm, const std::string& registry) {
    SettingsStore store(registry);
    std::vector<std::string> names;
    comm.ListPortNames(names, listedPorts(store));
    int position = names.empty() ? -1 : 0;
    try {
        position = restoredPortPosition(names, store);
    } catch (const AppError& error) {
        report(error.what());
    }
    return position < 0 ? std::string() : names[static_cast<std::size_t>(position)];
}

// As the window's Send reopens the port.
void reopen(TVaComm& comm, const std::string& port) {
    try {
        comm.ClosePort();
        comm.setDeviceName(port);
        comm.OpenPort();
    } catch (const AppError& error) {
        throw CommandFailure(ExitCode::PortError, error.what());
    }
}

QString resultWord(TransferOutcome::Result result) {
    switch (result) {
    case TransferOutcome::Result::Programmed:
        return QStringLiteral("programmed");
    case TransferOutcome::Result::Interrupted:
        return QStringLiteral("interrupted");
    case TransferOutcome::Result::Stopped:
        break;
    }
    return QStringLiteral("stopped");
}

// Between two units of a batch: Enter goes on; q, the end of the input or
// Ctrl+C stops.
bool nextUnitWanted(InterruptSignal& interrupt) {
    writeErr("Connect the next dialer and press Enter (or q to stop).\n");
    std::string line;
    for (;;) {
        pollfd waits[] = {{STDIN_FILENO, POLLIN, 0}, {interrupt.descriptor(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            continue; // a signal broke the wait; the pipe tells which
        }
        if (interrupt.take()) {
            return false;
        }
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1) {
            return false;
        }
        if (c == '\n') {
            return line.find_first_of("qQ") == std::string::npos;
        }
        line += c;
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

} // namespace

void sendCommand(const Invocation& invocation) {
    const OpenedConfiguration configuration = checkedConfiguration(invocation);
    ImageTable table;
    configuration.build(table, systemLocalTime);
    const std::unique_ptr<UnitLog> log =
        invocation.logPath.isEmpty() ? nullptr : std::make_unique<UnitLog>(invocation.logPath);
    if (!invocation.sheetFolder.isEmpty() && !QFileInfo(invocation.sheetFolder).isDir()) {
        throw AppError("Unable to write to " + QFile::encodeName(invocation.sheetFolder).toStdString());
    }

    const std::string registry = settingsStorePath(invocation);
    TVaComm comm;
    const std::string port = invocation.port.isEmpty()
                                 ? restoredPortName(comm, registry)
                                 : QFile::encodeName(invocation.port).toStdString();
    const std::string digest = configurationDigest(table);
    const QString file = QFileInfo(invocation.file).absoluteFilePath();
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    InterruptSignal interrupt;

    for (int programmed = 1;; ++programmed) {
        configuration.build(table, systemLocalTime); // a fresh clock record
        reopen(comm, port);
        ProgressReport progress(terminal, writeErr);
        TerminalTransfer transfer(comm, table, progress, interrupt, invocation.answerTimeout);
        const TransferOutcome outcome = transfer.run();
        const QDateTime finished = QDateTime::currentDateTime();
        if (log) {
            try {
                log->append({finished, file, digest, resultWord(outcome.result),
                             outcome.recordReached, outcome.took.count()});
            } catch (const AppError& error) {
                report(error.what()); // the dialer is programmed all the same
            }
        }
        if (outcome.result != TransferOutcome::Result::Programmed) {
            throw CommandFailure(ExitCode::TransferStopped, outcome.message);
        }
        if (!invocation.sheetFolder.isEmpty()) {
            try {
                writeUnitSheet(invocation.sheetFolder, file, table, finished);
            } catch (const AppError& error) {
                report(error.what()); // the dialer is programmed all the same
            }
        }
        char took[64];
        std::snprintf(took, sizeof took, "Dialer programmed in %.1f s.\n", outcome.took.count());
        writeErr(took);
        if (!invocation.repeat) {
            return;
        }
        writeErr("Dialers programmed: " + std::to_string(programmed) + ".\n");
        if (!nextUnitWanted(interrupt)) {
            return;
        }
    }
}
