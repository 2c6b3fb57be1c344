#include "commands.h"

#include "configuration.h"
#include "sendcommand.h"
#include "terminal.h"

#include "core/describe.h"
#include "link/serialport/vacomm.h"

#include <vector>

#ifndef TARVIK_VERSION
#error "TARVIK_VERSION names the programmer's version"
#endif

namespace {

// The configuration file opened, checked and built as Send would.
ImageTable builtImage(const Invocation& invocation, const Clock& clock = systemLocalTime) {
    ImageTable table;
    checkedConfiguration(invocation).build(table, clock);
    return table;
}

void check(const Invocation& invocation) {
    builtImage(invocation);
    if (!invocation.quiet) {
        writeOut(invocation.file.toStdString() + ": fine, " + std::to_string(ImageTable::Last) +
                 " records\n");
    }
}

void frames(const Invocation& invocation) {
    const LocalTime fixed = invocation.clock.value_or(LocalTime{});
    const Clock clock = invocation.clock ? Clock([fixed] { return fixed; }) : systemLocalTime;
    for (const FrameBytes& frame : framesOf(builtImage(invocation, clock))) {
        writeOut(hexText(frame) + "\n");
    }
}

void ports(const Invocation& invocation) {
    std::vector<std::string> names;
    TVaComm(settingsStorePath(invocation)).ListPortNames(names);
    for (const std::string& name : names) {
        writeOut(name + "\n");
    }
}

ExitCode run(const Invocation& invocation) {
    switch (invocation.command) {
    case Command::Help:
        writeOut(usageText().toStdString());
        break;
    case Command::Version:
        writeOut("tarvik-programmer " TARVIK_VERSION "\n");
        break;
    case Command::Send:
        sendCommand(invocation);
        break;
    case Command::Check:
        check(invocation);
        break;
    case Command::Describe:
        writeOut(describeImage(builtImage(invocation)));
        break;
    case Command::Frames:
        frames(invocation);
        break;
    case Command::Ports:
        ports(invocation);
        break;
    case Command::Window:
    case Command::UsageError:
        writeErr((invocation.error + "\n" + usageText()).toStdString());
        return ExitCode::Usage;
    }
    return ExitCode::Success;
}

} // namespace

int runCommand(const Invocation& invocation) {
    try {
        return static_cast<int>(run(invocation));
    } catch (const CommandFailure& failure) {
        if (*failure.what() != '\0') {
            report(failure.what());
        }
        return static_cast<int>(failure.code);
    } catch (const std::exception& error) {
        report(error.what());
        return static_cast<int>(ExitCode::FileError);
    }
}
