/*
 * Checks that an error reaches the user in two parts, a message and a hint. The window tests click
 * real buttons and read `errors`, where the texts and hints of one error share an index; the box
 * test removes the hook, so that showError() opens a real QMessageBox. The window's failures are
 * genuine ones: a directory in place of a file, a missing folder and a port that is already open.
 */
#include "windowfixture.h"

#include "link/serialport/vacomm.h"
#include "mainwindowprobe.h"
#include "pty.h"

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <unistd.h>

namespace {

// A window whose Save and Open dialogs accept one path without showing.
class FailureHintWindowTest : public WindowTest {
protected:
    void choose(const QString& path) {
        TfHlavnyProbe(*window).configurationDialogs().setRunner(
            [path](QFileDialog&) { return std::optional<QString>(path); });
    }

    QTemporaryDir files;
};

// What the real message box showed for an error: its text and informative
// text, read while it runs and then closed.
struct ShownBox {
    QString text;
    QString informative;
};

ShownBox showInMessageBox(const std::exception& error) {
    // With an empty hook showError() opens the real box instead of handing the error to a
    // recorder.
    setErrorBoxHook({});
    ShownBox shown;
    QTimer poll;
    // showError() blocks in the box's event loop, so a repeating timer looks for the box, copies
    // its texts and accepts it, which lets the call return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = {box->text(), box->informativeText()};
            box->accept();
        }
    });
    poll.start(10);
    // A bound of five seconds for a modal widget that the poll does not recognise as a message
    // box.
    QTimer::singleShot(5000, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    showError(nullptr, error);
    return shown;
}

} // namespace

TEST_F(FailureHintWindowTest, FileThatCannotBeOpenedOrSavedSaysTheSystemsReason) {
    const QString folder = files.filePath("folder.kst");
    // A directory with a file's name fails for reading and writing alike, whatever rights the user
    // running the test has.
    ASSERT_TRUE(QDir().mkpath(folder));
    choose(folder);
    QTest::mouseClick(TfHlavnyProbe(*window).openButton(), Qt::LeftButton);
    QTest::mouseClick(TfHlavnyProbe(*window).saveButton(), Qt::LeftButton);
    const QString missing = files.filePath("missing/new.kst");
    choose(missing);
    QTest::mouseClick(TfHlavnyProbe(*window).saveButton(), Qt::LeftButton);
    EXPECT_EQ(errors.texts,
              QStringList({"Unable to read " + folder + ".", "Unable to write to " + folder + ".",
                           "Unable to write to " + missing + "."}));
    EXPECT_EQ(errors.hints,
              QStringList({"Is a directory.", "Is a directory.", "No such file or directory."}));
}

TEST_F(FailureHintWindowTest, PortHeldByAnotherProgramNamesTheHolder) {
    TestPty pty;
    // The holder lives in the test's own process, which is why the hint must name ui_tests and the
    // number from getpid().
    TVaComm holder;
    holder.setDeviceName(pty.path());
    holder.OpenPort();
    const QString port = QString::fromStdString(pty.path());
    // The pseudo-terminal is appended to the list and then selected as its last entry: with three
    // ports before it, index 3.
    TfHlavnyProbe(*window).portList()->addItem(port);
    TfHlavnyProbe(*window).portList()->setCurrentIndex(TfHlavnyProbe(*window).portList()->count() -
                                                       1);
    QTest::mouseClick(TfHlavnyProbe(*window).sendButton(), Qt::LeftButton);
    // Stops here if nothing was reported, as the lines below index the lists.
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(errors.texts[0],
              "Can't open specified device " + port + " (Error 16, Device or resource busy)");
    EXPECT_TRUE(
        errors.hints[0].startsWith(QStringLiteral("Another program holds the port: ui_tests "
                                                  "(process %1).")
                                       .arg(::getpid())))
        << errors.hints[0].toStdString();
}

TEST(FailureHintBox, TheHintIsTheBoxsInformativeTextUnderTheMessage) {
    // EIO is 5 on Linux, the number expected in the text.
    const ShownBox unplugged =
        showInMessageBox(AppError(Failure{Failure::Kind::PortWrite, "ttyUSB0", EIO}));
    EXPECT_EQ(unplugged.text, "Write error (5), Input/output error.");
    EXPECT_EQ(unplugged.informative, "The cable was unplugged or the adapter was reset.\n"
                                     "Run 'tarvik-programmer doctor' for a full check.");
    // An error made from words alone carries no failure to explain, so the hint stays empty.
    const ShownBox plain = showInMessageBox(AppError("Integer overflow"));
    EXPECT_EQ(plain.text, "Integer overflow.");
    EXPECT_EQ(plain.informative, "");
    // The hint reads the failure, not its words.
    const ShownBox worded = showInMessageBox(AppError("Write error (5), Input/output error"));
    EXPECT_EQ(worded.informative, "");
}
