/*
 * Runs the simulated dialer as a separate process and checks its entry in the settings store's
 * device map. One test follows the entry through a kill, the start of a second dialer and an
 * orderly stop; the other starts the dialer with a store it cannot create and reads what it
 * prints.
 */
#include "dialersim.h"

#include "store/devicemap.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens the store anew at each call, so it sees what the dialer processes have written meanwhile.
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
    // Reads the raw entries, which listedPorts filters: after the kill the port is no longer
    // listed, yet its entry is still there.
    const auto entries = [&] {
        return SettingsStore(registry.toStdString()).openKeyReadOnly(DeviceMapKey)->stringValues();
    };
    EXPECT_EQ(entries().size(), 1u) << "left behind by the killed dialer";

    DialerSimProcess next(registry);
    EXPECT_EQ(portsOf(registry), std::vector<std::string>{next.port().toStdString()});
    // Still one: the new dialer added its own entry and removed the stale one.
    EXPECT_EQ(entries().size(), 1u);
    next.stop();
    EXPECT_TRUE(entries().empty());
}

TEST(DialerSim, RunsUnlistedWhereTheStoreCannotBeWritten) {
    QTemporaryDir folder;
    const QString registry = folder.filePath("none/registry.reg");
    QProcess dialer;
    dialer.setProcessChannelMode(QProcess::MergedChannels);
    dialer.start(QStringLiteral(DIALER_SIM_PATH), {"--registry", registry});
    ASSERT_TRUE(dialer.waitForStarted(5000));
    QByteArray said;
    // Ends at "dialer on", or when nothing comes for five seconds or the process ends. Nothing is
    // read afterwards, so the texts checked below must have arrived by then.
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
    EXPECT_EQ(dialer.state(), QProcess::Running);
    dialer.terminate();
    ASSERT_TRUE(dialer.waitForFinished(5000));
    EXPECT_EQ(dialer.exitCode(), 0);
}

} // namespace
