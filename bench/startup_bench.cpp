// Start-up of the programmer, from its start to its window's first frame on
// the screen, against a window of the same size holding one label and against
// the floor program that builds the programmer's widget tree with bare Qt
// controls. Each is a process of its own, started in turn in the same run;
// the programmer is started through its real main. Under an X server of the
// benchmark's own (Xvfb) when the machine has one, else offscreen. Prints the
// medians of the time to the first frame and of the peak resident memory once
// the start is done and the program waits for the user (the second pages
// built), and their ratios to the one-label window; beside them the peak of
// the whole run, to the end of the program.
//   startup_bench [runs]   (at least 15; 21 unless given)
#include "median.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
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
    double idlePeakMiB;
    double exitPeakMiB;
};

struct Program {
    const char* title;
    std::vector<std::string> argv;
    std::vector<double> milliseconds;
    std::vector<double> idlePeakMiB;
    std::vector<double> exitPeakMiB;
};

std::vector<char*> argumentsOf(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    return arguments;
}

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// Starts a program and reads the moment of its first frame and its peak
// resident memory once idle from its standard output (see firstdrawn.cpp);
// the time is counted from the spawn.
Start run(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        fail("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> arguments = argumentsOf(argv);

    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) {
        fail("posix_spawn");
    }
    close(pipeEnds[1]);
    posix_spawn_file_actions_destroy(&actions);
    std::string output;
    char buffer[64];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);

    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    long long drawn = 0;
    long idlePeakKiB = 0;
    if (std::sscanf(output.c_str(), "drawn %lld idle peak %ld", &drawn, &idlePeakKiB) != 2 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not draw its window\n", arguments[0]);
        std::exit(1);
    }
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(drawn)) - started;
    return {took.count(), idlePeakKiB / 1024.0, usage.ru_maxrss / 1024.0};
}

// An X server of the run's own on a display it picks itself; its number is
// set as DISPLAY. Nothing when the machine has no Xvfb.
pid_t startXServer() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        return 0;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        fail("pipe");
    }
    const std::vector<std::string> argv{
        xvfb.toStdString(), "-displayfd", std::to_string(pipeEnds[1]),
        "-screen",          "0",          "1280x1024x24",
        "-nolisten",        "tcp"};
    std::vector<char*> arguments = argumentsOf(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t server = 0;
    if (posix_spawn(&server, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) {
        fail("posix_spawn Xvfb");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string display;
    char buffer[16];
    for (ssize_t got; display.find('\n') == std::string::npos &&
                      (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        display.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (display.find('\n') == std::string::npos) {
        std::fputs("Xvfb did not start\n", stderr);
        std::exit(1);
    }
    display.resize(display.find('\n'));
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return server;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(15, std::atoi(argv[1])) : 21;
    const pid_t server = startXServer();
    if (server == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const QDir folder(QCoreApplication::applicationDirPath());
    QTemporaryDir store; // the programmer's settings store, never the machine's
    // A runtime folder of the run's own, so the programs start without a warning.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(store.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", store.path().toLocal8Bit().constData(), 1);
    }
    const auto path = [&](const char* name) { return folder.filePath(name).toStdString(); };
    std::vector<Program> programs{
        {"one-label window", {path("startup_label")}, {}, {}, {}},
        {"main window",
         {path("startup_probe"), "--registry", store.filePath("registry.reg").toStdString()},
         {},
         {},
         {}},
        {"bare-tree floor", {path("startup_floor")}, {}, {}, {}},
    };
    for (int i = 0; i < runs; ++i) {
        for (Program& program : programs) {
            const Start start = run(program.argv);
            program.milliseconds.push_back(start.milliseconds);
            program.idlePeakMiB.push_back(start.idlePeakMiB);
            program.exitPeakMiB.push_back(start.exitPeakMiB);
        }
    }
    if (server != 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }

    std::printf("start-up, start to the first frame on the screen, %s (medians of %d runs)\n",
                server != 0 ? "under Xvfb" : "offscreen: no Xvfb on this machine", runs);
    const double referenceMs = median(programs[0].milliseconds);
    const double referenceIdle = median(programs[0].idlePeakMiB);
    const double referenceExit = median(programs[0].exitPeakMiB);
    std::printf("  %-17s %10s %6s   %-25s   %s\n", "", "first drawn", "", "peak RSS once idle",
                "peak RSS to the end");
    for (const Program& program : programs) {
        const double ms = median(program.milliseconds);
        const double idle = median(program.idlePeakMiB);
        const double exit = median(program.exitPeakMiB);
        std::printf(
            "  %-17s %7.1f ms  ratio %.2f   %6.1f MiB  ratio %.2f   %6.1f MiB  ratio %.2f\n",
            program.title, ms, ms / referenceMs, idle, idle / referenceIdle, exit,
            exit / referenceExit);
    }
    return 0;
}
