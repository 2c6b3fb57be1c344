// A whole transfer through the window: Alt+E on the real main window, its
// send dialog and serial port, to the simulated dialer paced at 9600 baud,
// until the last echo is confirmed; against the line's own limit, with the
// programmer's turnaround per frame.

#include "dialersim.h"
#include "transferfigures.h"

#include "link/senddialog/odoslat.h"
#include "mainwindowprobe.h"
#include "ui/errorbox.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    setErrorBoxHook([](QWidget*, const QString&, const QString& text, const QString&) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    });
    QTemporaryDir folder;
    const QString registry = folder.filePath("registry.reg");
    const QString timings = folder.filePath("timings.txt");
    DialerSimProcess dialer(registry, {"--pace", "--timings", timings});

    MainWindowOptions options;
    options.registryPath = registry.toStdString();
    TfHlavny window(options);
    TfOdoslat& dialog = TfHlavnyProbe(window).sendDialog();
    const TransferWatch watch(dialog);
    fillBenchFields(window.fields());
    QComboBox* ports = TfHlavnyProbe(window).portList();
    ports->setCurrentIndex(ports->findText(dialer.port()));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "the window did not become active\n");
        return 1;
    }

    const BenchClock::time_point started = BenchClock::now();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    // Until Send has run: at once from the key, or once the button's press is shown.
    const bool ended = QTest::qWaitFor([&] { return watch.ended() && !dialog.isVisible(); }, 30000);
    dialer.stop();

    const Transfer& transfer = TfHlavnyProbe(window).transfer();
    if (!ended || transfer.failure() || transfer.transferPosition() != ImageTable::End) {
        std::fprintf(stderr, "transfer failed: %s\n",
                     transfer.failure() ? failureText(*transfer.failure()).c_str() : "not through");
        return 1;
    }
    return printTransferFigures("transfer through the window (Alt+E to the last echo)", started,
                                watch, readReplyTimings(timings))
               ? 0
               : 1;
}
