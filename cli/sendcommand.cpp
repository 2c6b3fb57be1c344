#include "sendcommand.h"

#include "benchinput.h"
#include "commands.h"
#include "configuration.h"
#include "historycommand.h"
#include "interrupt.h"
#include "portchoice.h"
#include "progress.h"
#include "sitescommand.h"
#include "terminal.h"
#include "terminaltransfer.h"
#include "unitlog.h"

#include "archive/archive.h"
#include "archive/recorder.h"
#include "link/hints/hints.h"
#include "link/serialport/vacomm.h"
#include "sheet/digest.h"
#include "sheet/handoversheet.h"
#include "store/configfile.h"
#include "store/devicemap.h"
#include "store/portmemory.h"
#include "store/settingsstore.h"

#include "buildinfo.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <poll.h>
#include <set>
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

// The ports there are, after a message that a port was not found or none
// could be picked.
void writePortsThere(const std::vector<std::string>& names) {
    if (names.empty()) {
        writeErr("There is no serial port.\n");
        return;
    }
    std::string text = "The ports there are:\n";
    for (const std::string& name : names) {
        text += name + "\n";
    }
    writeErr(text);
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
        if (failure.code == ExitCode::PortError && !names.empty()) {
            report(failure);
            writePortsThere(names);
            throw CommandFailure(ExitCode::PortError, "");
        }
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
// replugged), taking what is typed meanwhile from `input`, until `skipped`
// says the port is skipped; false when a signal ends the wait.
bool awaitPort(const std::string& port, InterruptSignal& interrupt, BenchInput& input,
               const std::function<bool()>& skipped) {
    const std::string path = devicePath(port);
    if (::access(path.c_str(), F_OK) == 0) {
        return true;
    }
    writeErr("Waiting for " + port + " to be plugged in (Ctrl+C to stop)...\n");
    for (;;) {
        pollfd waits[] = {{interrupt.descriptor(), POLLIN, 0},
                          {BenchInput::descriptor(), POLLIN, 0}};
        ::poll(waits, 2, PortLookInterval);
        if (interrupt.take() != 0) {
            return false;
        }
        input.takeWaiting();
        if (skipped() || ::access(path.c_str(), F_OK) == 0) {
            return true;
        }
    }
}

enum class Step { Next, Retry, End };

// Between two rounds of a batch: Enter goes on to the next dialers, r tries
// the same ones again (of several, those that failed), q or the end of the
// input ends the batch; nothing when a signal came. A line `command` takes
// (a port skipped in the next round) is no answer.
std::optional<Step> nextStep(InterruptSignal& interrupt, BenchInput& input, bool failed,
                             bool several, const std::function<bool(const std::string&)>& command) {
    if (several) {
        writeErr(failed ? "Connect the next dialers and press Enter, r to try the ones that "
                          "failed again, or q to stop.\n"
                        : "Connect the next dialers and press Enter (or q to stop).\n");
    } else {
        writeErr(failed ? "Connect the next dialer and press Enter, r to try this one again, or q "
                          "to stop.\n"
                        : "Connect the next dialer and press Enter (or q to stop).\n");
    }
    for (;;) {
        const BenchInput::Read read = input.next(interrupt);
        if (read.status == BenchInput::Status::Signal) {
            return std::nullopt;
        }
        if (read.status == BenchInput::Status::End) {
            return Step::End;
        }
        const std::string& line = read.text;
        if (command(line)) {
            continue;
        }
        const auto first = line.find_first_not_of(" \t");
        const char answer = first == std::string::npos ? '\0' : line[first];
        return answer == 'q' || answer == 'Q'   ? Step::End
               : answer == 'r' || answer == 'R' ? Step::Retry
                                                : Step::Next;
    }
}

// A unit's label as part of a file name: what is not a letter, a digit, a
// dot, a dash or an underscore becomes an underscore, so that no label names
// another folder or a hidden file.
QString fileNamePart(const QString& label) {
    QString part;
    for (const QChar c : label) {
        part += c.isLetterOrNumber() || c == '-' || c == '_' || (c == '.' && !part.isEmpty())
                    ? c
                    : QChar('_');
    }
    return part;
}

// The handover sheet of a programmed dialer, in `folder`, named after the
// configuration file, the unit's label when it has one, and the log's time
// ("alarm-A0017-20261220-143005.pdf"), with "-2", "-3"... for a second unit
// in the same second. The sheet names the unit, the port and the clock the
// dialer was sent.
void writeUnitSheet(const QString& folder, const QString& file, const ImageTable& table,
                    const QDateTime& time, const QString& unit, const std::string& port,
                    const LocalTime& clock) {
    const QString label = unit.isEmpty() ? QString() : fileNamePart(unit) + '-';
    const QString stem = QDir(folder).filePath(QFileInfo(file).completeBaseName() + '-' + label +
                                               time.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + QStringLiteral(".pdf");
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = stem + QStringLiteral("-%1.pdf").arg(n);
    }
    HandoverSheet(
        table,
        {QFileInfo(file).fileName(), time, QString(), unit,
         QFile::decodeName(QByteArray::fromStdString(port)),
         QDateTime(QDate(clock.year, clock.month, clock.day), QTime(clock.hour, clock.minute))
             .toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        userCodePage())
        .writePdf(path, QPageSize::A4);
}

// How one unit ended, as the log and the exit status say it.
struct UnitResult {
    // "programmed", "stopped", "interrupted", "skipped", or "port" when it did not open
    QString word;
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
    case TransferOutcome::Result::Skipped:
        unit.word = QStringLiteral("skipped");
        break;
    case TransferOutcome::Result::Stopped:
    case TransferOutcome::Result::Unanswered:
        break;
    }
    return unit;
}

// A port the technician skipped: neither programmed nor failed.
bool skipped(const UnitResult& unit) {
    return unit.word == QStringLiteral("skipped");
}

UnitResult skippedBeforeStart() {
    return {QStringLiteral("skipped"),   ExitCode::TransferStopped, {}, 0, 0, {},
            QDateTime::currentDateTime()};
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
    if (skipped(unit)) {
        return unit.record > 0 ? "skipped" + at : "skipped";
    }
    if (unit.failure.kind == Failure::Kind::NoAnswer) {
        return noAnswerText(unit.failure.seconds);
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
    LocalTime clock{};                   // of the clock record sent
    QString label;                       // the unit's label or serial; empty for none
    bool skip = false;                   // skipped in this round, or the next
    TerminalTransfer* running = nullptr; // its transfer while one runs
    std::optional<std::size_t> site{};   // with --sites: the site of its unit
};

// With --sites: a site's image, built once, and what the log and the archive
// keep of it.
struct SiteImage {
    std::string name;
    ImageTable image;
    std::string digest;
    std::string savedText;
};

// One run of send: the configuration built once, then rounds of units, one
// unit on each port at the same time, each logged.
class Batch {
public:
    Batch(const Invocation& invocation, const SystemPortNames& systemPorts)
        : invocation_(invocation), systemPorts_(systemPorts) {
        const OpenedConfiguration configuration = checkedConfiguration(invocation);
        configuration.build(image_, systemLocalTime);
        savedText_ = configuration.savedText();
        for (PortChoice& port : chosenPorts(invocation, systemPorts)) {
            auto comm = std::make_unique<TVaComm>();
            // Each port closes without the pause, so that one port's end does
            // not hold up the others; the round ends with one pause for all.
            comm->setClosePause(std::chrono::milliseconds(0));
            stations_.push_back(
                {std::move(port), std::move(comm), image_, {}, {}, {}, false, nullptr});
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
        answerTimeout_ = answerTimeoutOf(invocation, several());
        if (!invocation.unit.isEmpty()) {
            stations_.front().label = invocation.unit.trimmed();
        }
        const ArchiveLocation archive = chosenArchive(invocation);
        if (!invocation.sitesPath.isEmpty()) {
            takeSites(archive);
        }
        recorder_ = std::make_unique<UnitRecorder>(archive, localArchive());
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
        // One round: an input that ends before a label leaves the dialer
        // without one, as Enter would.
        if (!askUnits(allStations(), interrupt) && interrupt.received() != 0) {
            return signalExit(interrupt.received());
        }
        const std::vector<std::size_t> round = withSites(allStations(), false);
        if (round.empty()) {
            throw CommandFailure(ExitCode::Usage,
                                 everySiteProgrammed() + "; --site NAME programs one again");
        }
        runRound(round, interrupt);
        if (several()) {
            return roundExit(interrupt);
        }
        const UnitResult& unit = stations_.front().unit;
        if (unit.code != ExitCode::Success) {
            if (unit.failure.kind == Failure::Kind::PortNotFound) {
                report(unit.failure);
                writePortsThere(portsThere());
                throw CommandFailure(unit.code, "");
            }
            throw CommandFailure(unit.code, unit.failure);
        }
        return ExitCode::Success;
    }

private:
    bool several() const { return stations_.size() > 1; }

    // The ports listed now, as the window would list them.
    std::vector<std::string> portsThere() const {
        try {
            SettingsStore store(settingsStorePath(invocation_));
            return portList(systemPorts_(), store);
        } catch (const AppError&) {
            return systemPorts_(); // the store's own failure is not what went wrong
        }
    }

    // "The dialer on ttyUSB0" of several, "The dialer" of one.
    std::string theDialer(const Station& station) const {
        return several() ? "The dialer on " + station.port.name : "The dialer";
    }

    // With --ask-unit: the label or serial of each dialer of the round not
    // skipped, read as typed (or as a scanner types it) up to Enter; an empty
    // line leaves it without. False when the input ended or a signal came.
    bool askUnits(const std::vector<std::size_t>& round, InterruptSignal& interrupt) {
        if (!invocation_.askUnit) {
            return true;
        }
        for (const std::size_t slot : round) {
            Station& station = stations_[slot];
            station.label.clear();
            if (station.skip) {
                continue; // skipped before the round: no dialer to name
            }
            writeErr(theDialer(station) + ": its label or serial (Enter for none)? ");
            const BenchInput::Read read = input_.next(interrupt);
            if (read.status != BenchInput::Status::Line) {
                writeErr("\n");
                return false;
            }
            station.label = QString::fromUtf8(read.text).trimmed();
        }
        return true;
    }

    // "s 2": port 2 skipped, in the round that runs or, between rounds, in
    // the next; its transfer, if one runs, stops where it is. Whether the
    // line was such a command.
    bool skipCommand(const std::string& line) {
        const std::optional<int> number = skippedPort(line);
        if (!number) {
            return false;
        }
        if (*number < 1 || static_cast<std::size_t>(*number) > stations_.size()) {
            writeErr("There is no port " + std::to_string(*number) + "; the ports are 1 to " +
                     std::to_string(stations_.size()) + ".\n");
            return true;
        }
        const auto slot = static_cast<std::size_t>(*number - 1);
        Station& station = stations_[slot];
        // A port the running round leaves out (a retry of the others) is
        // skipped in the next.
        const bool thisRound = std::ranges::find(runningRound_, slot) != runningRound_.end();
        if (!station.skip) {
            station.skip = true;
            writeErr("Skipping " + station.port.name +
                     (thisRound ? " in this round.\n" : " in the next round.\n"));
        }
        if (station.running != nullptr) {
            station.running->skip();
        }
        return true;
    }

    // How a batch says its ports' numbers, for s and a number.
    void sayPortNumbers() const {
        std::string text = "To skip a port for a round, type s and its number, then Enter:";
        for (std::size_t slot = 0; slot < stations_.size(); ++slot) {
            text += (slot == 0 ? " " : ", ") + std::to_string(slot + 1) + " " +
                    stations_[slot].port.name;
        }
        writeErr(text + ".\n");
    }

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
        int skips = 0;
        const auto count = [&](const UnitResult& unit, int by) {
            (unit.code == ExitCode::Success ? programmed : skipped(unit) ? skips : failed) += by;
        };
        sayPortNumbers();
        std::vector<std::size_t> round = allStations();
        bool retry = false;
        for (bool first = true, ask = true;; first = false) {
            if (ask && !askUnits(round, interrupt)) {
                break;
            }
            if (!first && !awaitPorts(round, interrupt)) {
                break;
            }
            round = withSites(round, retry);
            if (round.empty()) {
                writeErr(everySiteProgrammed() + ".\n");
                break;
            }
            runRound(round, interrupt);
            std::vector<std::size_t> failures;
            for (const std::size_t slot : round) {
                const UnitResult& unit = stations_[slot].unit;
                count(unit, 1);
                if (unit.code != ExitCode::Success && !skipped(unit)) {
                    if (!several()) {
                        report(unit.failure);
                    }
                    failures.push_back(slot);
                }
            }
            if (interrupt.received() != 0) {
                break;
            }
            writeErr("Dialers programmed: " + std::to_string(programmed) +
                     (failed > 0 ? ", not programmed: " + std::to_string(failed) : "") +
                     (skips > 0 ? ", skipped: " + std::to_string(skips) : "") + ".\n");
            const std::optional<Step> step =
                nextStep(interrupt, input_, !failures.empty(), several(),
                         [this](const std::string& line) { return skipCommand(line); });
            retry = step == Step::Retry;
            if (step == Step::Retry) {
                // The same dialers again, with their labels: each counts
                // once, as its last try went.
                if (!failures.empty()) {
                    round = failures;
                }
                for (const std::size_t slot : round) {
                    count(stations_[slot].unit, -1);
                }
                ask = false;
            } else if (step == Step::Next) {
                round = allStations();
                ask = true;
            } else {
                break;
            }
        }
        writeErr("Batch ended: " + std::to_string(programmed) + " programmed, " +
                 std::to_string(failed) + " not programmed" +
                 (skips > 0 ? ", " + std::to_string(skips) + " skipped" : "") + ".\n");
        if (interrupt.received() != 0) {
            return signalExit(interrupt.received());
        }
        return failed > 0 ? ExitCode::TransferStopped : ExitCode::Success;
    }

    bool awaitPorts(const std::vector<std::size_t>& round, InterruptSignal& interrupt) {
        runningRound_ = round;
        input_.watch([this](const std::string& line) { return skipCommand(line); });
        bool awaited = true;
        for (const std::size_t slot : round) {
            const Station& station = stations_[slot];
            if (!station.skip &&
                !awaitPort(station.port.name, interrupt, input_, [&] { return station.skip; })) {
                awaited = false;
                break;
            }
        }
        input_.unwatch();
        runningRound_.clear();
        return awaited;
    }

    // One unit on each port of the round, all at the same time on the event
    // loop: each a fresh clock record, its port reopened, its transfer, its
    // log row as it ends.
    void runRound(const std::vector<std::size_t>& round, InterruptSignal& interrupt) {
        std::vector<std::string> names;
        std::vector<std::size_t> opened;
        runningRound_ = round;
        for (const std::size_t slot : round) {
            Station& station = stations_[slot];
            names.push_back(shownName(station));
            if (station.skip) {
                station.unit = skippedBeforeStart();
                logUnit(station);
                continue;
            }
            station.clock = systemLocalTime();
            stampClock(station.table, [&station] { return station.clock; });
            writeErr(usingPortLine(station.port));
            if (station.site) {
                writeErr("Site " + sites_[*station.site].name + "\n");
            }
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
            transfers.push_back(std::make_unique<TerminalTransfer>(
                *station.comm, station.table, *reports.back(), interrupt, answerTimeout_));
            station.running = transfers.back().get();
            transfers.back()->start([&, line](const TransferOutcome& outcome) {
                Station& ended = stations_[round[line]];
                ended.running = nullptr;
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
            if (invocation_.repeat) {
                input_.watch([this](const std::string& line) { return skipCommand(line); });
            }
            loop.exec();
            input_.unwatch();
        }
        runningRound_.clear();
        for (const std::size_t slot : round) {
            stations_[slot].skip = false;
        }
        board.close();
        if (!opened.empty()) {
            std::this_thread::sleep_for(TVaComm::ClosePause); // the ports' pause after closing
        }
        const UnitResult& single = stations_[round.front()].unit;
        if (!several() && single.code == ExitCode::Success) {
            writeErr(seconds("Dialer programmed in %.1f s.\n", single.seconds));
        }
        if (!several() && skipped(single)) {
            writeErr("Dialer skipped.\n");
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
        std::string skips;
        int count = 0;
        std::size_t tried = 0;
        for (const std::size_t slot : round) {
            const Station& station = stations_[slot];
            if (skipped(station.unit)) {
                skips += (skips.empty() ? "" : ", ") + shownName(station);
                continue;
            }
            ++tried;
            if (station.unit.code == ExitCode::Success) {
                programmed += (count++ == 0 ? "" : ", ") + shownName(station);
            }
        }
        writeErr("Programmed " + std::to_string(count) + " of " + std::to_string(tried) +
                 " dialers" + (count > 0 ? ": " + programmed : std::string()) + ".\n");
        if (!skips.empty()) {
            writeErr("Skipped: " + skips + ".\n");
        }
        bool missing = false;
        for (const std::size_t slot : round) {
            const Station& station = stations_[slot];
            if (station.unit.code != ExitCode::Success && !skipped(station.unit)) {
                writeErr("Not programmed on " + shownName(station) + ": ");
                report(station.unit.failure); // and what to do about it, when a hint says
                missing = missing || station.unit.failure.kind == Failure::Kind::PortNotFound;
            }
        }
        if (missing) {
            writePortsThere(portsThere());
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
                writeUnitSheet(invocation_.sheetFolder, file_, station.table, station.unit.finished,
                               station.label, station.port.name, station.clock);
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
        const SiteImage* site = station.site ? &sites_[*station.site] : nullptr;
        unit.configuration = QByteArray::fromStdString(site ? site->savedText : savedText_);
        unit.sha256 = QString::fromStdString(site ? site->digest : digest_);
        if (site) {
            unit.site = QString::fromStdString(site->name);
        }
        unit.file = file_;
        unit.port = QFile::decodeName(station.port.name.c_str());
        unit.label = labelOf(station);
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
        // A port skipped before anything was written to it held no unit.
        if (!skipped(station.unit) || station.unit.record > 0) {
            recordUnit(station);
        }
        if (station.site && station.unit.code == ExitCode::Success) {
            programmedSites_.insert(sites_[*station.site].name);
        }
        if (!log_ || logFailure_) {
            return;
        }
        try {
            log_->append({station.unit.finished, file_,
                          station.site ? sites_[*station.site].digest : digest_, station.unit.word,
                          station.unit.record, station.unit.seconds, station.port.name,
                          labelOf(station)});
        } catch (const AppError& error) {
            logFailure_ = error.failure();
        }
    }

    // Each site of --sites built, and the sites the archive holds as
    // programmed; a site named by --site must be among them.
    void takeSites(const ArchiveLocation& archive) {
        for (const SiteConfiguration& site :
             siteConfigurations(configurationPath(invocation_), invocation_.sitesPath)) {
            SiteImage built{site.name, {}, {}, ::savedText(*site.fields)};
            ImageBuilder(systemLocalTime).fill(*site.fields, built.image);
            built.digest = configurationDigest(built.image);
            sites_.push_back(std::move(built));
        }
        const std::string named = invocation_.site.toStdString();
        if (!named.empty() && std::ranges::find(sites_, named, &SiteImage::name) == sites_.end()) {
            throw AppError(QFile::encodeName(invocation_.sitesPath).toStdString() +
                           " holds no site '" + named + "'");
        }
        try {
            for (const UnitRecord& unit : Archive(archive).units({.result = "programmed"})) {
                programmedSites_.insert(unit.site.toStdString());
            }
        } catch (const ArchiveFailure& failure) {
            writeErr("warning: " + failure.text().toStdString() +
                     "; every site is taken as not yet programmed\n");
        }
    }

    // The round's stations each with its site: kept on a retry, else the
    // next one the archive does not hold as programmed and no other station
    // of the round has (or the one --site names). A station no site is left
    // for is left out of the round.
    std::vector<std::size_t> withSites(const std::vector<std::size_t>& round, bool retry) {
        if (sites_.empty()) {
            return round;
        }
        std::set<std::size_t> taken;
        for (const std::size_t slot : round) {
            if (retry && stations_[slot].site) {
                taken.insert(*stations_[slot].site);
            }
        }
        std::vector<std::size_t> kept;
        for (const std::size_t slot : round) {
            Station& station = stations_[slot];
            if (!retry || !station.site) {
                station.site = nextSite(taken);
            }
            if (!station.site) {
                continue;
            }
            taken.insert(*station.site);
            station.table = sites_[*station.site].image;
            kept.push_back(slot);
        }
        return kept;
    }

    std::optional<std::size_t> nextSite(const std::set<std::size_t>& taken) const {
        for (std::size_t n = 0; n < sites_.size(); ++n) {
            const std::string& name = sites_[n].name;
            if (!invocation_.site.isEmpty()
                    ? name == invocation_.site.toStdString()
                    : !taken.contains(n) && !programmedSites_.contains(name)) {
                return n;
            }
        }
        return std::nullopt;
    }

    std::string everySiteProgrammed() const {
        return "Every site of " + QFile::encodeName(invocation_.sitesPath).toStdString() +
               " is programmed";
    }

    // The unit's label: --unit's or --ask-unit's, else the site's.
    QString labelOf(const Station& station) const {
        return station.label.isEmpty() && station.site
                   ? QString::fromStdString(sites_[*station.site].name)
                   : station.label;
    }

    // The port, and with --sites the site it programs: "ttyUSB0 (Hotel Tatra)".
    std::string shownName(const Station& station) const {
        return station.port.name +
               (station.site ? " (" + sites_[*station.site].name + ")" : std::string());
    }

    const Invocation& invocation_;
    const SystemPortNames& systemPorts_;
    std::optional<std::chrono::seconds> answerTimeout_;
    BenchInput input_;
    std::vector<std::size_t> runningRound_; // the round running, which a skip typed now is for
    std::vector<SiteImage> sites_;
    std::set<std::string> programmedSites_;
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
