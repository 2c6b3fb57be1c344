// Send through the real window, send dialog and serial port to the simulated
// dialer on a pseudo-terminal.

#include "devicenames.h"
#include "dialersim.h"
#include "printing.h"

#include "archive/archive.h"
#include "core/describe.h"
#include "core/fieldaccess.h"
#include "core/sendframe.h"
#include "link/senddialog/odoslat.h"
#include "mainwindowprobe.h"
#include "sheet/digest.h"
#include "store/configfile.h"
#include "ui/errorbox.h"
#include "ui/mainwindow.h"
#include "ui/sentunits.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

class SendToDialer : public ::testing::Test {
protected:
    SendToDialer() {
        setErrorBoxHook([this](QWidget*, const QString&, const QString& text, const QString& hint) {
            errors << text;
            hints << hint;
        });
    }
    ~SendToDialer() override { setErrorBoxHook({}); }

    void startDialer(const QStringList& options = {}) {
        dialer = std::make_unique<DialerSimProcess>(registry, options);
    }

    void openWindow() {
        window.reset();
        MainWindowOptions options;
        options.clock = [] { return LocalTime{2024, 3, 3, 9, 5}; };
        options.registryPath = registry.toStdString();
        window = std::make_unique<TfHlavny>(options);
        dialog = &TfHlavnyProbe(*window).sendDialog();
        window->show();
        // The port list offers the dialer's port from the device map; the
        // programmer opens it under the dialer's own name for it.
        QComboBox* ports = TfHlavnyProbe(*window).portList();
        ASSERT_GE(ports->findText(dialer->port()), 0);
        ports->addItem(dialer->ownPort());
        ports->setCurrentIndex(ports->count() - 1);
    }

    void fillFields() {
        FieldAccess& f = window->fields();
        f.setText("editPOV1_1", "+421905111222");
        f.setText("editPOV1_2", "0905333444");
        f.setText("editPOV2_1", "1234");
        f.setText("editPZS1_1", "+420777888999");
        f.setText("editTCV1_1", "+421911000111");
        f.setText("editTCV2_1", "0911222333");
        f.setText("editTCZSSMS_1", "112");
        f.setText("MemoDTMFZAP1", "12\r\n34");
        f.setText("MemoDTMFVYP2", "#9");
        f.setText("memoSMSV1", std::string(127, 'A'));
        f.setText("memoSMSNV1", "Input 1 back to rest after the alarm, all is well.");
        f.setText("memoSMSV2", "Smoke!");
        f.setText("memoSMSZAP1", "ON1");
        f.setText("SpinCASRELE1", "5");
        f.setChoicePosition("comboTCZSSMS_IZ", 3);
        f.setChoicePosition("comboTCZSSMS_CZ", 17);
        f.setFlag("rbVST2_2", true);
    }

    // Presses Send (with the mouse unless told how); the press returns when
    // the send dialog has closed. A dialog still open after `limit` is closed
    // and counts as a failure.
    std::chrono::milliseconds pressSend(std::chrono::milliseconds limit = 30s,
                                        const std::function<void()>& press = {}) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the send dialog was still open";
                dialog->done(QDialog::Rejected);
            }
        });
        watchdog.start(limit);
        QElapsedTimer took;
        took.start();
        if (press) {
            press();
        } else {
            QTest::mouseClick(TfHlavnyProbe(*window).sendButton(), Qt::LeftButton);
        }
        return std::chrono::milliseconds(took.elapsed());
    }

    // What the dialer must hold after the transfer: every frame's 16 bytes
    // at its block, frames assembled in order in one buffer.
    std::map<int, DialerSimProcess::Block> expectedMemory(int lastRecord = ImageTable::Last) {
        std::map<int, DialerSimProcess::Block> blocks;
        SendFrame frame;
        for (int n = 1; n <= lastRecord; ++n) {
            const ImageRecord& record = TfHlavnyProbe(*window).imageTable().at(n);
            frame.load(record);
            DialerSimProcess::Block block{};
            std::copy(frame.bytes().begin() + 2, frame.bytes().end(), block.begin());
            blocks[record.address()] = block;
        }
        return blocks;
    }

    // Waits until the dialer's memory has `blocks` blocks.
    std::map<int, DialerSimProcess::Block> dialerMemory(std::size_t blocks) {
        std::map<int, DialerSimProcess::Block> memory;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                memory = dialer->memory();
                return memory.size() >= blocks;
            },
            5000))
            << "the dialer holds " << memory.size() << " blocks";
        return memory;
    }

    QTemporaryDir folder;
    QString registry = folder.filePath("registry.reg");
    std::unique_ptr<DialerSimProcess> dialer;
    std::unique_ptr<TfHlavny> window;
    TfOdoslat* dialog = nullptr;
    QStringList errors;
    QStringList hints;
};

} // namespace

TEST_F(SendToDialer, WholeConfigurationReachesTheDialerTwice) {
    startDialer();
    openWindow();
    fillFields();
    pressSend();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_EQ(dialog->findChild<QProgressBar*>("ProgressBar1")->value(), 239);
    EXPECT_EQ(TfHlavnyProbe(*window).transfer().transferPosition(), 240);
    EXPECT_EQ(dialerMemory(239), expectedMemory());

    // A second Send in the same run programs it again from the start.
    window->fields().setText("editPOV1_2", "");
    pressSend();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(dialerMemory(239), expectedMemory());
    const QString dump = dialer->stop();
    EXPECT_TRUE(dump.contains("Configuration received (239 blocks written, 478 frames)"))
        << dump.toStdString();
    const QString received[] = {
        "  Switched by ringing from: 1: +421905111222\n",
        "  DTMF codes: on \"12\\r\\n34\", off none\n",
        "  SMS on activation: \"" + QString(127, 'A') + "\"\n",
        "Input 1, normally open\n",
        "Input 2, normally closed\n",
        "Clock: set when sent, e.g. 2024-03-03 09:05\n",
    };
    for (const QString& line : received) {
        EXPECT_TRUE(dump.contains(line)) << line.toStdString() << dump.toStdString();
    }
    // The dialer reads its memory as the programmer reads the image it sent.
    EXPECT_TRUE(dump.endsWith(
        QString::fromStdString(describeImage(TfHlavnyProbe(*window).imageTable(), userCodePage()))))
        << dump.toStdString();
}

TEST_F(SendToDialer, AccessKeyRunsTheWholeTransferWithinTheKeyPress) {
    startDialer();
    openWindow();
    fillFields();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    int shown = 0;
    QObject::connect(dialog->findChild<QProgressBar*>("ProgressBar1"), &QProgressBar::valueChanged,
                     [&] { ++shown; });
    pressSend(30s, [this] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        // The key press has returned once the transfer was through.
        EXPECT_EQ(TfHlavnyProbe(*window).transfer().transferPosition(), 240);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(shown, 239);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_EQ(dialerMemory(239), expectedMemory());
}

TEST_F(SendToDialer, DisturbedEchoesStillProgramTheDialer) {
    const QStringList faults[] = {
        {"--corrupt-echo", "5"},
        {"--drop-echo", "40"},
        {"--garbage", "17", "--pieces"},
    };
    for (const QStringList& fault : faults) {
        SCOPED_TRACE(fault.join(' ').toStdString());
        errors.clear();
        startDialer(fault);
        openWindow();
        fillFields();
        TransferTimings quick;
        quick.echoWait = 200ms;
        quick.quietTime = 50ms;
        TfHlavnyProbe(*window).transfer().setTimings(quick);
        pressSend();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_EQ(TfHlavnyProbe(*window).transfer().transferPosition(), 240);
        EXPECT_EQ(dialerMemory(239), expectedMemory());
        EXPECT_FALSE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    }
}

TEST_F(SendToDialer, DialerThatHangsUpIsReportedWithinTheBound) {
    startDialer({"--hang-up-after", "50"});
    openWindow();
    fillFields();
    const std::chrono::milliseconds took = pressSend(15s);
    EXPECT_LT(took, 15s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].toStdString(),
              "The dialer was not completely programmed: the transfer stopped at record 51 of 239 "
              "(the dialer did not answer). Send the configuration again.");
    EXPECT_EQ(dialerMemory(50), expectedMemory(50));
    EXPECT_EQ(hints[0], ""); // a dialer that stops answering is no failure of the system
}

TEST_F(SendToDialer, LineThatGoesAwayIsReported) {
    startDialer({"--exit-after", "30"});
    openWindow();
    pressSend(15s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    ASSERT_EQ(errors.size(), 1);
    // Whichever the port noticed first: the next frame's writing or the hang-up.
    // The dialer ends as soon as it has echoed frame 30; a hang-up that comes
    // before the programmer has read that echo discards it with the line's
    // input, and the transfer stops at record 30 instead of 31.
    const QRegularExpression expected(
        "^The dialer was not completely programmed: the transfer stopped at record 3[01] of 239 "
        "\\((Write|Read) error \\(5\\), Input/output error\\)\\. Send the configuration again\\.$");
    EXPECT_TRUE(expected.match(errors[0]).hasMatch()) << errors[0].toStdString();
    EXPECT_EQ(hints[0], "The cable was unplugged or the adapter was reset.\n"
                        "Run 'tarvik-programmer doctor' for a full check.");
}

// A failure the port reports on its own while the records go out stops the
// transfer with the system's code and text, and the box's hint reads the code.
TEST_F(SendToDialer, PortFailureCarriesItsCodeToTheBoxAndItsHint) {
    startDialer();
    openWindow();
    QObject::connect(dialog->findChild<QProgressBar*>("ProgressBar1"), &QProgressBar::valueChanged,
                     [&](int record) {
                         if (record ==
                             3) { // as the port reports it: once the event loop runs again
                             QTimer::singleShot(0, [&] {
                                 emit TfHlavnyProbe(*window).vaComm().OnPortError(
                                     &TfHlavnyProbe(*window).vaComm(), ENODEV);
                             });
                         }
                     });
    pressSend(15s);
    ASSERT_EQ(errors.size(), 1);
    const std::string shown = errors[0].toLatin1().toStdString(); // the box's bytes
    EXPECT_NE(shown.find(" (Read error (19), No such device). "), std::string::npos) << shown;
    EXPECT_EQ(hints[0], "The cable was unplugged or the adapter was reset.\n"
                        "Run 'tarvik-programmer doctor' for a full check.");
}

// Each Send that writes to the dialer leaves its unit in the archive, as far
// as it got; a Send cancelled before the dialer answered wrote nothing, and
// leaves none.
TEST_F(SendToDialer, EachUnitSentIsArchivedAsFarAsItGot) {
    startDialer({"--hang-up-after", "50"});
    openWindow();
    fillFields();
    pressSend(15s);
    const QString file = folder.filePath("sent.kst");
    saveConfiguration(window->fields(), file.toStdString());
    startDialer();
    openWindow();
    window->openFile(file.toStdString());
    pressSend();
    TfHlavnyProbe(*window).sentUnits().settle();

    const std::vector<UnitRecord> units = Archive(localArchive()).units();
    ASSERT_EQ(units.size(), 2U);
    const UnitRecord& programmed = units[0];
    EXPECT_EQ(programmed.result, "programmed");
    EXPECT_EQ(programmed.record, 239);
    EXPECT_EQ(programmed.file, file);
    EXPECT_EQ(programmed.port, dialer->ownPort());
    EXPECT_EQ(programmed.clock, "24/03/03,09:05");
    EXPECT_EQ(programmed.sha256.toStdString(),
              configurationDigest(TfHlavnyProbe(*window).imageTable()));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(programmed.configuration, saved.readAll());
    EXPECT_EQ(units[1].result, "failed");
    EXPECT_EQ(units[1].record, 51);
    EXPECT_EQ(units[1].file, "");
}

TEST_F(SendToDialer, CancelBeforeTheDialerAnswers) {
    startDialer({"--no-ready"});
    openWindow();
    TfHlavnyProbe(*window).driver().wakeUpTimer().setInterval(50ms);
    int ticks = 0;
    QObject::connect(&TfHlavnyProbe(*window).driver().wakeUpTimer(), &QTimer::timeout, [&] {
        if (++ticks == 2) {
            QTimer::singleShot(0, [this] {
                QTest::mouseClick(dialog->findChild<QPushButton*>("btnStorno"), Qt::LeftButton);
            });
        }
    });
    pressSend();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(TfHlavnyProbe(*window).driver().wakeUpTimer().isActive());
    EXPECT_FALSE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_EQ(TfHlavnyProbe(*window).transfer().transferPosition(), 0);
    EXPECT_TRUE(dialer->memory().empty());
    TfHlavnyProbe(*window).sentUnits().settle();
    EXPECT_TRUE(Archive(localArchive()).units().empty());
}

TEST_F(SendToDialer, PortThatCannotBeOpenedShowsNoDialog) {
    startDialer();
    openWindow();
    const QString missing = QString::fromStdString(ownDeviceName("/dev/no-such-port"));
    TfHlavnyProbe(*window).portList()->addItem(missing);
    TfHlavnyProbe(*window).portList()->setCurrentIndex(TfHlavnyProbe(*window).portList()->count() -
                                                       1);
    pressSend(5s);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Specified device not found (" + missing + ").");
    EXPECT_EQ(TfHlavnyProbe(*window).imageTable().at(239).address(), 0); // nothing built
}
