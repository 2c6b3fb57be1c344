// The simulated dialer as its own program: what it says when it cannot list
// its port.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A store whose folder is missing (the package's folder removed) is named
// with its cause and what to do.
TEST(DialerSimProgram, StoreInAMissingFolderSaysWhyAndWhatToDo) {
    const QTemporaryDir parent;
    const QString folder = parent.filePath("kestrin");
    QProcess dialer;
    dialer.setReadChannel(QProcess::StandardError);
    dialer.start(QStringLiteral(DIALER_SIM_PATH),
                 {"--registry", QDir(folder).filePath("registry.reg")});
    QString said;
    while (!said.contains('\n') && dialer.waitForReadyRead(5000)) {
        said += QString::fromLocal8Bit(dialer.readAllStandardError());
    }
    dialer.kill();
    dialer.waitForFinished();
    said += QString::fromLocal8Bit(dialer.readAllStandardError());
    EXPECT_TRUE(said.contains(": the folder " + folder +
                              " is missing: reinstall the package, or run with --registry PATH"))
        << said.toStdString();
}
