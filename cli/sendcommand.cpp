#include "sendcommand.h"

#include "commands.h"
#include "historycommand.h"
#include "configuration.h"
#include "interrupt.h"
#include "portchoice.h"
#include "progress.h"
#include "terminal.h"
#include "terminaltransfer.h"
#include "unitlog.h"

#include "archive/recorder.h"
#include "link/hints/hints.h"
#include "link/serialport/vacomm.h"
#include "sheet/digest.h"
#include "sheet/handoversheet.h"
#include "store/devicemap.h"
#include "store/portmemory.h"
#include "store/settingsstore.h"

#include "buildinfo.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// As the window's Send reopens the port.
void reopen(TVaComm& comm, const std::string& port) {
    comm.ClosePort();
    comm.setDeviceName(port);
    comm.OpenPort();
}

// The ports to write to: each --port, with --all-ports every port listed
// beside them, else the remembered port that agrees with the port list, else
// the only one listed. The store is read, never written: a remembered value
// that cannot be read is reported and counts as none.
std::vector<PortChoice> chosenPorts(const Invocation& invocation,
                                    const SystemPortNames& systemPorts) {
    std::vector<std::string> given;
    for (const QString& port : invocation.ports) {
        given.push_back(QFile::encodeName(port).toStdString());
    }
    std::vector<std::string> names;
    std::optional<int> remembered;
    if (listsPorts(invocation)) {
        SettingsStore store(settingsStorePath(invocation));
        names = portList(systemPorts(), store);
        if (!invocation.allPorts) {
            try {
                remembered = rememberedPortPosition(names, store);
            } catch (const AppError& error) {
                report(error);
            }
        }
    }
    try {
        std::vector<PortChoice> ports = choosePorts(given, invocation.allPorts, names, remembered);
        refuseSameDevice(ports);
        return ports;
    } catch (const CommandFailure& failure) {
        if (failure.code != ExitCode::Usage) {
            throw;
        }
        // A usage error's line, then the ports as `ports` lists them.
        writeErr("tarvik-programmer: " + std::string(failure.what()) + "\n");
        throw CommandFailure(ExitCode::Usage, "");
    }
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

// Between two rounds of a batch: Enter goes on to the next dialers, r tries
// the same ones again (of several, those that failed), q or the end of the
// input ends the batch; nothing when a signal came.
std::optional<Step> nextStep(InterruptSignal& interrupt, bool failed, bool several) {
    if (several) {
        writeErr(failed ? "Connect the next dialers and press Enter, r to try the ones that "
                          "failed again, or q to stop.\n"
                        : "Connect the next dialers and press Enter (or q to stop).\n");
    } else {
        writeErr(failed ? "Connect the next dialer and press Enter, r to try this one again, or q "
                          "to stop.\n"
                        : "Connect the next dialer and press Enter (or q to stop).\n");
    }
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
    HandoverSheet(table, {QFileInfo(file).fileName(), time, QString()}, userCodePage())
        .writePdf(path, QPageSize::A4);
}

// How one unit ended, as the log and the exit status say it.
struct UnitResult {
    QString word; // "programmed", "stopped", "interrupted", or "port" when it did not open
    ExitCode code = ExitCode::Success;
    Failure failure; // why it failed
    int record = 0;
    double seconds = 0;
    std::string reason; // why, in a few words
    QDateTime finished; // the log row's time, and the sheet's
};

UnitResult resultOf(const TransferOutcome& outcome, InterruptSignal& interrupt) {
    UnitResult unit{QStringLiteral("stopped"),
                    ExitCode::TransferStopped,
                    outcome.result == TransferOutcome::Result::Programmed ? Failure()
                                                                          : outcome.failure(),
                    outcome.recordReached,
                    outcome.took.count(),
                    outcome.reason,
                    {}};
    switch (outcome.result) {
    case TransferOutcome::Result::Programmed:
        unit.word = QStringLiteral("programmed");
        unit.code = ExitCode::Success;
        break;
    case TransferOutcome::Result::Interrupted:
        unit.word = QStringLiteral("interrupted");
        unit.code = signalExit(interrupt.received());
        break;
    case TransferOutcome::Result::Stopped:
        break;
    }
    return unit;
}

std::string seconds(const char* format, double value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A port's last line on the board of several.
std::string endLine(const UnitResult& unit) {
    const std::string at =
        " at record " + std::to_string(unit.record) + " of " + std::to_string(ImageTable::Last);
    if (unit.code == ExitCode::Success) {
        return seconds("programmed in %.1f s", unit.seconds);
    }
    if (unit.word == QStringLiteral("port")) {
        return "not opened: " + shownMessage(failureText(unit.failure));
    }
    if (unit.word == QStringLiteral("interrupted")) {
        return "interrupted" + at;
    }
    return "failed" + at + ": " + unit.reason;
}

// One port of the bench: its serial port, its copy of the image with a
// clock record of its own, and how its last unit went.
struct Station {
    PortChoice port;
    std::unique_ptr<TVaComm> comm;
    ImageTable table;
    UnitResult unit;
    LocalTime clock{}; // of the clock record sent
};

// One run of send: the configuration built once, then rounds of units, one
// unit on each port at the same time, each logged.
class Batch {
public:
    Batch(const Invocation& invocation, const SystemPortNames& systemPorts)
        : invocation_(invocation) {
        const OpenedConfiguration configuration = checkedConfiguration(invocation);
        configuration.build(image_, systemLocalTime);
        savedText_ = configuration.savedText();
        for (PortChoice& port : chosenPorts(invocation, systemPorts)) {
            auto comm = std::make_unique<TVaComm>();
            // Each port closes without the pause, so that one port's end does
            // not hold up the others; the round ends with one pause for all.
            comm->setClosePause(std::chrono::milliseconds(0));
            stations_.push_back({std::move(port), std::move(comm), image_, {}});
        }
        if (!invocation.logPath.isEmpty()) {
            log_ = std::make_unique<UnitLog>(invocation.logPath);
        }
        if (!invocation.sheetFolder.isEmpty() && !QFileInfo(invocation.sheetFolder).isDir()) {
            throw AppError(Failure{Failure::Kind::FileWrite,
                                   QFile::encodeName(invocation.sheetFolder).toStdString()});
        }
        digest_ = configurationDigest(image_);
        file_ = QFileInfo(invocation.file).absoluteFilePath();
        recorder_ = std::make_unique<UnitRecorder>(chosenArchive(invocation), localArchive());
    }

    ExitCode run() {
        // What the archive could not take is said once every unit is recorded,
        // however send ends.
        struct Settled {
            UnitRecorder& recorder;
            ~Settled() {
                recorder.settle();
                sayWarnings(recorder);
            }
        } settled{*recorder_};
        InterruptSignal interrupt;
        if (invocation_.repeat) {
            return runBatch(interrupt);
        }
        runRound(allStations(), interrupt);
        if (several()) {
            return roundExit(interrupt);
        }
        const UnitResult& unit = stations_.front().unit;
        if (unit.code != ExitCode::Success) {
            throw CommandFailure(unit.code, unit.failure);
        }
        return ExitCode::Success;
    }

private:
    bool several() const { return stations_.size() > 1; }

    std::vector<std::size_t> allStations() const {
        std::vector<std::size_t> all(stations_.size());
        std::iota(all.begin(), all.end(), std::size_t{0});
        return all;
    }

    ExitCode roundExit(const InterruptSignal& interrupt) const {
        if (interrupt.received() != 0) {
            return signalExit(interrupt.received());
        }
        for (const Station& station : stations_) {
            if (station.unit.code != ExitCode::Success) {
                return ExitCode::TransferStopped;
            }
        }
        return ExitCode::Success;
    }

    // Rounds until q: each failure is reported and the batch goes on. The
    // exit status is 0 when every dialer was programmed, 4 when any was not,
    // 128 + the signal's number when a signal ended it.
    ExitCode runBatch(InterruptSignal& interrupt) {
        int programmed = 0;
        int failed = 0;
        std::vector<std::size_t> round = allStations();
        for (bool first = true;; first = false) {
            if (!first && !awaitPorts(round, interrupt)) {
                break;
            }
            runRound(round, interrupt);
            std::vector<std::size_t> failures;
            for (const std::size_t slot : round) {
                const UnitResult& unit = stations_[slot].unit;
                if (unit.code == ExitCode::Success) {
                    ++programmed;
                } else {
                    if (!several()) {
                        report(unit.failure);
                    }
                    failures.push_back(slot);
                    ++failed;
                }
            }
            if (interrupt.received() != 0) {
                break;
            }
            writeErr("Dialers programmed: " + std::to_string(programmed) +
                     (failed > 0 ? ", not programmed: " + std::to_string(failed) : "") + ".\n");
            const std::optional<Step> step = nextStep(interrupt, !failures.empty(), several());
            if (step == Step::Retry) {
                // The same dialers again: each counts once, as its last try went.
                if (!failures.empty()) {
                    round = failures;
                }
                for (const std::size_t slot : round) {
                    --(stations_[slot].unit.code == ExitCode::Success ? programmed : failed);
                }
            } else if (step == Step::Next) {
                round = allStations();
            } else {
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

    bool awaitPorts(const std::vector<std::size_t>& round, InterruptSignal& interrupt) const {
        for (const std::size_t slot : round) {
            if (!awaitPort(stations_[slot].port.name, interrupt)) {
                return false;
            }
        }
        return true;
    }

    // One unit on each port of the round, all at the same time on the event
    // loop: each a fresh clock record, its port reopened, its transfer, its
    // log row as it ends.
    void runRound(const std::vector<std::size_t>& round, InterruptSignal& interrupt) {
        std::vector<std::string> names;
        std::vector<std::size_t> opened;
        for (const std::size_t slot : round) {
            Station& station = stations_[slot];
            names.push_back(station.port.name);
            station.clock = systemLocalTime();
            stampClock(station.table, [&station] { return station.clock; });
            writeErr(usingPortLine(station.port));
            try {
                reopen(*station.comm, station.port.name);
                opened.push_back(names.size() - 1);
            } catch (const AppError& error) {
                station.unit = {
                    QStringLiteral("port"),      ExitCode::PortError, error.failure(), 0, 0, {},
                    QDateTime::currentDateTime()};
                logUnit(station);
            }
        }
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        ProgressBoard board(terminal, writeErr, names, terminalColumns());
        if (several()) {
            for (std::size_t line = 0; line < round.size(); ++line) {
                if (std::ranges::find(opened, line) == opened.end()) {
                    board.show(line, endLine(stations_[round[line]].unit));
                }
            }
        }
        std::vector<std::unique_ptr<ProgressReport>> reports;
        std::vector<std::unique_ptr<TerminalTransfer>> transfers;
        QEventLoop loop;
        std::size_t running = opened.size();
        for (const std::size_t line : opened) {
            Station& station = stations_[round[line]];
            reports.push_back(std::make_unique<ProgressReport>(terminal, board.lineOf(line)));
            transfers.push_back(std::make_unique<TerminalTransfer>(*station.comm, station.table,
                                                                   *reports.back(), interrupt,
                                                                   invocation_.answerTimeout));
            transfers.back()->start([&, line](const TransferOutcome& outcome) {
                Station& ended = stations_[round[line]];
                ended.unit = resultOf(outcome, interrupt);
                ended.unit.finished = QDateTime::currentDateTime();
                if (several()) {
                    board.show(line, endLine(ended.unit));
                }
                logUnit(ended);
                if (--running == 0) {
                    loop.quit();
                }
            });
        }
        if (running > 0) {
            loop.exec();
        }
        board.close();
        if (!opened.empty()) {
            std::this_thread::sleep_for(TVaComm::ClosePause); // the ports' pause after closing
        }
        const UnitResult& single = stations_[round.front()].unit;
        if (!several() && single.code == ExitCode::Success) {
            writeErr(seconds("Dialer programmed in %.1f s.\n", single.seconds));
        }
        writeSheets(round);
        if (several()) {
            tally(round);
        }
        sayWarnings(*recorder_);
        if (logFailure_) {
            throw AppError(*logFailure_);
        }
    }

    // Which ports were programmed, which were not and why.
    void tally(const std::vector<std::size_t>& round) const {
        std::string programmed;
        int count = 0;
        for (const std::size_t slot : round) {
            if (stations_[slot].unit.code == ExitCode::Success) {
                programmed += (count++ == 0 ? "" : ", ") + stations_[slot].port.name;
            }
        }
        writeErr("Programmed " + std::to_string(count) + " of " + std::to_string(round.size()) +
                 " dialers" + (count > 0 ? ": " + programmed : std::string()) + ".\n");
        for (const std::size_t slot : round) {
            const Station& station = stations_[slot];
            if (station.unit.code != ExitCode::Success) {
                writeErr("Not programmed on " + station.port.name + ": ");
                report(station.unit.failure); // and what to do about it, when a hint says
            }
        }
    }

    // A sheet for each dialer of the round that was programmed, once all
    // transfers are over, so that making one holds up none of them.
    void writeSheets(const std::vector<std::size_t>& round) const {
        if (invocation_.sheetFolder.isEmpty()) {
            return;
        }
        for (const std::size_t slot : round) {
            const Station& station = stations_[slot];
            if (station.unit.code != ExitCode::Success) {
                continue;
            }
            try {
                writeUnitSheet(invocation_.sheetFolder, file_, station.table,
                               station.unit.finished);
            } catch (const AppError& error) {
                report(error); // the dialer is programmed all the same
            }
        }
    }

    static void sayWarnings(UnitRecorder& recorder) {
        for (const QString& warning : recorder.takeWarnings()) {
            writeErr(warning.toStdString() + "\n");
        }
    }

    // The unit goes to the archive on the recorder's thread.
    void recordUnit(const Station& station) {
        UnitRecord unit = endedUnit();
        unit.time = station.unit.finished.toOffsetFromUtc(station.unit.finished.offsetFromUtc());
        unit.configuration = QByteArray::fromStdString(savedText_);
        unit.sha256 = QString::fromStdString(digest_);
        unit.file = file_;
        unit.port = QFile::decodeName(station.port.name.c_str());
        unit.result = archivedResult(station.unit.word);
        unit.record = station.unit.record;
        unit.seconds = station.unit.seconds;
        unit.version = QString::fromLatin1(ProgrammerVersion);
        unit.clock = QString::fromStdString(clockText(station.clock));
        recorder_->record(std::move(unit));
    }

    // A row that cannot be written ends send once the round is over; the
    // other ports' transfers go on meanwhile.
    void logUnit(const Station& station) {
        recordUnit(station);
        if (!log_ || logFailure_) {
            return;
        }
        try {
            log_->append({station.unit.finished, file_, digest_, station.unit.word,
                          station.unit.record, station.unit.seconds, station.port.name});
        } catch (const AppError& error) {
            logFailure_ = error.failure();
        }
    }

    const Invocation& invocation_;
    ImageTable image_;
    std::vector<Station> stations_;
    std::unique_ptr<UnitLog> log_;
    std::optional<Failure> logFailure_;
    std::string digest_;
    std::string savedText_;
    QString file_;
    std::unique_ptr<UnitRecorder> recorder_;
};

} // namespace

ExitCode sendCommand(const Invocation& invocation, const SystemPortNames& systemPorts) {
    return Batch(invocation, systemPorts).run();
}
