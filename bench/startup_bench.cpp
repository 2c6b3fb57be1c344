// Start-up of the programmer against an empty Qt Widgets window, both started
// as processes in the same run, offscreen: the time from exec to the window
// shown and painted, and the peak resident memory, as medians of alternating
// runs.
//   startup_bench [runs]
#include "median.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Start {
    double milliseconds;
    double peakMiB;
};

// Runs a probe and times it from the spawn to its line on standard output.
Start run(const std::string& probe, const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv{const_cast<char*>(probe.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, probe.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    close(pipeEnds[1]);
    char line[16];
    const ssize_t got = read(pipeEnds[0], line, sizeof line);
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    close(pipeEnds[0]);
    posix_spawn_file_actions_destroy(&actions);

    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not show its window\n", probe.c_str());
        std::exit(1);
    }
    return {took.count(), usage.ru_maxrss / 1024.0};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QDir folder(QCoreApplication::applicationDirPath());
    const std::string probe = folder.filePath("startup_probe").toStdString();
    const std::string empty = folder.filePath("startup_empty").toStdString();
    QTemporaryDir store; // the programmer's settings store, never the machine's
    // A runtime folder of the run's own, so the probes start without a warning.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(store.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", store.path().toLocal8Bit().constData(), 1);
    }

    std::vector<double> windowMs, windowMiB, emptyMs, emptyMiB;
    for (int i = 0; i < runs; ++i) {
        const Start reference = run(empty, {});
        const Start window = run(probe, {store.filePath("registry.reg").toStdString()});
        emptyMs.push_back(reference.milliseconds);
        emptyMiB.push_back(reference.peakMiB);
        windowMs.push_back(window.milliseconds);
        windowMiB.push_back(window.peakMiB);
    }
    const double ms = median(windowMs), refMs = median(emptyMs);
    const double mib = median(windowMiB), refMiB = median(emptyMiB);
    std::printf("start-up, exec to the window shown, offscreen (medians of %d runs)\n", runs);
    std::printf("  main window   %7.1f ms   empty window %7.1f ms   ratio %.2f\n", ms, refMs,
                ms / refMs);
    std::printf("  peak RSS      %7.1f MiB  empty window %7.1f MiB  ratio %.2f\n", mib, refMiB,
                mib / refMiB);
    return 0;
}
