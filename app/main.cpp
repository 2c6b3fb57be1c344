#include "app/appicon.h"
#include "app/fontsahead.h"
#include "cli/commands.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThreadPool>

#include <cstdio>
#include <malloc.h>
#include <optional>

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
// application's main window; its send dialog follows on first need), then
// the message loop until the main window is closed. A configuration
// file given on the command line is opened into the window as Open would.
// The font configuration is read while the application connects to the
// display; the window's fonts are looked up once it is read.
int runWindow(int argc, char* argv[], const Invocation& invocation,
              const SystemPortNames& systemPorts) {
    FontConfigurationAhead fonts;
    QApplication application(argc, argv);
    // Qt splits large fills of its painting over the threads of the global
    // pool, one per core at most. The window is small and paints on its own
    // thread; a pool of one thread draws its frames as fast, and each further
    // thread would hold a stack and thread data from the first frame on.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    setApplicationIcon();
    fonts.wait();
    // The window's font for the whole application, its dialogs and boxes
    // too: the system's default font is then never looked up or opened.
    QApplication::setFont(windowFont());
    MainWindowOptions options;
    options.registryPath = settingsStorePath(invocation);
    options.systemPorts = systemPorts;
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
    // One malloc arena for every thread: the threads beside the window's
    // (the port enumeration at start, Qt's own) allocate little, and an
    // arena of each one's own keeps pages that the others never reuse.
    mallopt(M_ARENA_MAX, 1);
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const Invocation invocation = parseInvocation(arguments);
    // The system's serial ports are enumerated while Qt starts, for the
    // window and the commands that list them.
    std::optional<PortNamesAhead> portsAhead;
    if (listsPorts(invocation)) {
        portsAhead.emplace();
    }
    const SystemPortNames systemPorts = [&portsAhead] {
        return portsAhead ? portsAhead->take() : systemPortNames();
    };
    if (invocation.command == Command::Window) {
        if (!hasDisplay()) {
            std::fputs("tarvik-programmer: the window needs a graphical session; check, describe, "
                       "frames, ports and send work without one (see --help).\n",
                       stderr);
            return 1;
        }
        return runWindow(argc, argv, invocation, systemPorts);
    }
    if (drawsDocuments(invocation)) {
        // Pages are laid out without a display, whatever the session has;
        // the platform's remarks on the session (no runtime folder, say) are
        // no concern of a command whose messages are its own.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        QGuiApplication application(argc, argv);
        return runCommand(invocation, systemPorts);
    }
    QCoreApplication application(argc, argv);
    return runCommand(invocation, systemPorts);
}
