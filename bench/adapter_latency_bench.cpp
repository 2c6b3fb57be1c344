// What a USB adapter's latency timer costs a transfer: the command line's
// `send` of a full configuration to the simulated dialer paced at 9600 baud
// and playing an adapter whose timer passes the dialer's bytes on every 1, 4
// and 16 ms (16 ms: many FTDI cables as they come; 1 ms: the same cable with
// low latency), beside the line's own limit, in turns so that each sees the
// same machine. Per record, the dialer's time from one frame to the next,
// against the line's time for a frame and its echo.

#include "dialersim.h"
#include "median.h"
#include "transferfigures.h"
#include "valuesatlimit.h"

#include "core/image.h"
#include "core/memoryfields.h"
#include "core/sendframe.h"
#include "link/serialport/vacomm.h"
#include "store/configfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::array<int, 3> Latencies = {1, 4, 16};
constexpr int DefaultRounds = 3;

using Milliseconds = std::chrono::duration<double, std::milli>;

struct Run {
    double seconds = 0;   // the program, from its start to its exit
    double perRecord = 0; // ms, median from one frame's first byte to the next one's
};

Run send(const QString& file, int latency, const QTemporaryDir& folder) {
    const QString registry = folder.filePath("registry.reg");
    const QString timings = folder.filePath("timings.txt");
    QElapsedTimer took;
    double seconds = 0;
    {
        DialerSimProcess dialer(registry, {"--pace", "--adapter-latency", QString::number(latency),
                                           "--timings", timings});
        QProcess process;
        took.start();
        process.start(QStringLiteral(PROGRAMMER_PATH),
                      {"send", file, "--port", dialer.ownPort(), "--registry", registry});
        process.waitForFinished(120000);
        seconds = took.elapsed() / 1000.0;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::fprintf(stderr, "send failed: exit %d\n%s", process.exitCode(),
                         process.readAllStandardError().constData());
            std::exit(1);
        }
    } // the dialer writes its timings as it ends
    const std::vector<ReplyTiming> replies = readReplyTimings(timings);
    if (replies.size() != 1 + ImageTable::Last) {
        std::fprintf(stderr, "%zu replies, not one ready answer and one echo a record\n",
                     replies.size());
        std::exit(1);
    }
    std::vector<double> cycles;
    for (std::size_t i = 2; i < replies.size(); ++i) {
        cycles.push_back(Milliseconds(replies[i].heard - replies[i - 1].heard).count());
    }
    return {seconds, median(cycles)};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    QTemporaryDir folder;
    const QString file = folder.filePath("full.kst");
    {
        MemoryFields fields;
        fillEveryFieldToItsLimit(fields);
        saveConfiguration(fields, file.toStdString());
    }

    std::array<std::vector<double>, Latencies.size()> seconds;
    std::array<std::vector<double>, Latencies.size()> perRecord;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < Latencies.size(); ++i) {
            const Run run = send(file, Latencies[i], folder);
            seconds[i].push_back(run.seconds);
            perRecord[i].push_back(run.perRecord);
        }
    }

    const double limit = lineLimit().count();
    const double lineRecord =
        Milliseconds(
            std::chrono::duration<double>((SendFrame::Size + ReplySize) * 10.0 / TVaComm::BaudRate))
            .count();
    std::printf("send of a full configuration at %d baud through an adapter's latency timer, "
                "median of %d\n",
                TVaComm::BaudRate, rounds);
    std::printf("  timer   send (start to exit)  ratio to limit   per record   ratio to line\n");
    std::array<double, Latencies.size()> whole{};
    std::array<double, Latencies.size()> record{};
    for (std::size_t i = 0; i < Latencies.size(); ++i) {
        whole[i] = median(seconds[i]);
        record[i] = median(perRecord[i]);
        std::printf("  %2d ms   %8.3f s            %6.3f         %6.2f ms     %6.3f\n",
                    Latencies[i], whole[i], whole[i] / limit, record[i], record[i] / lineRecord);
    }
    std::printf("  line    %8.3f s            %6.3f         %6.2f ms     %6.3f\n", limit, 1.0,
                lineRecord, 1.0);
    const std::size_t slow = Latencies.size() - 1;
    const double saved = record[slow] - record[0];
    std::printf("  low latency on a %d ms cable (%d ms): %.2f ms a record, %.2f s over %d records; "
                "the whole send %.3f s shorter (%.0f %%)\n",
                Latencies[slow], Latencies[0], saved, saved * ImageTable::Last / 1000.0,
                ImageTable::Last, whole[slow] - whole[0],
                100.0 * (whole[slow] - whole[0]) / whole[slow]);
    return 0;
}
