/*
 * Splits the time a transfer took beyond the line's own limit between the dialer, the line and the
 * programmer. The dialer's stamps come from its timings file, the programmer's from a
 * TransferWatch that listens to Qt events and the dialog's progress bar while the transfer runs.
 * printTransferFigures pairs the two by index and subtracts one from the other, so both sides must
 * stamp with the same clock. The watch has to exist before the transfer starts, and the file must
 * be complete when it is read.
 */
#include "transferfigures.h"

#include "core/fieldaccess.h"
#include "core/image.h"
#include "core/sendframe.h"
#include "link/senddialog/odoslat.h"
#include "link/serialport/vacomm.h"
#include "median.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QProgressBar>

#include <cstdio>

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// The cast is explicit because a clock with ticks coarser than a nanosecond has no implicit
// conversion from nanoseconds.
BenchClock::time_point fromNanoseconds(long long ns) {
    return BenchClock::time_point(
        std::chrono::duration_cast<BenchClock::duration>(std::chrono::nanoseconds(ns)));
}

} // namespace

// A file that cannot be opened gives an empty list, which printTransferFigures then refuses by its
// count. Lines without exactly three fields are skipped, among them the empty piece after the last
// newline. The columns fill ReplyTiming in the order of its members, so the two orders must agree.
std::vector<ReplyTiming> readReplyTimings(const QString& path) {
    std::vector<ReplyTiming> replies;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return replies;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3) {
            replies.push_back({fromNanoseconds(fields[0].toLongLong()),
                               fromNanoseconds(fields[1].toLongLong()),
                               fromNanoseconds(fields[2].toLongLong())});
        }
    }
    return replies;
}

// Ten bit times a byte, start and stop bits included: 10 / 9600 s is about 1.042 ms. One byte and
// its reply follow the first tick, then each record costs a frame and its reply, one after the
// other with no overlap.
std::chrono::duration<double> lineLimit() {
    const std::chrono::duration<double> byteTime(10.0 / TVaComm::BaudRate);
    return TfOdoslat::WakeUpInterval + (1 + ReplySize) * byteTime +
           ImageTable::Last * (SendFrame::Size + ReplySize) * byteTime;
}

// lineLimit counts ImageTable::Last frames whatever the fields hold, so other texts here leave the
// limit as it is.
void fillBenchFields(FieldAccess& fields) {
    fields.setText("editPOV1_1", "+421905123456");
    fields.setText("editTCV1_1", "+421905654321");
    fields.setText("memoSMSV1", std::string(127, 'A'));
}

// The filter sits on the application because the socket events go to an object this class does not
// know. The progress bar is looked up by name, so the dialog must already be built. valueChanged
// fires only when the value differs, so a record shown twice in a row is stamped once; values
// below First are no records.
TransferWatch::TransferWatch(TfOdoslat& dialog) : dialog_(dialog) {
    QCoreApplication::instance()->installEventFilter(this);
    QObject::connect(dialog.findChild<QProgressBar*>("ProgressBar1"), &QProgressBar::valueChanged,
                     this, [this](int value) {
                         if (value >= ImageTable::First) {
                             frameWrites_.push_back({noticed_, BenchClock::now()});
                         }
                     });
}

// An application filter runs before the receiver does, so noticed_ is taken before the reply is
// read. If a reply raises several socket events, the last one before the bar moves counts. Only
// the first hiding of the dialog sets the end, and returning false lets every event go on.
bool TransferWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::SockAct) {
        noticed_ = BenchClock::now();
    } else if (event->type() == QEvent::Hide && watched == &dialog_ && !ended()) {
        ended_ = BenchClock::now();
    }
    return false;
}

namespace {

// Median, p99 and sum of per-frame times in milliseconds.
struct Spread {
    double median = 0;
    double p99 = 0;
    double sum = 0;
};

Spread spreadOf(const std::vector<double>& values) {
    Spread spread{quantile(values, 0.5), quantile(values, 0.99), 0};
    for (double v : values) {
        spread.sum += v;
    }
    return spread;
}

void printSpread(const char* name, const Spread& spread, Milliseconds limit) {
    std::printf("  %-26s median %.4f ms, p99 %.4f ms, sum %7.3f ms (%.5f of the line limit)\n",
                name, spread.median, spread.p99, spread.sum, spread.sum / limit.count());
}

} // namespace

bool printTransferFigures(const std::string& title, BenchClock::time_point started,
                          const TransferWatch& watch, const std::vector<ReplyTiming>& replies) {
    const std::vector<FrameWrite>& frames = watch.frameWrites();
    // One reply more than frames, since the ready answer comes before the first frame. A repeated
    // or missing reply would shift every later pair, so any other count is refused.
    if (replies.size() != 1 + ImageTable::Last || frames.size() != ImageTable::Last) {
        std::fprintf(stderr,
                     "the dialer sent %zu replies and the dialog showed %zu frames, not a ready "
                     "answer and %d echoes to as many frames\n",
                     replies.size(), frames.size(), ImageTable::Last);
        return false;
    }
    // Each turnaround is the delivery of the reply to the programmer, the
    // programmer's own processing, and the dialer's reading of the frame.
    std::vector<double> turnaround;
    std::vector<double> delivery;
    std::vector<double> processing;
    std::vector<double> reading;
    double lateness = 0;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        // Counted for the ready answer too, though it has no frame before it and so no turnaround.
        lateness += Milliseconds(replies[i].sent - replies[i].due).count();
        if (i == 0) {
            continue;
        }
        // Frame i - 1 goes out after reply i - 1 and is answered by reply i. The three parts add
        // up to the turnaround: sent at 100.0 ms, noticed 100.2, written 100.5 and heard 100.6
        // give 0.2 + 0.3 + 0.1 = 0.6 ms.
        const FrameWrite& frame = frames[i - 1];
        turnaround.push_back(Milliseconds(replies[i].heard - replies[i - 1].sent).count());
        delivery.push_back(Milliseconds(frame.noticed - replies[i - 1].sent).count());
        processing.push_back(Milliseconds(frame.written - frame.noticed).count());
        reading.push_back(Milliseconds(replies[i].heard - frame.written).count());
    }
    const Spread delivered = spreadOf(delivery);
    const Spread processed = spreadOf(processing);
    const Spread read = spreadOf(reading);
    const Milliseconds took = watch.endedAt() - started;
    const Milliseconds limit = lineLimit();
    const Milliseconds over = took - limit;
    const double dialers = lateness + read.sum;

    std::printf("%s: %d records at %d baud\n", title.c_str(), ImageTable::Last, TVaComm::BaudRate);
    std::printf("  whole transfer     %9.3f ms   %.4f of the line limit\n", took.count(),
                took / limit);
    std::printf("  line limit         %9.3f ms   (the first tick, then every byte at 9600 baud)\n",
                limit.count());
    std::printf("  first wake-up byte %9.3f ms   after the start (the tick is due at %lld ms)\n",
                Milliseconds(replies.front().heard - started).count(),
                static_cast<long long>(TfOdoslat::WakeUpInterval.count()));
    std::printf("  over the limit     %9.3f ms\n", over.count());
    std::printf("    the dialer's     %9.3f ms   (late replies %.3f ms, reading the frames %.3f "
                "ms)\n",
                dialers, lateness, read.sum);
    std::printf("    the line's       %9.3f ms   (the replies' delivery to the programmer)\n",
                delivered.sum);
    // Found by subtraction and not from the processing times, so it also holds what lies outside
    // the frames: 50 ms over, less 20 for the dialer and 5 for delivery, leaves 25.
    std::printf("    the programmer's %9.3f ms   (the rest: the start, each frame, the end)\n",
                over.count() - dialers - delivered.sum);
    std::printf("  per frame:\n");
    printSpread("turnaround", spreadOf(turnaround), limit);
    std::printf("    (at the dialer: from a reply's last byte out to the next frame's first byte "
                "in), of which\n");
    printSpread("  delivery to the programmer", delivered, limit);
    printSpread("  the programmer's own", processed, limit);
    std::printf("    (from the serial port's socket event until the dialog shows the record: the "
                "frame's\n     write and the status text included)\n");
    printSpread("  the dialer's reading", read, limit);
    return true;
}
