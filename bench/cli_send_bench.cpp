// Send of a full configuration to the simulated dialer paced at 9600 baud:
// the command line's `send` (the whole program, from its start to its exit)
// beside the window's Send (from the click until it returns), each against the
// line's own limit, in turns so that both see the same machine.

#include "dialersim.h"
#include "median.h"
#include "transferfigures.h"
#include "valuesatlimit.h"

#include "core/memoryfields.h"
#include "link/serialport/vacomm.h"
#include "mainwindowprobe.h"
#include "store/configfile.h"
#include "ui/errorbox.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 3;

// Runs the programmer as a child process and returns its wall time in seconds, so process start-up
// and exit count as well as the transfer. A run that exits with an error ends the benchmark, since
// its time would spoil the median.
double commandLineSeconds(const QString& file, const QString& port, const QString& registry) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // main() may have set QT_QPA_PLATFORM for the window; the child would inherit it, so both
    // variables go and `send` runs as it would without a display.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    QElapsedTimer took;
    took.start();
    process.start(QStringLiteral(PROGRAMMER_PATH),
                  {"send", file, "--port", port, "--registry", registry});
    process.waitForFinished(60000);
    // Read before the checks below so that they add nothing; 12345 ms gives 12.345 s.
    const double seconds = took.elapsed() / 1000.0;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "send failed: exit %d\n%s", process.exitCode(),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
    return seconds;
}

// Times the click handler called directly, so no event delivery is counted. The transfer has to be
// over when the handler returns, which the position check confirms: anything but ImageTable::End
// counts as a failed send.
double windowSeconds(TfHlavny& window) {
    QElapsedTimer took;
    took.start();
    window.btnOdoslatClick();
    const double seconds = took.elapsed() / 1000.0;
    if (TfHlavnyProbe(window).transfer().transferPosition() != ImageTable::End) {
        std::fprintf(stderr, "the window's Send failed\n");
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin as it is constructed; a
    // platform the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Declared before the dialer and the window, so the folder is removed only after both are
    // gone.
    QTemporaryDir folder;
    const QString registry = folder.filePath("registry.reg");
    const QString file = folder.filePath("full.kst");
    // One dialer serves every round, and the command line and the window are given the same
    // registry file as it.
    DialerSimProcess dialer(registry, {"--pace"});
    {
        MemoryFields fields;
        fillEveryFieldToItsLimit(fields);
        saveConfiguration(fields, file.toStdString());
    }

    MainWindowOptions options;
    options.registryPath = registry.toStdString();
    TfHlavny window(options);
    // The window loads the very file that the command line sends, so both transfer the same
    // configuration.
    openConfiguration(window.fields(), file.toStdString());
    TfHlavnyProbe(window).portList()->setCurrentIndex(
        TfHlavnyProbe(window).portList()->findText(dialer.port()));

    std::vector<double> commandLine;
    std::vector<double> inWindow;
    for (int round = 0; round < Rounds; ++round) {
        commandLine.push_back(commandLineSeconds(file, dialer.port(), registry));
        inWindow.push_back(windowSeconds(window));
    }

    const double limit = lineLimit().count(); // the first wake-up tick included
    const double cli = median(commandLine);
    const double gui = median(inWindow);
    std::printf("send of a full configuration at %d baud, median of %d\n", TVaComm::BaudRate,
                Rounds);
    // A ratio of 1 would be the line's own speed: 12 s against a limit of 10 s prints 1.200.
    std::printf("  command line    %.3f s (program start to exit)   ratio to limit %.3f\n", cli,
                cli / limit);
    std::printf("  window          %.3f s (Send clicked to return)  ratio to limit %.3f\n", gui,
                gui / limit);
    std::printf("  line-rate limit %.3f s\n", limit);
    // Below 1 the command line was the faster of the two, even with its start-up included.
    std::printf("  command line / window %.3f\n", cli / gui);
    return 0;
}
