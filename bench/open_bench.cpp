// Open of the full configuration into the main window, timed against the
// same Open into fields held in memory, as medians of alternating runs; each
// run opens into fields in their start state.
//   open_bench [runs]
#include "median.h"
#include "valuesatlimit.h"

#include "core/memoryfields.h"
#include "store/configfile.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Runs the callable once on the steady clock, which setting the system time does not move;
// fractions are kept, so 1500 microseconds give 1.5.
template <class Open> double millisecondsOf(Open open) {
    const auto started = std::chrono::steady_clock::now();
    open();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // atoi gives 0 for text that is no number, and at least one run is needed because the median
    // of an empty list would read past its end. The default of 21 is odd, so the median is the
    // eleventh sorted time.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    QTemporaryDir folder;
    const std::string path = folder.filePath("full.kst").toStdString();
    {
        MemoryFields full;
        fillEveryFieldToItsLimit(full);
        saveConfiguration(full, path);
    }
    MainWindowOptions options;
    options.registryPath = folder.filePath("registry.reg").toStdString();

    std::vector<double> intoWindow, intoMemory;
    for (int i = 0; i < runs; ++i) {
        MemoryFields memory;
        intoMemory.push_back(millisecondsOf([&] { openConfiguration(memory, path); }));
        // A new window for each run, shown and with its pending events handled before the clock
        // starts, so that building and first showing it stay out of the measured Open.
        TfHlavny window(options);
        window.show();
        QApplication::processEvents();
        intoWindow.push_back(millisecondsOf([&] { openConfiguration(window.fields(), path); }));
        // Handles what the Open left queued, outside the timed part, before this run's window is
        // destroyed.
        QApplication::processEvents();
    }
    const double ms = median(intoWindow), refMs = median(intoMemory);
    std::printf("Open of the full configuration (medians of %d runs)\n", runs);
    std::printf("  into the window %7.2f ms   into memory fields %7.2f ms   ratio %.2f\n", ms,
                refMs, ms / refMs);
    return 0;
}
