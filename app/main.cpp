#include "app/appicon.h"
#include "cli/commands.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

namespace {

// A display to show the window on: an X or Wayland session, or a platform
// named through QT_QPA_PLATFORM (such as offscreen), which needs none.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name)) {
            return true;
        }
    }
    return false;
}

// Start-up: the application, then the main window (which makes it the
// application's main window, and its send dialog, hidden until Send shows
// it), then the message loop until the main window is closed. A configuration
// file given on the command line is opened into the window as Open would.
int runWindow(int argc, char* argv[], const Invocation& invocation) {
    QApplication application(argc, argv);
    setApplicationIcon();
    MainWindowOptions options;
    options.registryPath = settingsStorePath(invocation);
    TfHlavny fHlavny(std::move(options));
    fHlavny.show();
    if (!invocation.file.isEmpty()) {
        fHlavny.openFile(configurationPath(invocation));
    }
    return QApplication::exec();
}

} // namespace

// Without arguments, or with only a configuration file, the window; with a
// command, that command without a window or a display.
int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const Invocation invocation = parseInvocation(arguments);
    if (invocation.command == Command::Window) {
        if (!hasDisplay()) {
            std::fputs("tarvik-programmer: the window needs a graphical session; check, describe, "
                       "frames, ports and send work without one (see --help).\n",
                       stderr);
            return 1;
        }
        return runWindow(argc, argv, invocation);
    }
    if (drawsDocuments(invocation)) {
        // Pages are laid out without a display, whatever the session has;
        // the platform's remarks on the session (no runtime folder, say) are
        // no concern of a command whose messages are its own.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        QGuiApplication application(argc, argv);
        return runCommand(invocation);
    }
    QCoreApplication application(argc, argv);
    return runCommand(invocation);
}
