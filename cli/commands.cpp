/*
 * Carries out one parsed command line and turns its outcome into the process's exit status.
 * runCommand hands the Invocation to run, which either does the work here or passes it to a
 * command's own function. The commands that need an image of the configuration file go through
 * builtImage, so a refused value stops them before they write a result. Failures travel as
 * exceptions up to runCommand, the one place where they become a message and a number. The two
 * predicates at the end answer questions about an Invocation without running it.
 */
#include "commands.h"

#include "configuration.h"
#include "diffcommand.h"
#include "doctorcommand.h"
#include "historycommand.h"
#include "numberscommand.h"
#include "porttable.h"
#include "sendcommand.h"
#include "sitescommand.h"
#include "terminal.h"

#include "core/describe.h"
#include "core/sendframe.h"
#include "sheet/handoversheet.h"
#include "store/devicemap.h"

#include "buildinfo.h"

#include <QFileInfo>

#include <optional>
#include <vector>

namespace {

// The configuration file opened, checked and built as Send would.
ImageTable builtImage(const Invocation& invocation, const Clock& clock = systemLocalTime) {
    ImageTable table;
    // The findings are said, and a refused value throws, before build is reached, so the table is
    // filled only from a configuration that passed.
    checkedConfiguration(invocation).build(table, clock);
    return table;
}

// Success is simply that builtImage returned. Findings that are not refusals are still printed by
// then, so a file can draw warnings and be called fine; quiet drops only this last line, not the
// warnings.
void check(const Invocation& invocation) {
    builtImage(invocation);
    if (!invocation.quiet) {
        writeOut(invocation.file.toStdString() + ": fine, " + std::to_string(ImageTable::Last) +
                 " records\n");
    }
}

void frames(const Invocation& invocation) {
    // The empty LocalTime is only a filler: the lambda that returns it is chosen just when --clock
    // was given. A fixed clock makes the clock record, and so the frames, repeatable from run to
    // run.
    const LocalTime fixed = invocation.clock.value_or(LocalTime{});
    const Clock clock = invocation.clock ? Clock([fixed] { return fixed; }) : systemLocalTime;
    for (const FrameBytes& frame : framesOf(builtImage(invocation, clock))) {
        writeOut(hexText(frame) + "\n");
    }
}

// The bare names, one a line, which scripts read; with --long a table.
void ports(const Invocation& invocation, const SystemPortNames& systemPorts) {
    SettingsStore store(settingsStorePath(invocation));
    const std::vector<std::string> names = portList(systemPorts(), store);
    if (invocation.longList) {
        writeOut(portTable(portDetails(names)));
        return;
    }
    for (const std::string& name : names) {
        writeOut(name + "\n");
    }
}

// What an archived unit's sheet says under its title unless --note says
// otherwise: the site and the label, and the port.
QString unitNote(const UnitRecord& unit) {
    // Empty parts are left out and a label equal to the site is said once: site "Depot", label
    // "Depot" and port "COM3" give "Depot, port COM3".
    QStringList parts;
    for (const QString& part : {unit.site, unit.label}) {
        if (!part.isEmpty() && !parts.contains(part)) {
            parts << part;
        }
    }
    parts << QStringLiteral("port ") + unit.port;
    return parts.join(QStringLiteral(", "));
}

// The handover sheet of the image Send would write now, or of the one an
// archived unit's dialer received.
void sheet(const Invocation& invocation) {
    std::optional<UnitRecord> unit;
    if (!invocation.unit.isEmpty()) {
        unit = archivedUnit(invocation, invocation.unit);
    }
    // With an archived unit the configuration file is not opened, so no findings are said; file
    // name, time and note below then come from the unit too.
    const ImageTable table = unit ? unitImage(*unit) : builtImage(invocation);
    const SheetHeading heading{QFileInfo(unit ? unit->file : invocation.file).fileName(),
                               unit ? unit->time : QDateTime::currentDateTime(),
                               unit && invocation.note.isEmpty() ? unitNote(*unit)
                                                                 : invocation.note,
                               {},
                               {},
                               {}};
    HandoverSheet document(table, heading, shownCodePage(invocation));
    // "-" means standard output and is always HTML. A name ending in .pdf in any case, such as
    // "Plan.PDF", becomes a PDF, and every other name gets HTML; the page size matters only to the
    // PDF.
    if (invocation.output == QLatin1String("-")) {
        writeOut(document.html().toStdString());
    } else if (invocation.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        document.writePdf(invocation.output,
                          invocation.letterPages ? QPageSize::Letter : QPageSize::A4,
                          invocation.file);
    } else {
        writeDocumentFile(invocation.output, document.html().toUtf8(), invocation.file);
    }
}

// Commands with more than one good outcome return their own code; the others break out to Success
// and signal trouble only by throwing.
ExitCode run(const Invocation& invocation, const SystemPortNames& systemPorts) {
    switch (invocation.command) {
    case Command::Help:
        writeOut(usageText(invocation.helpTopic).toStdString());
        break;
    case Command::Version:
        writeOut("tarvik-programmer " + std::string(ProgrammerVersion) + "\n");
        break;
    case Command::Send:
        return sendCommand(invocation, systemPorts);
    case Command::Check:
        check(invocation);
        break;
    case Command::Describe:
        writeOut(describeImage(builtImage(invocation), shownCodePage(invocation)));
        break;
    case Command::Frames:
        frames(invocation);
        break;
    case Command::Ports:
        ports(invocation, systemPorts);
        break;
    case Command::Sheet:
        sheet(invocation);
        break;
    case Command::Diff:
        return diffCommand(invocation);
    case Command::Numbers:
        numbersCommand(invocation);
        break;
    case Command::Doctor:
        return doctorCommand(invocation, systemPorts);
    case Command::History:
        return historyCommand(invocation);
    case Command::Sites:
        sitesCommand(invocation);
        break;
    case Command::Window:
    case Command::UsageError:
        writeErr(usageErrorText(invocation.error).toStdString());
        return ExitCode::Usage;
    }
    return ExitCode::Success;
}

} // namespace

// A sheet counts even when its output is HTML, since the same HandoverSheet lays it out.
bool drawsDocuments(const Invocation& invocation) {
    return invocation.command == Command::Sheet ||
           (invocation.command == Command::Send && !invocation.sheetFolder.isEmpty());
}

// Doctor counts as well when no --port is given. For send, --all-ports wins over named ports: with
// both, the ports are still listed.
bool listsPorts(const Invocation& invocation) {
    return invocation.command == Command::Window || invocation.command == Command::Ports ||
           (invocation.command == Command::Doctor && invocation.ports.isEmpty()) ||
           (invocation.command == Command::Send &&
            (invocation.ports.isEmpty() || invocation.allPorts));
}

int runCommand(const Invocation& invocation, const SystemPortNames& systemPorts) {
    try {
        const ExitCode code = run(invocation, systemPorts);
        // Flushed inside the try, so an exception from it gives a failing status instead of the
        // code already obtained.
        flushOut();
        return static_cast<int>(code);
    } catch (const CommandFailure& failure) {
        // An empty message means the command has already said what was wrong, as
        // checkedConfiguration does for refused values; only the status is left to pass on.
        if (*failure.what() != '\0') {
            report(failure);
        }
        return static_cast<int>(failure.code);
    } catch (const std::exception& error) {
        report(error);
        return static_cast<int>(ExitCode::FileError);
    }
}
