// The programmer's commands run as the real program, with no display, against
// the simulated dialer on a pseudo-terminal. What the window would build from
// the same file is the measure of what the dialer must hold.

#include "devicenames.h"
#include "dialersim.h"
#include "programmerrun.h"
#include "valuesatlimit.h"

#include "cli/configuration.h"
#include "cli/unitlog.h"
#include "core/describe.h"
#include "core/fields.h"
#include "core/memoryfields.h"
#include "core/sendframe.h"
#include "link/serialport/vacomm.h"
#include "sheet/digest.h"
#include "store/configfile.h"
#include "store/inifile.h"
#include "store/numberlist.h"
#include "store/portmemory.h"
#include "store/savebackup.h"
#include "store/settingsstore.h"
#include "ui/mainwindow.h"

#include "buildinfo.h"
#include "mainwindowprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace std::chrono_literals;

namespace {

const QString DataFolder = QStringLiteral(CLI_TEST_DATA);

QStringList logLines(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
               : QStringList();
}

// The results column of each unit's row.
QStringList loggedResults(const QString& path) {
    QStringList results;
    for (const QString& line : logLines(path).mid(1)) {
        results << line.split(',').value(3);
    }
    return results;
}

LocalTime fixedClock() {
    return {2024, 3, 3, 9, 5};
}

using Memory = std::map<int, DialerSimProcess::Block>;

// What the dialer holds after Send of `image`'s frames, records 1 to `last`.
Memory memoryAfter(const ImageTable& image, int last = ImageTable::Last) {
    Memory blocks;
    const std::vector<FrameBytes> frames = framesOf(image);
    for (int n = ImageTable::First; n <= last; ++n) {
        const FrameBytes& frame = frames[static_cast<std::size_t>(n - 1)];
        DialerSimProcess::Block block{};
        std::copy(frame.begin() + SendFrame::PayloadOffset, frame.end(), block.begin());
        blocks[image.at(n).address()] = block;
    }
    return blocks;
}

// A settings store's text whose device map lists each port: its value's
// name, then the port.
QByteArray deviceMap(const std::vector<std::pair<QString, QString>>& ports) {
    QByteArray store = "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n";
    for (const auto& [name, port] : ports) {
        store += "\"" + name.toUtf8() + "\"=\"" + port.toUtf8() + "\"\r\n";
    }
    return store;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class Commands : public ::testing::Test {
protected:
    void startDialer(const QStringList& options = {}) {
        dialer = std::make_unique<DialerSimProcess>(registry, options);
    }

    QString writeFullConfiguration() {
        MemoryFields fields;
        fillEveryFieldToItsLimit(fields);
        const QString path = folder.filePath("full.kst");
        saveConfiguration(fields, path.toStdString());
        return path;
    }

    // The image the window's Send builds from the file, at the fixed clock.
    ImageTable windowImage(const QString& file) {
        MainWindowOptions options;
        options.clock = fixedClock;
        options.registryPath = registry.toStdString();
        TfHlavny window(options);
        openConfiguration(window.fields(), file.toStdString());
        window.fill();
        return TfHlavnyProbe(window).imageTable();
    }

    // A dialer's memory against the window's image, the clock record apart:
    // it must hold the time of the run.
    static void expectHolds(const DialerSimProcess& dialer, const ImageTable& expected,
                            const std::string& before, const std::string& after) {
        Memory memory = dialer.memory();
        Memory wanted = memoryAfter(expected);
        const int clockBlock = expected.at(ImageTable::Last).address();
        const DialerSimProcess::Block clock = memory[clockBlock];
        const std::string clockText(clock.begin(), clock.begin() + 14);
        EXPECT_TRUE(clockText == before || clockText == after) << clockText;
        memory.erase(clockBlock);
        wanted.erase(clockBlock);
        EXPECT_EQ(memory, wanted);
    }

    // Runs the programmer until it has said `cue` on standard error, then
    // presses Ctrl+C (or sends another signal).
    Finished interruptOnceSaid(const QStringList& arguments, const QString& cue,
                               int signal = SIGINT) {
        ProgrammerSession session(arguments);
        session.said(cue, 1, 15s);
        session.interrupt(signal);
        return session.end(5s);
    }

    QStringList sendTo(const QString& file) const {
        return {"send", file, "--port", dialer->ownPort(), "--registry", registry};
    }

    // A bench of simulated dialers, one for each list of options, listed in
    // `store`.
    void startDialers(const std::vector<QStringList>& options, const QString& store) {
        for (const QStringList& faults : options) {
            dialers.push_back(std::make_unique<DialerSimProcess>(
                store, faults, QStringLiteral("dialer%1").arg(dialers.size() + 1)));
        }
    }

    // send to every dialer of the bench, each named by --port.
    QStringList sendToEach(const QString& file) const {
        QStringList arguments{"send", file, "--registry", registry};
        for (const auto& each : dialers) {
            arguments << "--port" << each->ownPort();
        }
        return arguments;
    }

    // The log's row for each dialer of the bench, by its port's column.
    std::vector<QStringList> rowsByDialer(const QString& log) const {
        std::vector<QStringList> rows(dialers.size());
        for (const QString& line : logLines(log).mid(1)) {
            const QStringList row = line.split(',');
            for (std::size_t i = 0; i < dialers.size(); ++i) {
                if (row.value(6) == dialers[i]->ownPort()) {
                    EXPECT_TRUE(rows[i].isEmpty()) << "two rows for " << row.value(6).toStdString();
                    rows[i] = row;
                }
            }
        }
        return rows;
    }

    QTemporaryDir folder;
    QString registry = folder.filePath("registry.reg");
    std::unique_ptr<DialerSimProcess> dialer;
    std::vector<std::unique_ptr<DialerSimProcess>> dialers;
};

TEST_F(Commands, SendProgramsTheDialerAsTheWindowWould) {
    startDialer();
    const QString file = writeFullConfiguration();
    const std::string before = clockText(systemLocalTime());
    const Finished run = runProgrammer(sendTo(file));
    const std::string after = clockText(systemLocalTime());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectHolds(*dialer, windowImage(file), before, after);
    // Not a terminal: the wait, then a plain line at each tenth of the records.
    const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 13) << run.err.toStdString();
    EXPECT_EQ(lines[0], "Using port " + dialer->ownPort() + " (given)");
    EXPECT_EQ(lines[1], "Waiting answer...");
    EXPECT_TRUE(lines[2].startsWith("Record 24 of 239, 10 %, ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[11].startsWith("Record 239 of 239, 100 %, ")) << lines[11].toStdString();
    EXPECT_TRUE(lines[12].startsWith("Dialer programmed in ")) << lines[12].toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(Commands, SendTakesTheRememberedPortThatPortsLists) {
    startDialer();
    const Finished listed = runProgrammer({"ports", "--registry", registry});
    EXPECT_EQ(listed.exitCode, 0);
    const QStringList ports = listed.out.split('\n', Qt::SkipEmptyParts);
    const qsizetype position = ports.indexOf(dialer->port());
    ASSERT_GE(position, 0) << listed.out.toStdString();
    EXPECT_EQ(position, ports.size() - 1); // after the system's own ports, as the window lists
    SettingsStore store(registry.toStdString());
    rememberPort(dialer->port().toStdString(), static_cast<int>(position), store);

    const QString file = DataFolder + "/small.kst";
    const Finished run = runProgrammer({"send", file, "--registry", registry});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("Using port " + dialer->port() + " (remembered)\nWaiting"))
        << run.err.toStdString();
    EXPECT_EQ(dialer->memory().size(), 239u);
}

TEST_F(Commands, PortsLongTellsThePortsApartAsATable) {
    startDialer();
    const Finished bare = runProgrammer({"ports", "--registry", registry});
    const Finished table = runProgrammer({"ports", "--long", "--registry", registry});
    EXPECT_EQ(table.exitCode, 0) << table.err.toStdString();
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), bare.out.count('\n') + 1) << table.out.toStdString();
    EXPECT_TRUE(QRegularExpression(
                    "^PORT +DESCRIPTION +MAKER +USB ID +DRIVER +LATENCY +SERIAL +BY-ID +IN USE$")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // The simulated dialer's pseudo-terminal is on no USB and held open by the
    // simulated dialer, which keeps the line up.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(dialer->port()) +
                                   " +- +- +- +- +- +- +- +tarvik-dialer-sim \\(pid \\d+\\)$")
                    .match(lines.last())
                    .hasMatch())
        << lines.last().toStdString();
}

TEST_F(Commands, SendWithoutAChoiceAmongSeveralPortsNamesThemAndWritesNothing) {
    // Two ports in the device map, nothing remembered: the store has no key
    // for the choice, and send must not add one.
    const QString first = QString::fromStdString(ownDeviceName("/dev/tarvik-first"));
    const QString second = QString::fromStdString(ownDeviceName("/dev/tarvik-second"));
    const QByteArray store = deviceMap({{"a", first}, {"b", second}});
    QFile storeFile(registry);
    ASSERT_TRUE(storeFile.open(QIODevice::WriteOnly));
    storeFile.write(store);
    storeFile.close();

    const Finished listed = runProgrammer({"ports", "--registry", registry});
    const Finished run = runProgrammer({"send", DataFolder + "/small.kst", "--registry", registry});
    EXPECT_EQ(run.exitCode, 2);
    const QStringList ports = listed.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(run.err, "tarvik-programmer: no port is remembered and " +
                           QString::number(ports.size()) +
                           " are listed; name the dialer's with --port:\n" + listed.out);
    EXPECT_EQ(ports.mid(ports.size() - 2), (QStringList{first, second}))
        << listed.out.toStdString();
    ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(storeFile.readAll(), store);

    const Finished empty = runProgrammer({"send", DataFolder + "/small.kst", "--port", ""});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(empty.err, "tarvik-programmer: --port needs a port's name\n"
                         "Try 'tarvik-programmer --help'.\n");
}

TEST_F(Commands, NoCommandCreatesAMissingSettingsStore) {
    const QString file = DataFolder + "/small.kst";
    const QString missing = QString::fromStdString(ownDeviceName("/dev/tarvik-missing"));
    for (const QStringList& arguments : {
             QStringList{"ports", "--registry", registry},
             QStringList{"check", file},
             QStringList{"send", file, "--port", missing, "--registry", registry},
         }) {
        runProgrammer(arguments);
        EXPECT_FALSE(QFile::exists(registry)) << arguments.join(' ').toStdString();
    }
}

TEST_F(Commands, DialerThatHangsUpStopsTheTransferWithinTheBound) {
    startDialer({"--hang-up-after", "50"});
    const QString file = writeFullConfiguration();
    QElapsedTimer took;
    took.start();
    const Finished run = runProgrammer(sendTo(file), {}, 15s);
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.endsWith(
        "The dialer was not completely programmed: the transfer stopped at record 51 of 239 "
        "(the dialer did not answer). Send the configuration again.\n"))
        << run.err.toStdString();
    EXPECT_EQ(dialer->memory(), memoryAfter(windowImage(file), 50));
}

TEST_F(Commands, DialerThatNeverAnswersIsGivenUpOnTimeoutOrCtrlC) {
    startDialer({"--no-ready"});
    const QString file = DataFolder + "/small.kst";
    const Finished timedOut = runProgrammer(sendTo(file) << "--answer-timeout"
                                                         << "1");
    EXPECT_EQ(timedOut.exitCode, 4);
    EXPECT_TRUE(timedOut.err.endsWith(
        "The dialer did not answer in 1 s: is it powered and in programming mode?\n"))
        << timedOut.err.toStdString();

    // Ctrl+C, SIGTERM and the terminal's hang-up end it as a shell expects.
    for (const auto& [signal, exitCode] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
        SCOPED_TRACE(signal);
        const Finished interrupted = interruptOnceSaid(sendTo(file), "Waiting answer...", signal);
        EXPECT_EQ(interrupted.exitCode, exitCode);
        EXPECT_TRUE(interrupted.err.endsWith(
            "The dialer was not completely programmed: the transfer stopped at record 0 of 239 "
            "(interrupted). Send the configuration again.\n"))
            << interrupted.err.toStdString();
    }
}

TEST_F(Commands, HangUpWhileRecordsGoOutStopsAndIsLogged) {
    startDialer({"--pace"});
    const QString log = folder.filePath("units.csv");
    const Finished run = interruptOnceSaid(sendTo(writeFullConfiguration()) << "--log" << log,
                                           "Record 48 of 239", SIGHUP);
    EXPECT_EQ(run.exitCode, 129);
    const QRegularExpression stopped(
        "The dialer was not completely programmed: the transfer stopped at record (\\d+) of 239 "
        "\\(interrupted\\)\\. Send the configuration again\\.\n$");
    const QRegularExpressionMatch match = stopped.match(run.err);
    ASSERT_TRUE(match.hasMatch()) << run.err.toStdString();
    const int record = match.captured(1).toInt();
    EXPECT_GE(record, 48);
    EXPECT_LT(record, 239);
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString line =
        QString::fromUtf8(logFile.readAll()).split('\n', Qt::SkipEmptyParts).last();
    EXPECT_TRUE(QRegularExpression(",interrupted," + QString::number(record) + ",\\d+\\.\\d," +
                                   QRegularExpression::escape(dialer->ownPort()) + ",$")
                    .match(line)
                    .hasMatch())
        << line.toStdString();
}

TEST_F(Commands, LogThatCannotBeWrittenSaysWhyAndNothingElse) {
    const QString missing = QString::fromStdString(ownDeviceName("/dev/tarvik-missing"));
    const Finished run =
        runProgrammer({"send", DataFolder + "/small.kst", "--port", missing, "--log", "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Unable to write to /dev/full (not a regular file)\n");
}

TEST_F(Commands, PortThatCannotBeOpenedEndsWithThreeAndIsLogged) {
    const QString missing = QString::fromStdString(ownDeviceName("/dev/tarvik-missing"));
    const QString listed = folder.filePath("dialer-port");
    writeFile(registry, deviceMap({{"a", listed}}));
    const QString log = folder.filePath("units.csv");
    const Finished run = runProgrammer({"send", DataFolder + "/small.kst", "--port", missing,
                                        "--registry", registry, "--log", log});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(logLines(log).value(1).endsWith(",port,0,0.0," + missing + ","))
        << logLines(log).join('\n').toStdString();
    // What a port that is not there calls for, the pointer to doctor, then
    // what is there instead: the system's ports, then the store's.
    EXPECT_TRUE(run.err.startsWith(
        "Using port " + missing + " (given)\nSpecified device not found (" + missing +
        ").\nThere is no device " + missing +
        ". Plug the cable in and see which name it gets (ls /dev/ttyUSB* "
        "/dev/ttyACM*); one that is gone at once is taken by brltty.\n"
        "Run 'tarvik-programmer doctor' for a full check.\nThe ports there are:\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("\n" + listed + "\n")) << run.err.toStdString();
}

TEST_F(Commands, RepeatProgramsOneDialerAfterAnotherAndLogsEach) {
    startDialer();
    const QString file = writeFullConfiguration();
    const QString log = folder.filePath("units.csv");
    const Finished run = runProgrammer(sendTo(file) << "--repeat"
                                                    << "--log" << log,
                                       QByteArray("\nq\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("Connect the next dialer and press Enter (or q to stop)."), 2);
    EXPECT_TRUE(run.err.contains("Dialers programmed: 1.\n"));
    EXPECT_TRUE(run.err.contains("Dialers programmed: 2.\n"));
    EXPECT_FALSE(run.err.contains("Dialers programmed: 3."));
    EXPECT_TRUE(dialer->stop().contains("Configuration received (239 blocks written, 478 frames)"));

    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(logFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], UnitLog::Header);
    const QString digest = QString::fromStdString(configurationDigest(windowImage(file)));
    const QRegularExpression unit("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d," +
                                  QRegularExpression::escape(file + "," + digest) +
                                  ",programmed,239,\\d+\\.\\d," +
                                  QRegularExpression::escape(dialer->ownPort()) + ",$");
    for (const QString& line : lines.mid(1)) {
        EXPECT_TRUE(unit.match(line).hasMatch()) << line.toStdString();
    }
}

TEST_F(Commands, BatchGoesOnAfterAFailedDialerAndRetriesItOnR) {
    startDialer();
    const QString log = folder.filePath("units.csv");
    const QString next = "Connect the next dialer and press Enter (or q to stop).";
    const QString again = "Connect the next dialer and press Enter, r to try this one again, or q "
                          "to stop.";
    ProgrammerSession batch(sendTo(DataFolder + "/small.kst")
                            << "--repeat"
                            << "--log" << log << "--answer-timeout"
                            << "1");
    ASSERT_TRUE(batch.said(next));
    dialer.reset();
    startDialer({"--no-ready"}); // the next dialer does not answer
    batch.type("\n");
    ASSERT_TRUE(batch.said(again));
    dialer.reset();
    startDialer(); // it does now
    batch.type("r\n");
    ASSERT_TRUE(batch.said(next, 2));
    batch.type("q\n");
    const Finished run = batch.end();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("Using port " + dialer->ownPort() + " (given)"), 3);
    EXPECT_EQ(run.err.count("The dialer did not answer in 1 s: is it powered and in programming "
                            "mode?\n"),
              1);
    EXPECT_TRUE(run.err.contains("Dialers programmed: 1, not programmed: 1.\n"));
    EXPECT_TRUE(run.err.endsWith("Batch ended: 2 programmed, 0 not programmed.\n"))
        << run.err.toStdString();
    EXPECT_EQ(loggedResults(log), (QStringList{"programmed", "stopped", "programmed"}));
}

TEST_F(Commands, BatchWithADialerNotProgrammedEndsWithFour) {
    startDialer({"--no-ready"});
    const QString log = folder.filePath("units.csv");
    ProgrammerSession batch(sendTo(DataFolder + "/small.kst")
                            << "--repeat"
                            << "--log" << log << "--answer-timeout"
                            << "1");
    ASSERT_TRUE(batch.said("r to try this one again"));
    batch.type("\n");
    ASSERT_TRUE(batch.said("r to try this one again", 2));
    batch.type("q\n");
    const Finished run = batch.end();
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.endsWith("Batch ended: 0 programmed, 2 not programmed.\n"))
        << run.err.toStdString();
    EXPECT_EQ(loggedResults(log), (QStringList{"stopped", "stopped"}));
}

TEST_F(Commands, CtrlCAtTheBatchsPromptEndsItWithTheTally) {
    startDialer();
    ProgrammerSession batch(sendTo(DataFolder + "/small.kst") << "--repeat");
    ASSERT_TRUE(batch.said("(or q to stop)."));
    batch.interrupt();
    ASSERT_TRUE(batch.said("Batch ended")); // before its input ends, which would end it too
    const Finished run = batch.end();
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_TRUE(run.err.endsWith("Batch ended: 1 programmed, 0 not programmed.\n"))
        << run.err.toStdString();
}

TEST_F(Commands, BatchWaitsForAPortThatIsReplugged) {
    startDialer();
    ProgrammerSession batch(sendTo(DataFolder + "/small.kst") << "--repeat");
    ASSERT_TRUE(batch.said("(or q to stop)."));
    dialer.reset(); // the adapter is unplugged
    batch.type("\n");
    ASSERT_TRUE(batch.said("Waiting for " + QFileInfo(registry).absolutePath() +
                           "/dialer-port to be plugged in (Ctrl+C to stop)...\n"));
    startDialer(); // and plugged in again
    ASSERT_TRUE(batch.said("(or q to stop).", 2));
    batch.type("q\n");
    const Finished run = batch.end();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("Batch ended: 2 programmed, 0 not programmed.\n"))
        << run.err.toStdString();
    EXPECT_EQ(dialer->memory().size(), 239u);
}

TEST_F(Commands, LogRowThatCannotBeWrittenWholeIsCutAwayAndEndsWithOne) {
    startDialer();
    const QString log = folder.filePath("units.csv");
    // Room in the file for the header and part of a row.
    ProgrammerSession send(sendTo(DataFolder + "/small.kst") << "--repeat"
                                                             << "--log" << log,
                           [] {
                               ::signal(SIGXFSZ, SIG_IGN);
                               const rlimit room{100, 100};
                               ::setrlimit(RLIMIT_FSIZE, &room);
                           });
    const Finished run = send.end();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith("Unable to write to " + log + " (File too large)\n"))
        << run.err.toStdString();
    EXPECT_EQ(logLines(log), QStringList{UnitLog::Header});
    EXPECT_FALSE(run.err.contains("Connect the next dialer"));
}

TEST_F(Commands, PortHeldByAnotherSendSaysSoAndWhatToDo) {
    startDialer({"--no-ready"});
    const QString file = DataFolder + "/small.kst";
    ProgrammerSession first(sendTo(file));
    ASSERT_TRUE(first.said("Waiting answer..."));
    const Finished second = runProgrammer(sendTo(file));
    EXPECT_EQ(second.exitCode, 3);
    const QStringList lines = second.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << second.err.toStdString();
    EXPECT_EQ(lines[1], "Can't open specified device " + dialer->ownPort() +
                            " (Error 16, Device or resource busy)");
    EXPECT_TRUE(lines[2].startsWith("Another program holds the port: ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Run 'tarvik-programmer doctor' for a full check.");
    first.interrupt();
    EXPECT_EQ(first.end().exitCode, 130);
}

TEST_F(Commands, CheckRefusesWhatSendWouldRefuse) {
    const QString small = DataFolder + "/small.kst";
    const Finished good = runProgrammer({"check", small});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(good.out, small + ": fine, 239 records\n");
    // A warning, not a refusal: the dialer takes the number.
    const QString warning = small + ": Output 1, ringing position 1 (editPOV1_1): warning: '1234' "
                                    "cannot be a phone number in SK; the dialer takes it as it "
                                    "stands.\n";
    EXPECT_EQ(good.err, warning);
    for (const char* quiet : {"-q", "--quiet"}) {
        const Finished quietly = runProgrammer({"check", quiet, small});
        EXPECT_EQ(quietly.exitCode, 0) << quietly.err.toStdString();
        EXPECT_TRUE(quietly.out.isEmpty()) << quiet;
        EXPECT_EQ(quietly.err, warning) << quiet;
    }

    const QString relay300 = DataFolder + "/relay300.kst";
    const Finished refused = runProgrammer({"check", relay300});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(refused.err, relay300 + ": Output 2, relay time in seconds (SpinCASRELE2): Field "
                                      "SpinCASRELE2 holds 300, outside the range 0 to 255 "
                                      "seconds; give 0 to 255 seconds.\n");

    const QString missing = folder.filePath("missing.kst");
    const Finished unreadable = runProgrammer({"check", missing});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.err, "Unable to read " + missing + " (No such file or directory)\n");
    const Finished folderGiven = runProgrammer({"describe", folder.path()});
    EXPECT_EQ(folderGiven.exitCode, 1);
    EXPECT_EQ(folderGiven.err, "Unable to read " + folder.path() + " (Is a directory)\n");
    const Finished device = runProgrammer({"check", "/dev/null"});
    EXPECT_EQ(device.exitCode, 1);
    EXPECT_EQ(device.err, "Unable to read /dev/null (not a regular file)\n");
}

// Every value the dialer would refuse, one line each in the order the build
// meets them, the first in the words the window's Send stops with; every
// command that builds the image says them all before it stops.
TEST_F(Commands, EveryRefusedValueIsSaidAtOnceInTheWindowsWords) {
    const QString full = writeFullConfiguration();
    IniFile file(full.toStdString());
    file.document().writeText("TCZSSMS", "editTCZSSMS_8", "+42191234567890");
    file.document().writeText("TCZSSMS", "comboTCZSSMS_IZ", IniDocument::indexText(15));
    file.document().writeText("CASRELE1", "SpinCASRELE1", "1x");
    file.document().writeText("CASRELE2", "SpinCASRELE2", "256");
    ASSERT_TRUE(file.close());
    const QStringList expected = {
        full + ": Status SMS, number 8 (editTCZSSMS_8): Field editTCZSSMS_8 holds 15 characters, "
               "more than the 14 the dialer can take; shorten it to 14 characters.",
        full + ": Status SMS, interval in days (comboTCZSSMS_IZ): '' is not a valid integer "
               "value; store a position from 0 to 14 of the list, for 0 to 180 days.",
        full + ": Output 1, relay time in seconds (SpinCASRELE1): '1x' is not a valid integer "
               "value; give 0 to 255 seconds.",
        full + ": Output 2, relay time in seconds (SpinCASRELE2): Field SpinCASRELE2 holds 256, "
               "outside the range 0 to 255 seconds; give 0 to 255 seconds.",
    };
    const QString said = expected.join('\n') + '\n';

    const Finished check = runProgrammer({"check", full});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.isEmpty());
    EXPECT_EQ(check.err.toStdString(), said.toStdString());

    MainWindowOptions options;
    options.registryPath = registry.toStdString();
    TfHlavny window(options);
    openConfiguration(window.fields(), full.toStdString());
    try {
        window.fill();
        ADD_FAILURE() << "the window built the image";
    } catch (const AppError& error) {
        EXPECT_TRUE(expected[0].contains(QString(": ") + error.what() + "; ")) << error.what();
    }

    // Send stops before it opens the port: a port that is missing would end it with 3.
    const QStringList others[] = {{"describe", full},
                                  {"frames", full},
                                  {"send", full, "--port", folder.filePath("missing-port")}};
    for (const QStringList& arguments : others) {
        const Finished run = runProgrammer(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments[0].toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << arguments[0].toStdString();
        EXPECT_EQ(run.err.toStdString(), said.toStdString()) << arguments[0].toStdString();
    }
}

// What the dialer would get otherwise than the file holds it is said as a
// warning; the file is fine all the same.
TEST_F(Commands, ValuesTheDialerWouldMisreadAreWarnedOf) {
    const QString path = folder.filePath("hand-made.kst");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[TCV]\r\neditTCV1_1=+421905111222\r\neditTCV1_3=+421905111333\r\n"
               "[SMSV]\r\nmemoSMSV1=Poplach \xC4\x8D\r\n"
               "[TCZSSMS]\r\ncomboTCZSSMS_CZ=24\r\n"
               "[CASRELE1]\r\nSpinCASRELE1=5\r\n[CASRELE2]\r\nSpinCASRELE2=0\r\n");
    file.close();

    const Finished check = runProgrammer({"check", path});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(check.out, path + ": fine, 239 records\n");
    const QStringList lines = check.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << check.err.toStdString();
    EXPECT_EQ(lines[0], path + ": Input 1, SMS number 3 (editTCV1_3): warning: '+421905111333' "
                               "follows the empty Input 1, SMS number 2, so Open drops it and the "
                               "dialer will not get it; close the gap.");
    EXPECT_TRUE(lines[1].startsWith(path + ": Input 1, SMS text on activation (memoSMSV1): "
                                           "warning: holds 2 bytes above 127"));
    EXPECT_EQ(lines[2], path + ": Status SMS, hour (comboTCZSSMS_CZ): warning: '24' is no hour "
                               "of the list, so the dialer takes 00:00; store a position from 0 "
                               "to 23.");
    EXPECT_TRUE(lines[3].startsWith(path + ": warning: the texts look like UTF-8"));

    const Finished quietly = runProgrammer({"check", "-q", path});
    EXPECT_EQ(quietly.exitCode, 0);
    EXPECT_TRUE(quietly.out.isEmpty());
    EXPECT_EQ(quietly.err, check.err);
}

TEST_F(Commands, FramesAreTheWindowsFramesInOrder) {
    const QString file = DataFolder + "/small.kst";
    const Finished run = runProgrammer({"frames", file, "--clock", "24/03/03,09:05"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile fixture(DataFolder + "/small.frames");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(run.out, QString::fromLatin1(fixture.readAll()));

    QString window;
    for (const FrameBytes& frame : framesOf(windowImage(file))) {
        window += QString::fromStdString(hexText(frame)) + "\n";
    }
    EXPECT_EQ(run.out, window);
}

TEST_F(Commands, DescribeSaysWhatTheImageTellsTheDialer) {
    const QString file = DataFolder + "/small.kst";
    const Finished run = runProgrammer({"describe", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const char* line : {
             "Input 1, normally open\n"
             "  SMS to: 1: +421905111222\n"
             "  SMS on activation: \"Door open on input 1, please check the house.\"\n"
             "  SMS on deactivation: \"Door closed again.\"\n",
             "Input 2, normally closed\n"
             "  SMS to: 1: 0911222333\n"
             "  SMS on activation: \"Smoke!\"\n"
             "  SMS on deactivation: none\n",
             "Status SMS: every 3 days at 17:00\n",
             "  Relay time: 5 s\n",
         }) {
        EXPECT_TRUE(run.out.contains(line)) << line;
    }
    // The window's image says the same, up to the clock it was built at.
    const QString window = QString::fromStdString(describeImage(windowImage(file), userCodePage()));
    const qsizetype clock = window.lastIndexOf("Clock: set when sent, e.g. ");
    ASSERT_GT(clock, 0);
    EXPECT_EQ(run.out.left(clock), window.left(clock));
    EXPECT_TRUE(
        QRegularExpression("^Clock: set when sent, e.g. 20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d\\n$")
            .match(run.out.mid(clock))
            .hasMatch())
        << run.out.mid(clock).toStdString();

    const Finished refused = runProgrammer({"describe", DataFolder + "/relay300.kst"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
}

TEST_F(Commands, UsageHelpAndVersionNeedNoDisplay) {
    const Finished unknown = runProgrammer({"sned", "a.kst"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_EQ(unknown.err, "tarvik-programmer: unknown command 'sned' (did you mean 'send'?)\n"
                           "Try 'tarvik-programmer --help'.\n");

    const Finished help = runProgrammer({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage:\n"));
    for (const char* command :
         {"send", "check", "describe", "frames", "ports", "sheet", "diff", "numbers"}) {
        EXPECT_TRUE(help.out.contains(QString("tarvik-programmer ") + command)) << command;
    }

    // A command's own usage, asked for either way, names its options only.
    const Finished sendHelp = runProgrammer({"help", "send"});
    EXPECT_EQ(sendHelp.exitCode, 0);
    EXPECT_TRUE(sendHelp.out.startsWith("Usage: tarvik-programmer send FILE.kst [--port PORT]"))
        << sendHelp.out.toStdString();
    EXPECT_TRUE(sendHelp.out.contains("--answer-timeout SECONDS"));
    EXPECT_FALSE(sendHelp.out.contains("--clock"));
    EXPECT_EQ(runProgrammer({"send", "--help"}).out, sendHelp.out);

    const Finished version = runProgrammer({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tarvik-programmer " + QString::fromUtf8(ProgrammerVersion) + "\n");
}

// Results that cannot be written are a failure, whichever command has them;
// a reader that has gone away ends the programmer as SIGPIPE ends others.
TEST_F(Commands, ResultsThatCannotBeWrittenAreAFailure) {
    // small.kst without its short ringing number, which check and describe
    // warn of on standard error.
    QFile small(DataFolder + "/small.kst");
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    const QString file =
        writeFile(folder.filePath("small.kst"),
                  small.readAll().replace("editPOV1_1=1234", "editPOV1_1=0905000301"));
    const QString other = writeFullConfiguration();
    writeFile(registry, deviceMap({{"a", "/dev/pts/99"}}));
    const QStringList commands[] = {
        {"describe", file},
        {"frames", file},
        {"check", file},
        {"numbers", file},
        {"sheet", file, "-o", "-"},
        {"diff", file, other},
        {"ports", "--registry", registry},
        {"--help"},
        {"--version"},
    };
    for (const QStringList& arguments : commands) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess full;
        prepareProgrammer(full, arguments);
        full.setStandardOutputFile(QStringLiteral("/dev/full"));
        full.start();
        const Finished failed = finishProgrammer(full, 30s);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.err, "Unable to write to standard output (No space left on device)\n");

        // The pipe's reading end is closed before the programmer writes;
        // its parent may have left SIGPIPE to do its work, or ignored it.
        for (const bool ignored : {false, true}) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[0]);
            QProcess closed;
            prepareProgrammer(closed, arguments);
            closed.setStandardOutputFile(QProcess::nullDevice());
            closed.setChildProcessModifier([&] {
                ::dup2(ends[1], STDOUT_FILENO);
                std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            });
            closed.start();
            ASSERT_TRUE(closed.waitForFinished(30000));
            ::close(ends[1]);
            EXPECT_EQ(closed.exitStatus(), QProcess::CrashExit) << ignored;
            EXPECT_EQ(closed.exitCode(), SIGPIPE) << ignored;
            EXPECT_TRUE(closed.readAllStandardError().isEmpty()) << ignored;
        }
    }
}

// Instead of the platform's abort, the window says what works without a
// display, with or without a file to open.
TEST_F(Commands, WindowWithoutADisplaySaysWhatWorksWithoutOne) {
    for (const QStringList& arguments : {QStringList{}, QStringList{writeFullConfiguration()}}) {
        const Finished refused = runProgrammer(arguments);
        EXPECT_EQ(refused.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
        EXPECT_EQ(refused.err.toStdString(),
                  "tarvik-programmer: the window needs a graphical session; check, describe, "
                  "frames, ports and send work without one (see --help).\n");
    }
}

TEST_F(Commands, SimulatedDialerTellsItsVersionAndItsStore) {
    QProcess sim;
    sim.start(QStringLiteral(DIALER_SIM_PATH), {"--version"});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_EQ(sim.readAllStandardOutput(),
              "tarvik-dialer-sim " + QByteArray::fromStdString(std::string(ProgrammerVersion)) +
                  "\n");
    sim.start(QStringLiteral(DIALER_SIM_PATH), {"--help"});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_TRUE(sim.readAllStandardOutput().contains(
        "(default: " + QByteArray::fromStdString(SettingsStore::defaultPath()) + ")"));
}

// The sheet's HTML read back: per section (by its title, "Input 1"), the
// values under each label and each list's entries by position.
struct SheetText {
    QString heading; // the page's title
    std::map<QString, std::map<QString, QString>> values;
    std::map<QString, std::map<QString, std::map<int, QString>>> lists;
    std::map<QString, std::map<QString, QString>> listHeads; // "3 of 64"
    QStringList shown; // each value's cell but the date's, as a page shows it
};

SheetText readSheet(const QString& html) {
    SheetText sheet;
    QXmlStreamReader xml(html);
    QString section;
    QString list; // the list whose rows follow
    struct Cell {
        bool head;
        QString kind; // its class
        QString text;
    };
    std::vector<Cell> cells;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            const QString kind = xml.attributes().value("class").toString();
            if (name == QLatin1String("h1")) {
                sheet.heading = xml.readElementText();
            } else if (name == QLatin1String("tr")) {
                cells.clear();
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                cells.push_back({name == QLatin1String("th"), kind,
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements)});
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("tr") && !cells.empty()) {
            if (cells[0].kind == QLatin1String("section")) {
                section = cells[0].text.section(QRegularExpression("[,:]"), 0, 0);
                list.clear();
            } else if (cells[0].kind == QLatin1String("list")) {
                list = cells[0].text.section(": ", 0, 0);
                sheet.listHeads[section][list] = cells[0].text.section(": ", 1);
                sheet.lists[section][list];
            } else if (!list.isEmpty()) {
                // Position and number pairs, four to a row.
                for (std::size_t at = 0; at + 1 < cells.size(); at += 2) {
                    bool number = false;
                    const int position = cells[at].text.toInt(&number);
                    if (number && !cells[at].head) {
                        sheet.lists[section][list][position] = cells[at + 1].text;
                    }
                }
            } else if (cells.size() == 2 && cells[0].head && !cells[1].head) {
                // A label and its value; "SMS commands, on" and ", off" read
                // back as describe says them: "on \"...\", off \"...\"".
                const QString label = cells[0].text.section(", ", 0, 0);
                const QString name = cells[0].text.section(", ", 1);
                if (label != QLatin1String("Date")) {
                    sheet.shown << cells[1].text;
                }
                QString& value = sheet.values[section][label];
                value += (value.isEmpty() ? "" : ", ") + (name.isEmpty() ? "" : name + " ") +
                         cells[1].text;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("table")) {
            list.clear();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return sheet;
}

// Where the sheet shows a field's value: its section, its label, and for a
// value line the words it stands in ("on \"...\"").
struct Place {
    std::string_view prefix;
    const char* section; // followed by the field's number, where it has one
    const char* label;
    const char* word; // nullptr for a list; "" for a value alone
};

const Place Places[] = {
    {prefix::SmsNumbers, "Input", "SMS to", nullptr},
    {prefix::SoundNumbers, "Input", "Calls with sound message to", nullptr},
    {prefix::StatusNumbers, "Status SMS", "to", nullptr},
    {prefix::RingingNumbers, "Output", "Switched by ringing from", nullptr},
    {prefix::ActivationText, "Input", "SMS on activation", ""},
    {prefix::DeactivationText, "Input", "SMS on deactivation", ""},
    {prefix::OutputOnText, "Output", "SMS commands", "on "},
    {prefix::OutputOffText, "Output", "SMS commands", "off "},
    {prefix::DtmfOn, "Output", "DTMF codes", "on "},
    {prefix::DtmfOff, "Output", "DTMF codes", "off "},
};

// Every value the fields hold, in the place the sheet gives it.
void expectEveryValueInPlace(const SheetText& sheet, const MemoryFields& fields) {
    for (const Field& field : fieldCatalogue()) {
        const std::string text = fields.text(field.name);
        const auto place = std::ranges::find_if(Places, [&](const Place& p) {
            return fieldName(p.prefix, field.number, field.position) == field.name;
        });
        if (text.empty() || place == std::end(Places) || field.kind == FieldKind::Choice ||
            !fields.isUsable(field.name)) {
            continue;
        }
        const QString section =
            field.number == 0 ? place->section : place->section + QString(" %1").arg(field.number);
        const QString value = QString::fromStdString(text);
        if (place->word == nullptr) {
            EXPECT_EQ(sheet.lists.at(section).at(place->label).at(field.position), value)
                << field.name;
        } else {
            EXPECT_TRUE(sheet.values.at(section)
                            .at(place->label)
                            .contains(place->word + ('"' + value + '"')))
                << field.name;
        }
    }
    for (int output = 1; output <= 2; ++output) {
        const std::string seconds = fields.text(fieldName(prefix::RelayTime, output));
        EXPECT_TRUE(sheet.values.at(QString("Output %1").arg(output))
                        .at("Relay time")
                        .startsWith(QString::fromStdString(seconds)));
    }
}

QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start("pdftotext", {path, "-"});
    EXPECT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext did not end";
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    // Without the page numbers, which stand between the parts of a text that
    // a page break divides.
    return QString::fromUtf8(pdftotext.readAllStandardOutput())
        .remove(QRegularExpression("\\n\\d+\\n+\\f"));
}

QString withoutBlanks(QString text) {
    return text.remove(QRegularExpression("\\s"));
}

TEST_F(Commands, SheetHoldsEveryValueInItsPlaceAndTheLogsDigest) {
    struct Case {
        const char* name;
        std::vector<std::string> cleared; // fields emptied after every field is filled
        bool empty;
    };
    const Case cases[] = {
        {"full", {}, false},
        {"gapped",
         {"editTCV1_4", "editPZS2_1", "editTCZSSMS_2", "editPOV1_23", "memoSMSZAP2"},
         false},
        {"empty", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFields written;
        if (!c.empty) {
            fillEveryFieldToItsLimit(written);
        }
        for (const std::string& name : c.cleared) {
            written.setText(name, "");
        }
        const QString file = folder.filePath(QString(c.name) + ".kst");
        saveConfiguration(written, file.toStdString());
        MemoryFields opened;
        openConfiguration(opened, file.toStdString());
        const QString digest = QString::fromStdString(configurationDigest(windowImage(file)));

        const Finished html = runProgrammer({"sheet", file, "-o", "-", "--note", "Hotel <Tatra>"});
        ASSERT_EQ(html.exitCode, 0) << html.err.toStdString();
        EXPECT_TRUE(html.out.startsWith("<!DOCTYPE html>\n"));
        EXPECT_FALSE(html.out.contains("<script") || html.out.contains("src=") ||
                     html.out.contains("href="));
        const SheetText sheet = readSheet(html.out);
        EXPECT_EQ(sheet.heading, "Tarvik dialer configuration");
        EXPECT_TRUE(html.out.contains("<p class=\"note\">Hotel &lt;Tatra&gt;</p>"));
        EXPECT_EQ(sheet.values.at("").at("SHA-256"), digest);
        EXPECT_EQ(sheet.values.at("").at("File"), QString(c.name) + ".kst");
        expectEveryValueInPlace(sheet, opened);
        const QString ringing = sheet.listHeads.at("Output 1").at("Switched by ringing from");
        EXPECT_EQ(ringing,
                  QString("%1 of 64")
                      .arg(sheet.lists.at("Output 1").at("Switched by ringing from").size()));
        if (c.empty) {
            EXPECT_EQ(sheet.values.at("Input 1").at("SMS on activation"), "none");
            EXPECT_EQ(sheet.values.at("Output 2").at("DTMF codes"), "on none, off none");
        }

        const QString pdf = folder.filePath(QString(c.name) + ".pdf");
        const Finished written_ = runProgrammer({"sheet", file, "-o", pdf});
        ASSERT_EQ(written_.exitCode, 0) << written_.err.toStdString();
        QFile pdfFile(pdf);
        ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdfFile.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-1."));
        EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
        const QString text = withoutBlanks(pdfText(pdf));
        EXPECT_TRUE(text.contains(digest));
        for (const auto& [section, lists] : sheet.lists) {
            for (const auto& [label, entries] : lists) {
                for (const auto& [position, number] : entries) {
                    EXPECT_TRUE(text.contains(number)) << number.toStdString();
                }
            }
        }
        for (const QString& value : sheet.shown) {
            EXPECT_TRUE(text.contains(withoutBlanks(value))) << value.toStdString();
        }
    }
}

TEST_F(Commands, SheetPagesAndRefusals) {
    const QString file = DataFolder + "/small.kst";
    const QString letter = folder.filePath("letter.pdf");
    ASSERT_EQ(runProgrammer({"sheet", file, "-o", letter, "--page", "letter"}).exitCode, 0);
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {letter});
    ASSERT_TRUE(pdfinfo.waitForFinished(30000));
    EXPECT_TRUE(pdfinfo.readAllStandardOutput().contains("612 x 792 pts (letter)"));

    const QString html = folder.filePath("sheet.html");
    ASSERT_EQ(runProgrammer({"sheet", file, "--output", html}).exitCode, 0);
    QFile written(html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(readSheet(QString::fromUtf8(written.readAll())).values.contains("Input 1"));

    const Finished noOutput = runProgrammer({"sheet", file});
    EXPECT_EQ(noOutput.exitCode, 2);
    EXPECT_EQ(noOutput.err, "tarvik-programmer: 'sheet' needs -o OUT.pdf, -o OUT.html or -o - "
                            "(HTML)\nTry 'tarvik-programmer --help'.\n");
    const Finished badPage = runProgrammer({"sheet", file, "-o", "-", "--page", "a5"});
    EXPECT_EQ(badPage.exitCode, 2);
    const QString unwritable = folder.filePath("missing/sheet.pdf");
    const Finished missingFolder = runProgrammer({"sheet", file, "-o", unwritable});
    EXPECT_EQ(missingFolder.exitCode, 1);
    EXPECT_EQ(missingFolder.err,
              "Unable to write to " + unwritable + " (No such file or directory)\n");
    const Finished refused = runProgrammer({"sheet", DataFolder + "/relay300.kst", "-o", "-"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
}

// A sheet never takes the place of its own configuration file, of a file
// that may not be written, or of a link to no file.
TEST_F(Commands, SheetRefusesAnOutputItMustNotWrite) {
    const QString input = folder.filePath("conf.html");
    ASSERT_TRUE(QFile::copy(DataFolder + "/small.kst", input));
    const QByteArray configuration = contentOf(input);
    ASSERT_TRUE(QFile::link(input, folder.filePath("link-to-input.html")));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(),
                     QFile::encodeName(folder.filePath("other-name.pdf")).constData()),
              0);
    const QString readOnly = writeFile(folder.filePath("kept.html"), "kept");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::link(folder.filePath("missing.pdf"), folder.filePath("dangling.pdf")));

    const std::pair<QString, QString> cases[] = {
        {input, "it is the file the document is made from"},
        {"./" + QFileInfo(input).fileName(), "it is the file the document is made from"},
        {folder.filePath("link-to-input.html"), "it is the file the document is made from"},
        {folder.filePath("other-name.pdf"), "it is the file the document is made from"},
        {readOnly, "the file is read-only"},
        {folder.filePath("dangling.pdf"), "it is a symbolic link to no file"},
    };
    for (const auto& [output, why] : cases) {
        QProcess process;
        prepareProgrammer(process, {"sheet", input, "-o", output});
        process.setWorkingDirectory(folder.path());
        process.start();
        const Finished refused = finishProgrammer(process, 30s);
        EXPECT_EQ(refused.exitCode, 1) << output.toStdString();
        EXPECT_EQ(refused.err, "Unable to write to " + output + ": " + why + ".\n");
    }
    EXPECT_EQ(contentOf(input), configuration);
    EXPECT_EQ(contentOf(readOnly), "kept");
    EXPECT_EQ(QFileInfo(folder.filePath("dangling.pdf")).symLinkTarget(),
              folder.filePath("missing.pdf"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing.pdf")));
}

const QByteArray SmallConfiguration =
    "[TCV]\r\neditTCV1_1=+421905111222\r\neditTCV2_1=0911222333\r\n"
    "[SMSV]\r\nmemoSMSV2=Alarm\r\n"
    "[POV]\r\neditPOV1_1=1234\r\neditPOV1_2=0905000311\r\n"
    "[TCZSSMS]\r\ncomboTCZSSMS_IZ=7\r\ncomboTCZSSMS_CZ=9\r\n"
    "[CASRELE1]\r\nSpinCASRELE1=5\r\n"
    "[CASRELE2]\r\nSpinCASRELE2=0\r\n";

// Texts are shown in the code page of the user's language (of messages), or
// of --code-page: "€" is no control character, "\xE8" is "č" or "è".
TEST_F(Commands, TextsAreShownInTheCodePageOfTheUsersLanguage) {
    auto configuration = [&](const char* name, const QByteArray& text) {
        return writeFile(folder.filePath(name), "[SMSV]\r\nmemoSMSV1=" + text +
                                                    "\r\n[CASRELE1]\r\nSpinCASRELE1=5\r\n"
                                                    "[CASRELE2]\r\nSpinCASRELE2=0\r\n");
    };
    const QString was = configuration("was.kst", "Po\x9A\x61r \x80");
    const QString is = configuration("is.kst", "Po\x9A\x61r \xE8");
    struct Case {
        std::vector<std::pair<const char*, const char*>> locale;
        QStringList options;
        QString letter;
    };
    const Case cases[] = {
        {{{"LANG", "sk_SK.UTF-8"}}, {}, "č"},
        {{{"LANG", "en_US.UTF-8"}}, {}, "è"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "cs_CZ.UTF-8"}}, {}, "č"},
        {{{"LANG", "pl_PL.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, {}, "è"},
        {{{"LANG", "sk_SK.UTF-8"}}, {"--code-page", "1252"}, "è"},
        {{{"LANG", "en_US.UTF-8"}}, {"--code-page", "1250"}, "č"},
    };
    for (const Case& c : cases) {
        auto run = [&](const QStringList& arguments) {
            QProcess process;
            prepareProgrammer(process, arguments + c.options);
            QProcessEnvironment environment = process.processEnvironment();
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
                environment.remove(name);
            }
            for (const auto& [name, value] : c.locale) {
                environment.insert(name, value);
            }
            process.setProcessEnvironment(environment);
            process.start();
            return finishProgrammer(process, 30s).out;
        };
        SCOPED_TRACE((c.options.join(' ') + " " + c.letter).toStdString());
        EXPECT_TRUE(
            run({"describe", is}).contains("  SMS on activation: \"Pošar " + c.letter + "\"\n"));
        EXPECT_EQ(run({"diff", was, is}),
                  "Input 1, SMS on activation: \"Pošar €\" → \"Pošar " + c.letter + "\"\n");
        EXPECT_EQ(run({"diff", "--files", was, is}),
                  "memoSMSV1: Pošar € → Pošar " + c.letter + "\n");
        EXPECT_TRUE(run({"sheet", is, "-o", "-"}).contains("Pošar " + c.letter));
    }
    EXPECT_EQ(runProgrammer({"describe", is, "--code-page", "1251"}).err,
              "tarvik-programmer: --code-page takes 1250 or 1252\n"
              "Try 'tarvik-programmer --help'.\n");
}

TEST_F(Commands, DiffSaysWhatTheDialersWouldGetDifferently) {
    struct Case {
        const char* name;
        QByteArray other;
        int exitCode;
        QString out;
        QString stored; // with --files
    };
    const Case cases[] = {
        {"the same values in another layout",
         "[CASRELE2]\nSpinCASRELE2=0\n[casrele1]\nspincasrele1 = "
         "5\n[TCZSSMS]\ncomboTCZSSMS_CZ=9\ncomboTCZSSMS_IZ=7\n"
         "[POV]\neditPOV1_2=\"0905000311\"\neditPOV1_1=1234\n[SMSV]\nmemoSMSV2=Alarm\n"
         "[TCV]\neditTCV2_1=0911222333\neditTCV1_1=+421905111222\n",
         0, "", ""},
        {"one number changed", QByteArray(SmallConfiguration).replace("0905000311", "0905000312"),
         1, "Output 1, ringing position 2: 0905000311 → 0905000312\n",
         "editPOV1_2: 0905000311 → 0905000312\n"},
        {"a gap that hides a number",
         QByteArray(SmallConfiguration).replace("editPOV1_1=1234", "editPOV1_1="), 1,
         "Output 1, ringing position 1: 1234 → (none)\n"
         "Output 1, ringing position 2: 0905000311 → (none)\n",
         "editPOV1_1: 1234 → (none)\n"},
        {"a text changed", QByteArray(SmallConfiguration).replace("=Alarm", "="), 1,
         "Input 2, SMS on activation: \"Alarm\" → (none)\n", "memoSMSV2: Alarm → (none)\n"},
        {"an index changed",
         QByteArray(SmallConfiguration)
             .replace("IZ=7", "IZ=8")
             .replace("SpinCASRELE1=5", "SpinCASRELE1=7"),
         1, "Status SMS interval: 7 → 14 days\nOutput 1, Relay time: 5 → 7 s\n",
         "comboTCZSSMS_IZ: 7 → 8\nSpinCASRELE1: 5 → 7\n"},
    };
    const QString base = writeFile(folder.filePath("a.kst"), SmallConfiguration);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString other = writeFile(folder.filePath("b.kst"), c.other);
        const Finished run = runProgrammer({"diff", base, other});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
        const Finished stored = runProgrammer({"diff", base, other, "--files"});
        EXPECT_EQ(stored.exitCode, c.stored.isEmpty() ? 0 : 1);
        EXPECT_EQ(stored.out, c.stored);
    }

    const QString missing = folder.filePath("missing.kst");
    const Finished unreadable = runProgrammer({"diff", base, missing});
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_EQ(unreadable.err, "Unable to read " + missing + " (No such file or directory)\n");
    const Finished unbuilt = runProgrammer({"diff", base, DataFolder + "/relay300.kst"});
    EXPECT_EQ(unbuilt.exitCode, 2);
    // Named as check names it: the file the refusal comes from.
    EXPECT_EQ(unbuilt.err, DataFolder + "/relay300.kst: Output 2, relay time in seconds "
                                        "(SpinCASRELE2): Field SpinCASRELE2 holds 300, outside the "
                                        "range 0 to 255 seconds; give 0 to 255 seconds.\n");
    const Finished oneFile = runProgrammer({"diff", base});
    EXPECT_EQ(oneFile.exitCode, 2);
    EXPECT_EQ(oneFile.err, "tarvik-programmer: 'diff' needs two configuration files\n"
                           "Try 'tarvik-programmer --help'.\n");
}

TEST_F(Commands, NumbersExportedAndImportedGiveTheSameSave) {
    const QString file = writeFullConfiguration();
    const Finished exported = runProgrammer({"numbers", file});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QStringList rows = exported.out.split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(rows.first(), "list,position,number");
    EXPECT_EQ(rows.size(), 1 + 168);
    EXPECT_EQ(rows[1], "input1-sms,1,+4219100000001");
    const QString csv = writeFile(folder.filePath("numbers.csv"), exported.out.toUtf8());

    MemoryFields opened;
    openConfiguration(opened, file.toStdString());
    const QString saved = folder.filePath("saved.kst");
    saveConfiguration(opened, saved.toStdString());
    // Each list put back from the export into a configuration without numbers.
    QString current = writeFile(folder.filePath("stripped.kst"), contentOf(saved));
    MemoryFields stripped;
    openConfiguration(stripped, current.toStdString());
    for (const NamedNumberList& list : namedNumberLists()) {
        replaceNumbers(stripped, list, {});
    }
    saveConfiguration(stripped, current.toStdString());
    for (const NamedNumberList& list : namedNumberLists()) {
        const Finished imported = runProgrammer(
            {"numbers", current, "--import", csv, "--list", QString::fromStdString(list.name)});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    }
    // Emptying the first numbers emptied the texts tied to them; they come
    // back from the saved file.
    MemoryFields restored;
    openConfiguration(restored, current.toStdString());
    for (const NumberChain& chain : numberChains()) {
        for (const std::string& text : chain.tiedTexts) {
            restored.setText(text, opened.text(text));
        }
    }
    const QString again = folder.filePath("again.kst");
    saveConfiguration(restored, again.toStdString());
    EXPECT_EQ(contentOf(again), contentOf(saved));
}

// After a Save in place of the file was killed: its text torn, the previous
// one in the backup folder of the programmer's (under XDG_CACHE_HOME).
TEST_F(Commands, CommandsTellOfATornFileAndOneThatWouldSaveOverItRefuses) {
    const QString file = writeFullConfiguration();
    const QString cache = folder.filePath("cache");
    ASSERT_TRUE(qputenv("XDG_CACHE_HOME", cache.toLocal8Bit()));
    const std::string backups = cache.toStdString() + "/tarvik-programmer";
    const std::string path = file.toStdString();
    const QByteArray whole = contentOf(file);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    {
        SaveBackup backup(backups, info);
        ASSERT_EQ(backup.keep(path, whole.toStdString(), "the new text"), 0);
    }
    const QByteArray torn = whole.left(4096);
    writeFile(file, torn);
    const std::optional<LeftBackup> left = findLeftBackup(backups, path);
    ASSERT_TRUE(left.has_value());
    const QString notice = QString::fromStdString(noticeOf(*left) + ".\n");
    const QString sites =
        writeFile(folder.filePath("sites.csv"),
                  "site,list,position,number\r\nFarm,input1-sms,1,+421911222333\r\n"
                  "Barn,input1-sms,1,+421911222334\r\n");
    const QString out = folder.filePath("sites");
    ASSERT_TRUE(QDir().mkpath(out));

    for (const QStringList& command :
         {QStringList{"check", file}, QStringList{"describe", file}, QStringList{"frames", file},
          QStringList{"numbers", file}, QStringList{"diff", file, file},
          QStringList{"diff", "--files", file, file},
          QStringList{"sites", file, sites, "-o", out}}) {
        const Finished run = runProgrammer(command);
        EXPECT_TRUE(run.err.startsWith(notice))
            << command.join(' ').toStdString() << ": " << run.err.toStdString();
        if (command[0] == "sites") {
            EXPECT_EQ(run.err.count(notice), 1) << "once, however many sites the template makes";
        }
    }
    const QString csv =
        writeFile(folder.filePath("numbers.csv"), runProgrammer({"numbers", file}).out.toUtf8());
    for (const QStringList& into : {QStringList{}, QStringList{"-o", file}}) {
        const Finished refused = runProgrammer(
            QStringList{"numbers", file, "--import", csv, "--list", "input1-sms"} + into);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err.toStdString(),
                  notice.toStdString() + "Not saved: a Save of " + path +
                      " was cut short and its previous text is kept in " + left->kept +
                      "; restore it with cp " + left->kept + " " + path + ", or remove " +
                      left->kept + " to keep the file as it is.\n");
        EXPECT_EQ(contentOf(file), torn);
        EXPECT_FALSE(QFileInfo::exists(file + "~"));
    }
    qunsetenv("XDG_CACHE_HOME");
}

TEST_F(Commands, SendWritesASheetForEachDialerCompletelyProgrammed) {
    startDialer();
    const QString file = writeFullConfiguration();
    const QString log = folder.filePath("units.csv");
    const QString sheets = folder.filePath("sheets");
    ASSERT_TRUE(QDir().mkpath(sheets));
    const Finished run = runProgrammer(sendTo(file) << "--repeat"
                                                    << "--log" << log << "--sheet" << sheets,
                                       QByteArray("\nq\n"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList names = QDir(sheets).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 2) << names.join(' ').toStdString();
    const QStringList lines = QString::fromUtf8(contentOf(log)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    for (int unit = 0; unit < 2; ++unit) {
        const QDateTime time =
            QDateTime::fromString(lines[unit + 1].section(',', 0, 0), "yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(names.contains("full-" + time.toString("yyyyMMdd-HHmmss") + ".pdf") ||
                    names.contains("full-" + time.toString("yyyyMMdd-HHmmss") + "-2.pdf"))
            << names.join(' ').toStdString();
    }
    const QString digest = QString::fromStdString(configurationDigest(windowImage(file)));
    EXPECT_TRUE(withoutBlanks(pdfText(QDir(sheets).filePath(names[0]))).contains(digest));

    dialer.reset();
    startDialer({"--hang-up-after", "50"});
    const QString none = folder.filePath("none");
    ASSERT_TRUE(QDir().mkpath(none));
    const Finished stopped = runProgrammer(sendTo(file) << "--sheet" << none, {}, 15s);
    EXPECT_EQ(stopped.exitCode, 4);
    EXPECT_TRUE(QDir(none).isEmpty());

    const QString missing = folder.filePath("missing");
    const Finished refused = runProgrammer(sendTo(file) << "--sheet" << missing);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Unable to write to " + missing + ".\n");
}

TEST_F(Commands, FourDialersAtOnceEachHoldTheImageAndTheirOwnRow) {
    startDialers({{}, {}, {}, {}}, registry);
    const QString file = writeFullConfiguration();
    const QString log = folder.filePath("units.csv");
    const std::string before = clockText(systemLocalTime());
    const Finished run = runProgrammer(sendToEach(file) << "--log" << log);
    const std::string after = clockText(systemLocalTime());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const ImageTable expected = windowImage(file);
    QStringList ports;
    for (const auto& each : dialers) {
        SCOPED_TRACE(each->ownPort().toStdString());
        expectHolds(*each, expected, before, after);
        // Not a terminal: each port's lines after its name, whole lines.
        const QString named = each->ownPort() + ": ";
        EXPECT_TRUE(run.err.contains("Using port " + each->ownPort() + " (given)\n"));
        EXPECT_TRUE(run.err.contains(named + "Waiting answer...\n"));
        EXPECT_TRUE(run.err.contains(named + "Record 24 of 239, 10 %, "));
        EXPECT_TRUE(run.err.contains(named + "Record 239 of 239, 100 %, "));
        EXPECT_TRUE(
            QRegularExpression(QRegularExpression::escape(named) + "programmed in \\d+\\.\\d s\n")
                .match(run.err)
                .hasMatch());
        ports << each->ownPort();
    }
    EXPECT_TRUE(run.err.endsWith("Programmed 4 of 4 dialers: " + ports.join(", ") + ".\n"))
        << run.err.toStdString();
    for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith("Using port ") || line.startsWith("Programmed ") ||
                    std::ranges::any_of(
                        ports, [&](const QString& port) { return line.startsWith(port + ": "); }))
            << "a line of no port: " << line.toStdString();
    }
    const QString digest = QString::fromStdString(configurationDigest(expected));
    for (const QStringList& row : rowsByDialer(log)) {
        ASSERT_EQ(row.size(), 8);
        EXPECT_EQ(row.mid(1, 5), (QStringList{file, digest, "programmed", "239", row[5]}));
        EXPECT_EQ(row[7], "") << "no unit named";
    }
    EXPECT_EQ(logLines(log).size(), 5);
}

TEST_F(Commands, OneDialerOfFourDyingMidwayStopsOnlyItself) {
    startDialers({{}, {}, {"--exit-after", "100"}, {}}, registry);
    const QString file = writeFullConfiguration();
    const QString log = folder.filePath("units.csv");
    const QString sheets = folder.filePath("sheets");
    ASSERT_TRUE(QDir().mkpath(sheets));
    const Finished run = runProgrammer(sendToEach(file) << "--log" << log << "--sheet" << sheets);
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    // A sheet for each dialer programmed, none for the one that died.
    EXPECT_EQ(QDir(sheets).entryList(QDir::Files).size(), 3);
    const ImageTable expected = windowImage(file);
    const std::vector<QStringList> rows = rowsByDialer(log);
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_EQ(dialers[i]->memory().size(), 239u);
        EXPECT_EQ(rows[i].value(3), "programmed");
    }
    // Its row and its line in the tally say where it stopped.
    const QString dead = dialers[2]->ownPort();
    EXPECT_EQ(rows[2].value(3), "stopped");
    const int record = rows[2].value(4).toInt();
    EXPECT_TRUE(record == 100 || record == 101) << record;
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("\nNot programmed on %1: The dialer was not completely programmed: the "
                       "transfer stopped at record %2 of 239 (")
            .arg(dead)
            .arg(record)))
        << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(dead + ": failed at record " + QString::number(record) + " of 239: "));
    EXPECT_TRUE(run.err.contains("Programmed 3 of 4 dialers: " + dialers[0]->ownPort() + ", " +
                                 dialers[1]->ownPort() + ", " + dialers[3]->ownPort() + ".\n"));
    EXPECT_EQ(dialers[2]->memory(), memoryAfter(expected, 100));
}

// Every port listed, found through the settings store's device map: the
// built-in ttyS* ports are left alone, and a dialer that never answers is
// given up on after --answer-timeout while the others are programmed.
TEST_F(Commands, AllPortsLeavesTheBuiltInOnesAndGivesUpOnOneThatNeverAnswers) {
    startDialers({{}, {"--no-ready"}, {}}, folder.filePath("dialers.reg"));
    std::vector<std::pair<QString, QString>> ports{{"Serial0", "ttyS0"}};
    for (const auto& each : dialers) {
        ports.emplace_back(QFileInfo(each->ownPort()).fileName(), each->ownPort());
    }
    const QByteArray store = deviceMap(ports);
    QFile storeFile(registry);
    ASSERT_TRUE(storeFile.open(QIODevice::WriteOnly));
    storeFile.write(store);
    storeFile.close();

    const QString log = folder.filePath("units.csv");
    const Finished run =
        runProgrammer({"send", DataFolder + "/small.kst", "--all-ports", "--registry", registry,
                       "--answer-timeout", "1", "--log", log});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("ttyS")) << run.err.toStdString();
    for (const auto& each : dialers) {
        EXPECT_TRUE(run.err.contains("Using port " + each->ownPort() + " (listed)\n"));
    }
    const QString silent = dialers[1]->ownPort();
    EXPECT_TRUE(run.err.contains(
        silent + ": did not answer in 1 s: is it powered and in programming mode?\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("Not programmed on " + silent +
                                 ": The dialer did not answer in 1 s: is it powered and in "
                                 "programming mode?\n"))
        << run.err.toStdString();
    EXPECT_EQ(dialers[0]->memory().size(), 239u);
    EXPECT_EQ(dialers[2]->memory().size(), 239u);
    const std::vector<QStringList> rows = rowsByDialer(log);
    EXPECT_EQ(rows[0].value(3), "programmed");
    EXPECT_EQ(rows[1].mid(3, 2), (QStringList{"stopped", "0"}));
    EXPECT_EQ(rows[2].value(3), "programmed");

    // A port and a name that stands for it are one port.
    const Finished twice = runProgrammer({"send", DataFolder + "/small.kst", "--port",
                                          dialers[0]->ownPort(), "--port", dialers[0]->port()});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_EQ(twice.err, "tarvik-programmer: " + dialers[0]->ownPort() + " and " +
                             dialers[0]->port() + " are the same port; name it once\n");
}

// Ctrl+C while four dialers at 9600 baud are part-way: every transfer stops,
// every port is released at once, each unit is logged and reported as
// interrupted.
TEST_F(Commands, CtrlCStopsEveryDialerAndReleasesEveryPort) {
    startDialers({{"--pace"}, {"--pace"}, {"--pace"}, {"--pace"}}, registry);
    const QString log = folder.filePath("units.csv");
    const Finished run = interruptOnceSaid(sendToEach(writeFullConfiguration()) << "--log" << log,
                                           "Record 48 of 239");
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Programmed 0 of 4 dialers.\n")) << run.err.toStdString();
    const std::vector<QStringList> rows = rowsByDialer(log);
    for (std::size_t i = 0; i < dialers.size(); ++i) {
        const QString port = dialers[i]->ownPort();
        SCOPED_TRACE(port.toStdString());
        EXPECT_EQ(rows[i].value(3), "interrupted");
        const int record = rows[i].value(4).toInt();
        EXPECT_GT(record, 0);
        EXPECT_LT(record, 239);
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("%1: interrupted at record %2 of 239\n").arg(port).arg(record)));
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Not programmed on %1: The dialer was not completely programmed: the "
                           "transfer stopped at record %2 of 239 (interrupted).")
                .arg(port)
                .arg(record)));
        TVaComm released;
        released.setDeviceName(port.toStdString());
        EXPECT_NO_THROW(released.OpenPort());
    }
}

// With --repeat each round goes to the same ports: Enter programs a dialer on
// each again, r only those that failed, each counted once as its last try
// went.
TEST_F(Commands, RepeatOnSeveralPortsRunsEachRoundOnTheSamePorts) {
    startDialers({{}, {"--no-ready"}, {}}, registry);
    const QString log = folder.filePath("units.csv");
    const Finished run = runProgrammer(sendToEach(DataFolder + "/small.kst") << "--repeat"
                                                                             << "--answer-timeout"
                                                                             << "1"
                                                                             << "--log" << log,
                                       QByteArray("\nr\nq\n"));
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_EQ(run.err.count("Connect the next dialers and press Enter, r to try the ones that "
                            "failed again, or q to stop.\n"),
              3);
    EXPECT_TRUE(run.err.contains("Dialers programmed: 2, not programmed: 1.\n"));
    // After the retry as before it: the silent dialer's second try replaced.
    EXPECT_EQ(run.err.count("Dialers programmed: 4, not programmed: 2.\n"), 2);
    EXPECT_TRUE(run.err.endsWith("Batch ended: 4 programmed, 2 not programmed.\n"))
        << run.err.toStdString();
    const QStringList rows = logLines(log).mid(1);
    const int expected[] = {2, 3, 2};
    for (std::size_t i = 0; i < dialers.size(); ++i) {
        const QString port = dialers[i]->ownPort();
        EXPECT_EQ(run.err.count("Using port " + port + " (given)\n"), expected[i]);
        EXPECT_EQ(
            rows.filter(QRegularExpression("," + QRegularExpression::escape(port) + ",$")).size(),
            expected[i]);
    }
}

} // namespace

namespace {

// A bench round as a technician runs it: each unit's label scanned before it
// is programmed, one port skipped while the other goes on. The labels go
// into the log, the sheets and the sheets' names.
TEST_F(Commands, BenchAsksEachUnitsLabelAndSkipsAPortOnS) {
    startDialers({{}, {"--no-ready"}}, registry);
    const QString file = writeFullConfiguration();
    const QString log = folder.filePath("units.csv");
    const QString sheets = folder.filePath("sheets");
    ASSERT_TRUE(QDir().mkpath(sheets));
    const QString first = dialers[0]->ownPort();
    const QString silent = dialers[1]->ownPort();
    ProgrammerSession batch(sendToEach(file) << "--repeat"
                                             << "--ask-unit"
                                             << "--answer-timeout"
                                             << "0"
                                             << "--log" << log << "--sheet" << sheets);
    ASSERT_TRUE(batch.said("To skip a port for a round, type s and its number, then Enter: 1 " +
                           first + ", 2 " + silent + ".\n"));
    ASSERT_TRUE(batch.said("The dialer on " + first + ": its label or serial (Enter for none)? "));
    batch.type("A-0001\n");
    ASSERT_TRUE(batch.said("The dialer on " + silent + ": its label or serial (Enter for none)? "));
    batch.type("SN 7/2, \"west\"\n");
    ASSERT_TRUE(batch.said(first + ": programmed in "));
    ASSERT_TRUE(batch.said(silent + ": Waiting answer..."));
    batch.type("s 3\n");
    ASSERT_TRUE(batch.said("There is no port 3; the ports are 1 to 2.\n"));
    batch.type("s 2\n");
    ASSERT_TRUE(batch.said("Skipping " + silent + " in this round.\n"));
    ASSERT_TRUE(batch.said(silent + ": skipped\n"));
    ASSERT_TRUE(batch.said("Dialers programmed: 1, skipped: 1.\n"));
    // Skipped before the next round: that port is left alone in it.
    batch.type("s2\n");
    ASSERT_TRUE(batch.said("Skipping " + silent + " in the next round.\n"));
    batch.type("\n");
    ASSERT_TRUE(batch.said("The dialer on " + first + ": its label or serial", 2));
    batch.type("A-0003\n");
    ASSERT_TRUE(batch.said(first + ": programmed in ", 2));
    ASSERT_TRUE(batch.said("Dialers programmed: 2, skipped: 2.\n"));
    batch.type("q\n");
    const Finished run = batch.end();
    EXPECT_EQ(run.exitCode, 0) << "a port skipped is no failure\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("Batch ended: 2 programmed, 0 not programmed, 2 skipped.\n"))
        << run.err.toStdString();
    EXPECT_EQ(run.err.count("Using port " + silent), 1) << "not opened in the second round";
    EXPECT_EQ(run.err.count("The dialer on " + silent + ": its label"), 1);

    ASSERT_EQ(logLines(log).size(), 5);
    QStringList units; // result, port and unit
    for (const QString& line : logLines(log).mid(1)) {
        units << line.section(',', 3, 3) + " " + line.section(',', 6);
    }
    // In the order they ended; a port skipped ahead is logged as its round begins.
    EXPECT_EQ(units, (QStringList{"programmed " + first + ",A-0001",
                                  "skipped " + silent + ",\"SN 7/2, \"\"west\"\"\"",
                                  "skipped " + silent + ",", "programmed " + first + ",A-0003"}))
        << logLines(log).join('\n').toStdString();

    const QStringList names = QDir(sheets).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 2) << names.join(' ').toStdString();
    EXPECT_TRUE(names[0].startsWith("full-A-0001-")) << names[0].toStdString();
    EXPECT_TRUE(names[1].startsWith("full-A-0003-")) << names[1].toStdString();
    const QString text = pdfText(QDir(sheets).filePath(names[0]));
    EXPECT_TRUE(text.contains("A-0001")) << text.toStdString();
    EXPECT_TRUE(QRegularExpression("Clock: set to \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d when sent")
                    .match(text)
                    .hasMatch())
        << "the clock that dialer was sent, not an example";
    EXPECT_TRUE(withoutBlanks(text).contains(withoutBlanks(first))) << text.toStdString();
}

TEST_F(Commands, OneUnitsLabelGoesIntoTheLogAndItsSheet) {
    startDialer();
    const QString file = writeFullConfiguration();
    const QString log = folder.filePath("units.csv");
    const QString sheets = folder.filePath("sheets");
    ASSERT_TRUE(QDir().mkpath(sheets));
    const Finished run = runProgrammer(sendTo(file) << "--unit"
                                                    << "../SN 7/1"
                                                    << "--log" << log << "--sheet" << sheets);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(logLines(log).value(1).endsWith("," + dialer->ownPort() + ",../SN 7/1"));
    const QStringList names = QDir(sheets).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names[0].startsWith("full-_._SN_7_1-"))
        << "no folder named through the label: " << names[0].toStdString();
    EXPECT_TRUE(pdfText(QDir(sheets).filePath(names[0])).contains("../SN 7/1"));

    // Asked for: as typed, or none when the input ends first.
    for (const auto& [input, unit] :
         {std::pair{QByteArray("  B-7 \n"), QString("B-7")}, std::pair{QByteArray(), QString()}}) {
        const Finished asked = runProgrammer(sendTo(file) << "--ask-unit"
                                                          << "--log" << log,
                                             input);
        EXPECT_EQ(asked.exitCode, 0) << asked.err.toStdString();
        EXPECT_TRUE(asked.err.startsWith("The dialer: its label or serial (Enter for none)? "));
        EXPECT_TRUE(logLines(log).last().endsWith("," + dialer->ownPort() + "," + unit));
    }
}

// Without --port, send never takes a built-in ttyS port by itself.
TEST_F(Commands, OnlyBuiltInPortsListedAreNeverPickedAndAreListed) {
    for (const std::string& name : systemPortNames()) {
        if (!QString::fromStdString(name).section('/', -1).startsWith("ttyS")) {
            GTEST_SKIP() << "this machine lists " << name;
        }
    }
    const QString builtIn = folder.filePath("ttyS9");
    writeFile(registry, deviceMap({{"Serial9", builtIn}}));
    const Finished run = runProgrammer({"send", DataFolder + "/small.kst", "--registry", registry});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.startsWith("No USB serial adapter is plugged in; plug in the dialer's "
                                   "cable, or name the port with --port.\nThe ports there are:\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("\n" + builtIn + "\n")) << run.err.toStdString();
}

} // namespace

namespace {

// What a poppler tool says of `pdf`.
QString popplerSays(const QString& tool, const QStringList& arguments) {
    QProcess run;
    run.start(tool, arguments);
    EXPECT_TRUE(run.waitForFinished(30000)) << tool.toStdString() << " did not end";
    return QString::fromUtf8(run.readAllStandardOutput());
}

int pageCount(const QString& pdf) {
    const QRegularExpressionMatch pages =
        QRegularExpression("Pages:\\s+(\\d+)").match(popplerSays("pdfinfo", {pdf}));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// The customer's sheet of every field filled to its limit, an SMS text of
// 127 characters without a space among them, fits two pages of either
// paper; every page is footed with the file, the SHA-256's first digits and
// its number, and no word runs past the right margin. A short configuration
// stays on one page.
TEST_F(Commands, SheetOfAFullConfigurationTakesTwoFootedPages) {
    MemoryFields fields;
    fillEveryFieldToItsLimit(fields);
    fields.setText("memoSMSV1", std::string(SmsTextLimit, 'W'));
    const QString file = folder.filePath("full.kst");
    saveConfiguration(fields, file.toStdString());
    const QString digest = QString::fromStdString(configurationDigest(windowImage(file)));

    const struct {
        const char* page;
        double width; // points
    } papers[] = {{"a4", 595.3}, {"letter", 612}};
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.page);
        const QString pdf = folder.filePath(QString("full-%1.pdf").arg(paper.page));
        ASSERT_EQ(runProgrammer({"sheet", file, "-o", pdf, "--page", paper.page}).exitCode, 0);
        const int pages = pageCount(pdf);
        EXPECT_GE(pages, 1);
        EXPECT_LE(pages, 2);
        for (int page = 1; page <= pages; ++page) {
            const QString text =
                popplerSays("pdftotext", {"-f", QString::number(page), "-l", QString::number(page),
                                          "-layout", pdf, "-"});
            EXPECT_TRUE(
                text.contains(QString::fromUtf8("full.kst \u00b7 SHA-256 ") + digest.left(16)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString("page %1 of %2").arg(page).arg(pages)));
        }
        const QString words = popplerSays("pdftotext", {"-bbox", pdf, "-"});
        double right = 0;
        QRegularExpressionMatchIterator boxes =
            QRegularExpression("xMax=\"([0-9.]+)\"").globalMatch(words);
        while (boxes.hasNext()) {
            right = std::max(right, boxes.next().captured(1).toDouble());
        }
        EXPECT_GT(right, paper.width / 2);
        EXPECT_LT(right, paper.width - 40) << "a word runs into the right margin";
        const QString last = popplerSays(
            "pdftotext", {"-f", QString::number(pages), "-l", QString::number(pages), pdf, "-"});
        EXPECT_TRUE(last.contains("Technician's signature") &&
                    last.contains("Customer's signature"))
            << "the signatures close the last page";
    }

    const QString small = folder.filePath("small.pdf");
    ASSERT_EQ(runProgrammer({"sheet", DataFolder + "/small.kst", "-o", small}).exitCode, 0);
    EXPECT_EQ(pageCount(small), 1);
    EXPECT_TRUE(popplerSays("pdftotext", {small, "-"}).contains("page 1 of 1"));
}

} // namespace

namespace {

// In a retry of the dialers that failed, a port left out of it is skipped
// in the round after.
TEST_F(Commands, ASkipOfAPortTheRetryLeavesOutIsForTheNextRound) {
    startDialers({{}, {"--no-ready"}}, registry);
    const QString first = dialers[0]->ownPort();
    const QString silent = dialers[1]->ownPort();
    ProgrammerSession batch(sendToEach(DataFolder + "/small.kst") << "--repeat"
                                                                  << "--answer-timeout"
                                                                  << "3");
    ASSERT_TRUE(batch.said("r to try the ones that failed again"));
    batch.type("r\n"); // the silent one alone
    ASSERT_TRUE(batch.said("Using port " + silent + " (given)\n", 2));
    batch.type("s 1\n");
    ASSERT_TRUE(batch.said("Skipping " + first + " in the next round.\n"));
    ASSERT_TRUE(batch.said("r to try the ones that failed again", 2));
    batch.type("\n");
    ASSERT_TRUE(batch.said(first + ": skipped\n"));
    ASSERT_TRUE(batch.said("r to try the ones that failed again", 3));
    batch.type("q\n");
    const Finished run = batch.end();
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_EQ(run.err.count("Using port " + first + " (given)"), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("Batch ended: 1 programmed, 2 not programmed, 1 skipped.\n"))
        << run.err.toStdString();
}

} // namespace
