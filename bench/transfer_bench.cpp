// A whole transfer through the send dialog and the serial port to the
// simulated dialer paced at 9600 baud, against the line's own limit, with the
// programmer's turnaround per frame and the processor time it spent.

#include "dialersim.h"
#include "transferfigures.h"

#include "core/builder.h"
#include "core/memoryfields.h"
#include "link/senddialog/odoslat.h"
#include "link/serialport/vacomm.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// User plus system time of this process since it began. RUSAGE_SELF leaves child processes out, so
// the figure of a transfer is the difference between two calls, one on each side of it.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so the default has to be in the
    // environment before that. A platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString registry = folder.filePath("registry.reg");
    const QString timings = folder.filePath("timings.txt");
    DialerSimProcess dialer(registry, {"--pace", "--timings", timings});

    MemoryFields fields;
    fillBenchFields(fields);
    ImageTable table;
    ImageBuilder().fill(fields, table);

    TVaComm comm;
    TransferDriver driver(table, comm);
    const Transfer& transfer = driver.transfer();
    QWidget mainWindow;
    TfOdoslat dialog(driver, &mainWindow, [](QWidget*, const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    });
    // In place before the dialog runs, so that the first socket event and the first record are
    // caught.
    const TransferWatch watch(dialog);
    comm.setDeviceName(dialer.port().toStdString());
    comm.OpenPort();

    const double cpuBefore = processorSeconds();
    const BenchClock::time_point started = BenchClock::now();
    // Blocks in the dialog's own event loop until it closes; the wall time therefore includes the
    // closing, which the watch's end does not have to.
    dialog.exec();
    const std::chrono::duration<double> closed = BenchClock::now() - started;
    const double cpu = processorSeconds() - cpuBefore;
    // The simulator writes its timings as it ends, so the file is read only after this.
    dialer.stop();

    // No failure but a position short of End means that the dialog closed before the last record
    // was through.
    if (transfer.failure() || transfer.transferPosition() != ImageTable::End) {
        std::fprintf(stderr, "transfer failed: %s\n",
                     transfer.failure() ? failureText(*transfer.failure()).c_str() : "cancelled");
        return 1;
    }
    if (!printTransferFigures("transfer through the send dialog", started, watch,
                              readReplyTimings(timings))) {
        return 1;
    }
    std::printf("  dialog closed      %9.3f ms   (with the port's close pause)\n",
                closed.count() * 1000);
    // Both values are in seconds: 0.05 s of processor time in a run of 10 s prints as 50 ms and
    // 0.5 %.
    std::printf("  programmer CPU     %9.3f ms   (%.1f %% of the time)\n", cpu * 1000,
                100 * cpu / closed.count());
    return 0;
}
