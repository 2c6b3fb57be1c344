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
#include "store/inifile.h"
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
    const QString small = DataFolder + "/small.kst";
    const Finished good = runProgrammer({"check", small});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(good.out, small + ": fine, 239 records\n");
    EXPECT_TRUE(good.err.isEmpty());
    for (const char* quiet : {"-q", "--quiet"}) {
        const Finished quietly = runProgrammer({"check", quiet, small});
        EXPECT_EQ(quietly.exitCode, 0) << quietly.err.toStdString();
        EXPECT_TRUE(quietly.out.isEmpty() && quietly.err.isEmpty()) << quiet;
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
    EXPECT_EQ(unreadable.err, "Unable to read " + missing + ".\n");
}

// Every value the dialer would refuse, one line each in the order the build
// meets them, the first in the words the window's Send stops with; every
// command that builds the image says them all before it stops.
TEST_F(Commands, EveryRefusedValueIsSaidAtOnceInTheWindowsWords) {
    const QString full = writeFullConfiguration();
    IniFile file(full.toStdString());
    file.document().writeText("TCZSSMS", "editTCZSSMS_8", "+42191234567890");
    file.document().writeIndex("TCZSSMS", "comboTCZSSMS_IZ", 15);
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
