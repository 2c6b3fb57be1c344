// The programmer's commands run as the real program, with no display, against
// the simulated dialer on a pseudo-terminal. What the window would build from
// the same file is the measure of what the dialer must hold.

#include "devicenames.h"
#include "dialersim.h"
#include "fullconfiguration.h"

#include "cli/configuration.h"
#include "cli/unitlog.h"
#include "core/describe.h"
#include "core/fields.h"
#include "core/memoryfields.h"
#include "store/configfile.h"
#include "store/portmemory.h"
#include "store/settingsstore.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString DataFolder = QStringLiteral(CLI_TEST_DATA);

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// The programmer without a display: neither an X display nor a platform
// plugin is named in its environment.
void prepare(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(PROGRAMMER_PATH));
    process.setArguments(arguments);
}

Finished finish(QProcess& process, std::chrono::milliseconds limit) {
    if (!process.waitForFinished(static_cast<int>(limit.count()))) {
        ADD_FAILURE() << "the programmer still ran after " << limit.count() << " ms";
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

Finished runProgrammer(const QStringList& arguments, const QByteArray& input = {},
                       std::chrono::milliseconds limit = 30s) {
    QProcess process;
    prepare(process, arguments);
    process.start();
    process.write(input);
    process.closeWriteChannel();
    return finish(process, limit);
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

class Commands : public ::testing::Test {
protected:
    void startDialer(const QStringList& options = {}) {
        dialer = std::make_unique<DialerSimProcess>(registry, options);
    }

    QString writeFullConfiguration() {
        MemoryFields fields;
        fillEveryField(fields);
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
        return window.imageTable();
    }

    // The dialer's memory against the window's image, the clock record apart:
    // it must hold the time of the run.
    void expectProgrammedWith(const ImageTable& expected, const std::string& before,
                              const std::string& after) {
        Memory memory = dialer->memory();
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
    // presses Ctrl+C.
    Finished interruptOnceSaid(const QStringList& arguments, const QString& cue) {
        QProcess process;
        prepare(process, arguments);
        process.setReadChannel(QProcess::StandardError);
        process.start();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                process.waitForReadyRead(10);
                return QString::fromLocal8Bit(process.peek(1 << 16)).contains(cue);
            },
            15000))
            << "the programmer did not say " << cue.toStdString();
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        return finish(process, 5s);
    }

    QStringList sendTo(const QString& file) const {
        return {"send", file, "--port", dialer->ownPort(), "--registry", registry};
    }

    QTemporaryDir folder;
    QString registry = folder.filePath("registry.reg");
    std::unique_ptr<DialerSimProcess> dialer;
};

TEST_F(Commands, SendProgramsTheDialerAsTheWindowWould) {
    startDialer();
    const QString file = writeFullConfiguration();
    const std::string before = clockText(systemLocalTime());
    const Finished run = runProgrammer(sendTo(file));
    const std::string after = clockText(systemLocalTime());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectProgrammedWith(windowImage(file), before, after);
    // Not a terminal: the wait, then a plain line at each tenth of the records.
    const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << run.err.toStdString();
    EXPECT_EQ(lines[0], "Waiting answer...");
    EXPECT_TRUE(lines[1].startsWith("Record 24 of 239, 10 %, ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[10].startsWith("Record 239 of 239, 100 %, ")) << lines[10].toStdString();
    EXPECT_TRUE(lines[11].startsWith("Dialer programmed in ")) << lines[11].toStdString();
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
    EXPECT_EQ(dialer->memory().size(), 239u);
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
        "The dialer was not completely programmed: the transfer stopped at record 0 of 239 "
        "(the dialer did not answer). Send the configuration again.\n"))
        << timedOut.err.toStdString();

    const Finished interrupted = interruptOnceSaid(sendTo(file), "Waiting answer...");
    EXPECT_EQ(interrupted.exitCode, 4);
    EXPECT_TRUE(interrupted.err.endsWith(
        "The dialer was not completely programmed: the transfer stopped at record 0 of 239 "
        "(interrupted). Send the configuration again.\n"))
        << interrupted.err.toStdString();
}

TEST_F(Commands, CtrlCWhileRecordsGoOutStopsAndIsLogged) {
    startDialer({"--pace"});
    const QString log = folder.filePath("units.csv");
    const Finished run =
        interruptOnceSaid(sendTo(writeFullConfiguration()) << "--log" << log, "Record 48 of 239");
    EXPECT_EQ(run.exitCode, 4);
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
    EXPECT_TRUE(QRegularExpression(",interrupted," + QString::number(record) + ",\\d+\\.\\d$")
                    .match(line)
                    .hasMatch())
        << line.toStdString();
}

TEST_F(Commands, PortThatCannotBeOpenedEndsWithThree) {
    const QString missing = QString::fromStdString(ownDeviceName("/dev/tarvik-missing"));
    const Finished run = runProgrammer(
        {"send", DataFolder + "/small.kst", "--port", missing, "--registry", registry});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "Specified device not found (" + missing + ").\n");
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
                                  ",programmed,239,\\d+\\.\\d$");
    for (const QString& line : lines.mid(1)) {
        EXPECT_TRUE(unit.match(line).hasMatch()) << line.toStdString();
    }
}

TEST_F(Commands, CheckRefusesWhatSendWouldRefuse) {
    const Finished good = runProgrammer({"check", DataFolder + "/small.kst"});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.isEmpty() && good.err.isEmpty());

    const Finished refused = runProgrammer({"check", DataFolder + "/relay300.kst"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Field SpinCASRELE2 holds 300, outside the range 0 to 255 seconds.\n");

    const QString missing = folder.filePath("missing.kst");
    const Finished unreadable = runProgrammer({"check", missing});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.err, "Unable to read " + missing + ".\n");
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
             "  SMS to: 1 +421905111222\n"
             "  SMS on activation: \"Door open on input 1, please check the house.\"\n"
             "  SMS on deactivation: \"Door closed again.\"\n",
             "Input 2, normally closed\n"
             "  SMS to: 1 0911222333\n"
             "  SMS on activation: \"Smoke!\"\n"
             "  SMS on deactivation: none\n",
             "Status SMS: every 3 days at 17:00\n",
             "  Relay time: 5 s\n",
         }) {
        EXPECT_TRUE(run.out.contains(line)) << line;
    }
    // The window's image says the same, up to the clock it was built at.
    const QString window = QString::fromStdString(describeImage(windowImage(file)));
    const qsizetype clock = window.lastIndexOf("Clock set to ");
    ASSERT_GT(clock, 0);
    EXPECT_EQ(run.out.left(clock), window.left(clock));
    EXPECT_TRUE(QRegularExpression("^Clock set to \\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d\\n$")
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
    EXPECT_TRUE(unknown.err.startsWith("Unknown command 'sned'.\nUsage:\n"))
        << unknown.err.toStdString();

    const Finished help = runProgrammer({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage:\n"));
    for (const char* command : {"send", "check", "describe", "frames", "ports"}) {
        EXPECT_TRUE(help.out.contains(QString("tarvik-programmer ") + command)) << command;
    }

    const Finished version = runProgrammer({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tarvik-programmer " TARVIK_VERSION "\n");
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

} // namespace
