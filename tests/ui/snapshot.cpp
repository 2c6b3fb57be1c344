// Saves pictures of the main window for a look at its layout:
// ui-snapshot <folder> [--dark] writes the first pages, the second pages, and a
// window with values in it, greyed input texts and the record panel shown,
// and the port list dropped down with an adapter's details;
// --dark under a dark desktop theme's palette. The
// window keeps its settings store in a temporary folder of its own, never in
// the machine's.
#include "darkpalette.h"

#include "core/fieldaccess.h"
#include "mainwindowprobe.h"
#include "ui/mainwindow.h"
#include "ui/portlist.h"
#include "ui/recordpanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    if (argc > 2 && QByteArray(argv[2]) == "--dark") {
        QApplication::setPalette(darkPalette());
    }
    const QTemporaryDir store;
    MainWindowOptions options;
    options.registryPath = store.filePath("registry.reg").toStdString();
    TfHlavny window(options);
    window.show();
    window.grab().save(folder + "/window-first-pages.png");
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        tabs->setCurrentIndex(1);
    }
    window.grab().save(folder + "/window-second-pages.png");

    FieldAccess& fields = window.fields();
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        tabs->setCurrentIndex(0);
    }
    fields.setText("editTCV1_1", "+421905123456");
    fields.setText("editTCV1_2", "0905654321");
    fields.setText("memoSMSV1", "Alarm on input 1, the door is open");
    fields.setText("editTCV2_1", "1");
    fields.setText("editTCV2_1", ""); // greys the input 2 texts
    fields.setText("editPOV1_1", "12345678901234");
    fields.setText("MemoDTMFZAP1", "12345678901234");
    fields.setText("memoSMSZAP1", "Switch on\r\nnow");
    fields.setText("SpinCASRELE1", "255");
    fields.setChoicePosition("comboTCZSSMS_IZ", 14);
    fields.setChoicePosition("comboTCZSSMS_CZ", 23);
    window.fill();
    TfHlavnyProbe(window).panel()->show();
    TfHlavnyProbe(window).panel()->edit()->setText("238");
    QTest::mouseClick(TfHlavnyProbe(window).panel()->nextButton(), Qt::LeftButton);
    window.grab().save(folder + "/window-filled.png");

    // The port list dropped down, with the details a USB adapter would bring.
    QComboBox* ports = TfHlavnyProbe(window).portList();
    refreshPortList(*ports, {"ttyS0", "ttyUSB0", "/dev/pts/3"},
                    {"", "USB Serial, QinHeng Electronics, USB 1a86:7523, serial number 0001", ""});
    ports->setCurrentIndex(1);
    ports->QComboBox::showPopup(); // as it stands, not read again
    ports->view()->window()->grab().save(folder + "/window-port-list-details.png");
    ports->hidePopup();
    return 0;
}
