/*
 * Plays the dialer at the far end of a pseudo-terminal while the send dialog runs on the real
 * serial port class. The fixture chains the image table and the port into a driver and the driver
 * into the dialog, and a timer reads and accepts message boxes so that none blocks a test. For
 * records to flow, a test opens the port, then the dialog, reads the wake-up byte 0xAA and sends
 * the 16 ready bytes. The last test puts a port that throws in place of the real one.
 */
#include "link/senddialog/odoslat.h"
#include "link/serialport/vacomm.h"

#include "core/error.h"

#include "printing.h"
#include "pty.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The answer that starts the records: 14 filler bytes and two 0x06, 16 in all. The round brackets
// matter, since braces would build a string of two characters.
const std::string ready = std::string(14, 'R') + "\x06\x06";

// The dialog with a real serial port on a pseudo-terminal whose far end the
// test plays; the main window is a plain widget.
class SendDialog : public ::testing::Test {
protected:
    // The dialog member is already built when this body runs, so its font, compared with the main
    // window's in the first test, has to follow a change made after its construction.
    SendDialog() {
        comm.setClosePause(0ms);
        comm.setDeviceName(pty.path());
        mainWindow.setGeometry(200, 150, 800, 600);
        mainWindow.setFont(QFont("Liberation Sans", 8));
        mainWindow.show();
        // Message boxes the dialog opens are read and closed.
        QObject::connect(&boxWatch, &QTimer::timeout, [this] {
            // A modal widget that is no message box, such as the dialog itself, gives a null cast
            // and is left open. The timer also fires inside the event loop of a blocking box, so
            // the box can be closed from here.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back({box->windowTitle(), box->text(), box->icon()});
                box->accept();
            }
        });
        boxWatch.start(10);
    }

    // The interval goes in before open(), so that the first tick too comes after 20 ms and not
    // after 500.
    void openFast() {
        driver.wakeUpTimer().setInterval(20ms);
        dialog.open();
    }

    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    // Members die in reverse order: the dialog goes before the driver it uses, the driver before
    // its table and port, and the main window last. Moving the dialog up would leave it with
    // references to objects already gone.
    QWidget mainWindow;
    TestPty pty;
    TVaComm comm;
    ImageTable table;
    TransferDriver driver{table, comm};
    const Transfer& transfer = driver.transfer();
    std::vector<std::string> errors;
    TfOdoslat dialog{driver, &mainWindow, [this](QWidget*, const std::exception& error) {
                         errors.push_back(error.what());
                     }};
    QTimer boxWatch;
    std::vector<Box> boxes;
};

} // namespace

TEST_F(SendDialog, LooksAsDesigned) {
    EXPECT_EQ(dialog.objectName(), "fOdoslat");
    EXPECT_EQ(dialog.windowTitle(), "Send data to dialer");
    EXPECT_EQ(dialog.size(), QSize(241, 72));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->pos(), QPoint(64, 8));
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "Sending ...");
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->geometry(), QRect(8, 24, 225, 16));
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->minimum(), 0);
    // The bar counts in records: its value is the number of the record just written, up to 239,
    // the last.
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->maximum(), 239);
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->value(), 0);
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnStorno")->geometry(), QRect(96, 45, 49, 25));
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnStorno")->text(), "Cancel");
    // Both flags must be off: a default button, or an auto-default one that has the focus, is
    // pressed by Enter in a dialog, which would cancel the transfer.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnStorno")->isDefault());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnStorno")->autoDefault());
    EXPECT_FALSE(driver.wakeUpTimer().isActive());
    EXPECT_EQ(driver.wakeUpTimer().interval(), 500);
    EXPECT_EQ(driver.wakeUpTimer().timerType(), Qt::PreciseTimer); // the first tick at 500 ms
    EXPECT_EQ(dialog.font(), mainWindow.font());
    EXPECT_EQ(dialog.palette().color(QPalette::Window), dialog.palette().color(QPalette::Button));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SendDialog, ShownItWaitsForTheDialerCentredOnTheMainWindow) {
    comm.OpenPort();
    // Plain open() keeps the 500 ms interval, which leaves time to see that the line is still
    // empty before the first tick.
    dialog.open();
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "Waiting answer...");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnStorno")->isVisible());
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->value(), 0);
    EXPECT_TRUE(driver.wakeUpTimer().isActive());
    EXPECT_LE(
        (dialog.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(),
        4);
    EXPECT_EQ(pty.receive(1, 0), ""); // nothing before the first tick
    EXPECT_EQ(pty.receive(1), "\xAA");
}

TEST_F(SendDialog, NeitherEscapeNorEnterNorTheTitleBarCloseIt) {
    comm.OpenPort();
    dialog.open();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(dialog.findChild<QPushButton*>("btnStorno"), Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(comm.IsPortOpen());
}

TEST_F(SendDialog, CancelBeforeTheAnswerEndsTheTransfer) {
    comm.OpenPort();
    openFast();
    ASSERT_EQ(pty.receive(1), "\xAA");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnStorno"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(driver.wakeUpTimer().isActive());
    EXPECT_FALSE(comm.IsPortOpen());
    EXPECT_EQ(transfer.transferPosition(), 0);
}

TEST_F(SendDialog, RecordsHideCancelAndASecondShowStartsAgain) {
    comm.OpenPort();
    openFast();
    ASSERT_EQ(pty.receive(1), "\xAA");
    pty.send(ready);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer.transferPosition() == 1; }, 2000));
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "Posielam konfiguračné dáta...");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnStorno")->isVisible());
    EXPECT_FALSE(driver.wakeUpTimer().isActive());
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->value(), 1);
    const std::string frame = pty.receive(18);
    ASSERT_EQ(frame.size(), 18u);
    // A frame is 2 address bytes and 16 of data; the echo is the data alone, so the first two are
    // cut off.
    pty.send(frame.substr(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer.transferPosition() == 2; }, 2000));
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->value(), 2);

    dialog.done(QDialog::Rejected); // as the end of a transfer does
    EXPECT_FALSE(comm.IsPortOpen());
    // The end of the first transfer closed the port, and showing the dialog does not open it
    // again.
    comm.OpenPort();
    dialog.open();
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "Waiting answer...");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnStorno")->isVisible());
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1")->value(), 0);
    EXPECT_EQ(transfer.transferPosition(), 0);
}

TEST_F(SendDialog, WakeUpThatIsNotWrittenShowsWritingError) {
    openFast(); // the port was never opened: nothing can be written
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 2000));
    EXPECT_EQ(boxes[0].title, "ERROR_202");
    EXPECT_EQ(boxes[0].text, "Writing error!");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(driver.wakeUpTimer().isActive());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnStorno")->isVisible());
    // One box only: the wake-up timer stops at the first failed write, so no later tick repeats
    // the message.
    EXPECT_EQ(boxes.size(), 1u);
}

// Here write() throws instead of reporting that nothing was written, so the text goes to the
// handler given to the dialog, with the dialog as parent.
TEST(SendDialogErrors, WakeUpWriteErrorGoesToTheErrorBox) {
    struct RefusingPort : TransferPort {
        int write(const std::uint8_t*, int) override {
            throw AppError("Write error (5), Input/output error");
        }
        int read(std::uint8_t*, int) override { return 0; }
        void close() override {}
    } port;
    ImageTable table;
    TransferDriver driver(table, port);
    std::vector<std::string> errors;
    QWidget mainWindow;
    TfOdoslat dialog(driver, &mainWindow, [&](QWidget* parent, const std::exception& error) {
        EXPECT_EQ(parent, &dialog);
        errors.push_back(error.what());
    });
    driver.wakeUpTimer().setInterval(1ms);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 2000));
    EXPECT_EQ(errors, std::vector<std::string>{"Write error (5), Input/output error"});
    EXPECT_FALSE(driver.wakeUpTimer().isActive()); // the wake-up stops, as for a write not done
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnStorno")->isVisible());
    EXPECT_TRUE(dialog.isVisible());
}
