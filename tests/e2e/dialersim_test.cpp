/*
 * Runs the simulated dialer as a separate program and checks how it lists its pseudo-terminal in
 * the settings store, what it says when it cannot, and when its replies go out. The listing tests
 * look at the store twice over: through the port list that a user of the store gets, and through
 * the raw entries beneath it. The timing test plays the programmer on the port itself, then ends
 * the dialer and judges the times it wrote to a file. Each test works in a temporary folder of its
 * own, so runs do not see each other's entries.
 */
#include "dialersim.h"

#include "store/devicemap.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Opens the store afresh at each call, so the answer shows what the dialers have written up to
// then.
std::vector<std::string> portsOf(const QString& registry) {
    SettingsStore store(registry.toStdString());
    return listedPorts(store);
}

TEST(DialerSim, AKilledDialerIsNoLongerListedAndTheNextOneDropsItsEntry) {
    QTemporaryDir folder;
    const QString registry = folder.filePath("registry.reg");
    DialerSimProcess killed(registry);
    EXPECT_EQ(portsOf(registry), std::vector<std::string>{killed.port().toStdString()});
    killed.kill();
    EXPECT_TRUE(portsOf(registry).empty());
    // Reads the raw values, where an entry whose dialer has gone still shows though the port list
    // leaves it out.
    const auto entries = [&] {
        return SettingsStore(registry.toStdString()).openKeyReadOnly(DeviceMapKey)->stringValues();
    };
    EXPECT_EQ(entries().size(), 1u) << "left behind by the killed dialer";

    DialerSimProcess next(registry);
    EXPECT_EQ(portsOf(registry), std::vector<std::string>{next.port().toStdString()});
    // Still one entry: the new dialer's came and the dead one's went.
    EXPECT_EQ(entries().size(), 1u);
    next.stop();
    EXPECT_TRUE(entries().empty());
}

TEST(DialerSim, RunsUnlistedWhereTheStoreCannotBeWritten) {
    QTemporaryDir folder;
    // The folder "none" is never made, so the store cannot be created there.
    const QString registry = folder.filePath("none/registry.reg");
    QProcess dialer;
    // Warnings and normal output are then read as one stream, whichever channel they were printed
    // to.
    dialer.setProcessChannelMode(QProcess::MergedChannels);
    dialer.start(QStringLiteral(DIALER_SIM_PATH), {"--registry", registry});
    ASSERT_TRUE(dialer.waitForStarted(5000));
    QByteArray said;
    // The text may come in pieces; reading goes on until the line that names the port, or until 5
    // seconds pass without output.
    while (!said.contains("dialer on") && dialer.waitForReadyRead(5000)) {
        said += dialer.readAll();
    }
    // Its folder is missing: the cause and the cure come with it.
    EXPECT_TRUE(said.contains("cannot open or create HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\"
                              "SERIALCOMM in " +
                              registry.toLocal8Bit() + ": the folder " +
                              folder.filePath("none").toLocal8Bit() +
                              " is missing: reinstall the package, or run with --registry PATH; "
                              "the port /dev/pts/"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("will not be listed\n")) << said.toStdString();
    EXPECT_TRUE(said.contains("(not listed)")) << said.toStdString();
    // Being unlisted does not end the dialer; it still serves its port and later ends with code 0
    // when asked to.
    EXPECT_EQ(dialer.state(), QProcess::Running);
    dialer.terminate();
    ASSERT_TRUE(dialer.waitForFinished(5000));
    EXPECT_EQ(dialer.exitCode(), 0);
}

// Played as a USB adapter with its latency timer, the dialer's replies reach
// the line only on the timer's tick: no reply goes out before the first tick
// after its last byte was due, paced at 9600 baud or all at once.
TEST(DialerSim, AnAdaptersLatencyTimerHoldsEachReplyUntilItsTick) {
    constexpr auto Tick = std::chrono::milliseconds(16);
    for (const QStringList& pacing : {QStringList{"--pace"}, QStringList{}}) {
        SCOPED_TRACE(pacing.join(' ').toStdString());
        QTemporaryDir folder;
        const QString timings = folder.filePath("timings.txt");
        DialerSimProcess dialer(folder.filePath("registry.reg"),
                                pacing +
                                    QStringList{"--adapter-latency", "16", "--timings", timings});
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        const int port = ::open(dialer.ownPort().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(port, 0);
        constexpr int Replies = 8;
        for (int i = 0; i < Replies; ++i) {
            const char wakeUp = '\xAA';
            ASSERT_EQ(::write(port, &wakeUp, 1), 1);
            std::string ready;
            while (ready.size() < 16) {
                pollfd wait{port, POLLIN, 0};
                ASSERT_EQ(::poll(&wait, 1, 5000), 1) << "after " << ready.size() << " bytes";
                char bytes[16];
                // Asks for no more than is missing from the 16 bytes: with 10 in hand it reads at
                // most 6, so the buffer holds it and nothing beyond this reply is taken.
                const ssize_t n = ::read(port, bytes, sizeof bytes - ready.size());
                ASSERT_GT(n, 0);
                ready.append(bytes, static_cast<std::size_t>(n));
            }
            EXPECT_EQ(ready.substr(14), "\x06\x06");
        }
        ::close(port);
        // The dialer has to be done before its timings file is read.
        dialer.stop();

        QFile file(timings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        int replies = 0;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> times = line.split(' ');
            // Only lines of three fields record a reply; this also skips the empty piece after the
            // last newline.
            if (times.size() != 3) {
                continue;
            }
            ++replies;
            const long long due = times[1].toLongLong();
            const long long sent = times[2].toLongLong();
            const long long tick = std::chrono::nanoseconds(Tick).count();
            // Rounds the due time up to a whole tick, in nanoseconds: 20,000,000 becomes
            // 35,999,999 / 16,000,000 = 2 ticks, so 32,000,000. A time already on a tick, such as
            // 16,000,000, stays as it is.
            const long long firstTick = (due + tick - 1) / tick * tick;
            EXPECT_GE(sent, firstTick) << "due " << due;
        }
        EXPECT_EQ(replies, Replies);
    }
}

} // namespace
