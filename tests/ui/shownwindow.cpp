// Shows the main window on the display and gives it the keyboard focus, as a
// window manager would, for a screen reader or a picture of the screen:
//   ui-shown-window [--screen PICTURE] [--send-dialog] [--registry STORE] [--open FILE]
// --screen saves a picture of the whole screen with the window on it and
// ends; --send-dialog shows the send dialog over the window as well, waiting
// for the dialer of the settings store STORE, if any; --open opens FILE
// into the window first. Without --screen it runs until the window
// closes. The window keeps its settings store in a temporary folder of its
// own, never in the machine's.
#include "link/senddialog/odoslat.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption screen("screen", "Save a picture of the screen and end.", "picture");
    const QCommandLineOption sendDialog("send-dialog", "Show the send dialog too.");
    const QCommandLineOption registry("registry", "The settings store (a dialer's port).", "path");
    const QCommandLineOption open("open", "Open a configuration file into the window.", "file");
    parser.addOptions({screen, sendDialog, registry, open});
    parser.process(application);

    const QTemporaryDir store;
    MainWindowOptions options;
    options.registryPath = parser.isSet(registry) ? parser.value(registry).toStdString()
                                                  : store.filePath("registry.reg").toStdString();
    options.systemPorts = [] { return std::vector<std::string>{"ttyS0"}; };
    TfHlavny window(options);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    if (parser.isSet(open)) {
        window.openFile(QFile::encodeName(parser.value(open)).toStdString());
    }
    if (parser.isSet(sendDialog)) {
        // The dialer's port is the last listed, after the system's.
        auto* ports = window.findChild<QComboBox*>(QStringLiteral("comboPort"));
        ports->setCurrentIndex(ports->count() - 1);
        QTimer::singleShot(0, &window, [&window] { window.btnOdoslatClick(); });
    }
    if (parser.isSet(screen)) {
        QTimer::singleShot(parser.isSet(sendDialog) ? 1500 : 300, &window, [&] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(parser.value(screen));
            QApplication::exit(0);
        });
    }
    return QApplication::exec();
}
