#include "commands.h"

#include "configuration.h"
#include "interrupt.h"
#include "progress.h"
#include "terminaltransfer.h"
#include "unitlog.h"

#include "core/describe.h"
#include "core/error.h"
#include "link/vacomm.h"
#include "store/portmemory.h"
#include "store/settingsstore.h"
#include "ui/errorbox.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

#ifndef TARVIK_VERSION
#error "TARVIK_VERSION names the programmer's version"
#endif

namespace {

void writeOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void writeErr(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string bytesOf(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// A message as the window's error box shows it, on a line of its own.
void report(const std::string& message) {
    writeErr(errorBoxText(message).toLatin1().toStdString() + "\n");
}

std::string registryOf(const Invocation& invocation) {
    return invocation.registry.isEmpty() ? SettingsStore::defaultPath()
                                         : bytesOf(invocation.registry);
}

std::string pathOf(const QString& file) {
    return QFile::encodeName(file).toStdString();
}

// The configuration file opened and built as Send would, with the clock given.
struct BuiltImage {
    std::optional<OpenedConfiguration> configuration;
    ImageTable table;
};

bool build(const Invocation& invocation, const Clock& clock, BuiltImage& image) {
    try {
        image.configuration.emplace(pathOf(invocation.file));
        image.configuration->build(image.table, clock);
        return true;
    } catch (const AppError& error) {
        report(error.what());
        return false;
    }
}

int check(const Invocation& invocation) {
    BuiltImage image;
    return static_cast<int>(build(invocation, systemLocalTime, image) ? ExitCode::Success
                                                                      : ExitCode::FileError);
}

int frames(const Invocation& invocation) {
    BuiltImage image;
    const LocalTime fixed = invocation.clock.value_or(LocalTime{});
    const Clock clock = invocation.clock ? Clock([fixed] { return fixed; }) : systemLocalTime;
    if (!build(invocation, clock, image)) {
        return static_cast<int>(ExitCode::FileError);
    }
    for (const FrameBytes& frame : framesOf(image.table)) {
        writeOut(hexText(frame) + "\n");
    }
    return static_cast<int>(ExitCode::Success);
}

int describe(const Invocation& invocation) {
    BuiltImage image;
    if (!build(invocation, systemLocalTime, image)) {
        return static_cast<int>(ExitCode::FileError);
    }
    writeOut(describeImage(image.table));
    return static_cast<int>(ExitCode::Success);
}

int ports(const Invocation& invocation) {
    std::vector<std::string> names;
    TVaComm(registryOf(invocation)).ListPortNames(names);
    for (const std::string& name : names) {
        writeOut(name + "\n");
    }
    return static_cast<int>(ExitCode::Success);
}

// The port the window selects at start: the remembered one when it agrees
// with the port list, else the first; none without ports. A remembered value
// that cannot be read is reported, and the first port taken, as the window
// does.
std::string restoredPortName(const TVaComm& comm, const std::string& registry) {
    std::vector<std::string> names;
    comm.ListPortNames(names);
    int position = names.empty() ? -1 : 0;
    try {
        SettingsStore store(registry);
        position = restoredPortPosition(names, store);
    } catch (const AppError& error) {
        report(error.what());
    }
    return position < 0 ? std::string() : names[static_cast<std::size_t>(position)];
}

const char* resultWord(TransferOutcome::Result result) {
    switch (result) {
    case TransferOutcome::Result::Programmed:
        return "programmed";
    case TransferOutcome::Result::Interrupted:
        return "interrupted";
    default:
        return "stopped";
    }
}

enum class NextUnit { Go, Stop };

// Between two units of a batch: Enter goes on; q, the end of the input or
// Ctrl+C stops.
NextUnit askForNextUnit(InterruptSignal& interrupt) {
    writeErr("Connect the next dialer and press Enter (or q to stop).\n");
    std::string line;
    for (;;) {
        pollfd waits[] = {{STDIN_FILENO, POLLIN, 0}, {interrupt.descriptor(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            continue; // a signal broke the wait; the pipe tells which
        }
        if (interrupt.take()) {
            return NextUnit::Stop;
        }
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1) {
            return NextUnit::Stop;
        }
        if (c == '\n') {
            return line.find_first_of("qQ") == std::string::npos ? NextUnit::Go : NextUnit::Stop;
        }
        line += c;
    }
}

int send(const Invocation& invocation) {
    BuiltImage image;
    if (!build(invocation, systemLocalTime, image)) {
        return static_cast<int>(ExitCode::FileError);
    }
    std::unique_ptr<UnitLog> log;
    try {
        if (!invocation.logPath.isEmpty()) {
            log = std::make_unique<UnitLog>(invocation.logPath);
        }
    } catch (const AppError& error) {
        report(error.what());
        return static_cast<int>(ExitCode::FileError);
    }
    const std::string registry = registryOf(invocation);
    TVaComm comm(registry);
    const std::string port =
        invocation.port.isEmpty() ? restoredPortName(comm, registry) : bytesOf(invocation.port);
    const std::string digest = configurationDigest(image.table);
    const QString file = QFileInfo(invocation.file).absoluteFilePath();
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    InterruptSignal interrupt;

    for (int programmed = 0;;) {
        image.configuration->build(image.table, systemLocalTime); // a fresh clock record
        try {
            comm.ClosePort();
            comm.setDeviceName(port);
            comm.OpenPort();
        } catch (const AppError& error) {
            report(error.what());
            return static_cast<int>(ExitCode::PortError);
        }
        ProgressReport progress(terminal, writeErr);
        TerminalTransfer transfer(comm, image.table, progress, interrupt);
        transfer.setAnswerTimeout(invocation.answerTimeout);
        const TransferOutcome outcome = transfer.run();
        if (log) {
            try {
                log->append({QDateTime::currentDateTime(), file, digest,
                             QString::fromLatin1(resultWord(outcome.result)), outcome.recordReached,
                             outcome.took.count()});
            } catch (const AppError& error) {
                report(error.what());
            }
        }
        if (outcome.result != TransferOutcome::Result::Programmed) {
            report(outcome.message);
            return static_cast<int>(ExitCode::TransferStopped);
        }
        char took[64];
        std::snprintf(took, sizeof took, "Dialer programmed in %.1f s.\n", outcome.took.count());
        writeErr(took);
        if (!invocation.repeat) {
            return static_cast<int>(ExitCode::Success);
        }
        writeErr("Dialers programmed: " + std::to_string(++programmed) + ".\n");
        if (askForNextUnit(interrupt) == NextUnit::Stop) {
            return static_cast<int>(ExitCode::Success);
        }
    }
}

int runOne(const Invocation& invocation) {
    switch (invocation.command) {
    case Command::Help:
        writeOut(bytesOf(usageText()));
        return static_cast<int>(ExitCode::Success);
    case Command::Version:
        writeOut("tarvik-programmer " TARVIK_VERSION "\n");
        return static_cast<int>(ExitCode::Success);
    case Command::Send:
        return send(invocation);
    case Command::Check:
        return check(invocation);
    case Command::Frames:
        return frames(invocation);
    case Command::Ports:
        return ports(invocation);
    case Command::Describe:
        return describe(invocation);
    case Command::Window:
    case Command::UsageError:
        break;
    }
    writeErr(bytesOf(invocation.error) + "\n" + bytesOf(usageText()));
    return static_cast<int>(ExitCode::Usage);
}

} // namespace

int runCommand(const Invocation& invocation) {
    try {
        return runOne(invocation);
    } catch (const std::exception& error) {
        report(error.what());
        return static_cast<int>(ExitCode::FileError);
    }
}
