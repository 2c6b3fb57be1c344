#include "transferfigures.h"

#include "core/fieldaccess.h"
#include "core/image.h"
#include "link/odoslat.h"
#include "link/vacomm.h"

#include <QDialog>
#include <QEvent>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int ReadyAnswerSize = 16;
constexpr int FrameSize = 18;
constexpr int EchoSize = 16;

BenchClock::time_point fromNanoseconds(long long ns) {
    return BenchClock::time_point(
        std::chrono::duration_cast<BenchClock::duration>(std::chrono::nanoseconds(ns)));
}

// The value at fraction q of the sorted values, nearest rank.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[rank];
}

} // namespace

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

std::chrono::duration<double> lineLimit() {
    const std::chrono::duration<double> byteTime(10.0 / TVaComm::BaudRate);
    return TfOdoslat::WakeUpInterval + (1 + ReadyAnswerSize) * byteTime +
           ImageTable::Last * (FrameSize + EchoSize) * byteTime;
}

void fillBenchFields(FieldAccess& fields) {
    fields.setText("editPOV1_1", "+421905123456");
    fields.setText("editTCV1_1", "+421905654321");
    fields.setText("memoSMSV1", std::string(127, 'A'));
}

DialogHideWatch::DialogHideWatch(QDialog& dialog) {
    dialog.installEventFilter(this);
}

bool DialogHideWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Hide && !hidden()) {
        hidden_ = BenchClock::now();
    }
    return false;
}

bool printTransferFigures(const std::string& title, BenchClock::time_point started,
                          BenchClock::time_point ended, const std::vector<ReplyTiming>& replies) {
    if (replies.size() != 1 + ImageTable::Last) {
        std::fprintf(stderr, "the dialer sent %zu replies, not a ready answer and %d echoes\n",
                     replies.size(), ImageTable::Last);
        return false;
    }
    std::vector<double> turnaround;
    double lateness = 0;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        lateness += Milliseconds(replies[i].sent - replies[i].due).count();
        if (i > 0) {
            turnaround.push_back(Milliseconds(replies[i].heard - replies[i - 1].sent).count());
        }
    }
    double turnaroundSum = 0;
    for (double t : turnaround) {
        turnaroundSum += t;
    }
    const Milliseconds took = ended - started;
    const Milliseconds limit = lineLimit();
    const Milliseconds over = took - limit;

    std::printf("%s: %d records at %d baud\n", title.c_str(), ImageTable::Last, TVaComm::BaudRate);
    std::printf("  whole transfer     %9.3f ms   ratio to the line limit %.4f\n", took.count(),
                took / limit);
    std::printf("  line limit         %9.3f ms   (first tick, then every byte at 9600 baud)\n",
                limit.count());
    std::printf("  first wake-up byte %9.3f ms   after the start (tick due at %lld ms)\n",
                Milliseconds(replies.front().heard - started).count(),
                static_cast<long long>(TfOdoslat::WakeUpInterval.count()));
    std::printf("  over the limit     %9.3f ms   of which the dialer's late replies %.3f ms,\n",
                over.count(), lateness);
    std::printf("                                    the programmer's own share %.3f ms\n",
                over.count() - lateness);
    std::printf("  turnaround/frame   median %.4f ms, p99 %.4f ms, sum %.3f ms (ratio to the "
                "line limit %.5f)\n",
                quantile(turnaround, 0.5), quantile(turnaround, 0.99), turnaroundSum,
                turnaroundSum / limit.count());
    std::printf(
        "                     (a reply's last byte out to the next frame's first byte in)\n");
    return true;
}
