// The command line's send of a full configuration to 1, 2, 4 and 8 simulated
// dialers at once, each paced at 9600 baud: the whole program's wall time
// for each count against the single dialer's, measured in turns in the same
// run, with the programmer's CPU time per dialer and its turnaround per frame
// (from the last byte of a reply on the line to the first byte of the next
// frame at the dialer), and the frames written again in all its runs (an
// echo late beyond the wait). Other counts may be given as arguments.

#include "dialersim.h"
#include "median.h"
#include "transferfigures.h"
#include "valuesatlimit.h"

#include "core/image.h"
#include "core/memoryfields.h"
#include "link/serialport/vacomm.h"
#include "store/configfile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int Rounds = 3;

using Milliseconds = std::chrono::duration<double, std::milli>;

struct Run {
    double wall = 0;                 // seconds, program start to exit
    double cpu = 0;                  // seconds of user and system time
    std::vector<double> turnarounds; // ms, every frame of every dialer
    int extraReplies = 0; // beyond a ready answer and an echo a record: frames written again
};

// The programmer's environment without a display.
std::vector<char*> environmentWithoutDisplay() {
    std::vector<char*> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
            !text.starts_with("QT_QPA_PLATFORM=")) {
            kept.push_back(*entry);
        }
    }
    kept.push_back(nullptr);
    return kept;
}

// The whole program, its messages to /dev/null; its own resource use from
// wait4, so that nothing else the benchmark runs is counted.
Run runProgrammer(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PROGRAMMER_PATH));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> environment = environmentWithoutDisplay();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    const auto started = BenchClock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, PROGRAMMER_PATH, &actions, nullptr, argv.data(), environment.data()) !=
        0) {
        std::fprintf(stderr, "the programmer did not start\n");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> wall = BenchClock::now() - started;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "send failed: status %d\n", status);
        std::exit(1);
    }
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {wall.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime), {}};
}

// `count` fresh dialers at 9600 baud, programmed at once.
Run sendToDialers(int count, const QString& file, const QTemporaryDir& folder) {
    const QString registry = folder.filePath("registry.reg");
    std::vector<std::unique_ptr<DialerSimProcess>> dialers;
    std::vector<std::string> arguments{"send", file.toStdString(), "--registry",
                                       registry.toStdString()};
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("dialer%1").arg(i + 1);
        dialers.push_back(std::make_unique<DialerSimProcess>(
            registry, QStringList{"--pace", "--timings", folder.filePath(name + ".timings")},
            name));
        arguments.push_back("--port");
        arguments.push_back(dialers.back()->ownPort().toStdString());
    }
    Run run = runProgrammer(arguments);
    for (int i = 0; i < count; ++i) {
        dialers[static_cast<std::size_t>(i)]->stop(); // it writes its timings as it ends
        const std::vector<ReplyTiming> replies =
            readReplyTimings(folder.filePath(QStringLiteral("dialer%1.timings").arg(i + 1)));
        if (replies.size() < 1 + ImageTable::Last) {
            std::fprintf(stderr, "dialer %d sent %zu replies, fewer than %d\n", i + 1,
                         replies.size(), 1 + ImageTable::Last);
            std::exit(1);
        }
        run.extraReplies += static_cast<int>(replies.size()) - (1 + ImageTable::Last);
        for (std::size_t r = 1; r < replies.size(); ++r) {
            run.turnarounds.push_back(Milliseconds(replies[r].heard - replies[r - 1].sent).count());
        }
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) {
        counts = {1, 2, 4, 8};
    }
    if (std::ranges::find(counts, 1) == counts.end()) {
        counts.insert(counts.begin(), 1); // the reference
    }
    QTemporaryDir folder;
    const QString file = folder.filePath("full.kst");
    {
        MemoryFields fields;
        fillEveryFieldToItsLimit(fields);
        saveConfiguration(fields, file.toStdString());
    }

    // In turns, so that every count sees the same machine.
    std::map<int, std::vector<Run>> runs;
    for (int round = 0; round < Rounds; ++round) {
        for (const int count : counts) {
            runs[count].push_back(sendToDialers(count, file, folder));
        }
    }

    auto wallOf = [&](int count) {
        std::vector<double> walls;
        for (const Run& run : runs[count]) {
            walls.push_back(run.wall);
        }
        return median(walls);
    };
    const double single = wallOf(1);
    const double limit = lineLimit().count();
    std::printf("send of a full configuration to N dialers at once, %d baud each, median of %d "
                "runs in turns\n",
                TVaComm::BaudRate, Rounds);
    std::printf("  line-rate limit of one dialer %.3f s (first tick, then every byte)\n", limit);
    std::printf("  %3s  %9s  %9s  %14s  %32s  %s\n", "N", "wall", "N / one", "CPU per dialer",
                "turnaround per frame", "frames again");
    for (const int count : counts) {
        std::vector<double> cpu;
        std::vector<double> turnarounds;
        int extra = 0;
        for (const Run& run : runs[count]) {
            extra += run.extraReplies;
            cpu.push_back(run.cpu / count);
            turnarounds.insert(turnarounds.end(), run.turnarounds.begin(), run.turnarounds.end());
        }
        const double wall = wallOf(count);
        std::printf("  %3d  %7.3f s  %9.3f  %11.1f ms  median %7.3f ms, p99 %8.3f ms  %d\n", count,
                    wall, wall / single, median(cpu) * 1000, quantile(turnarounds, 0.5),
                    quantile(turnarounds, 0.99), extra);
    }
    return 0;
}
