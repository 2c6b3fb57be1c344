/*
 * Carries out the history actions on an archive of unit records. historyCommand settles the
 * location, opens the archive there and runs one action; Show and Diff rebuild a unit's image from
 * its stored configuration text through unitImage and put it into words. Usage errors leave as a
 * CommandFailure from usageFailure, so the status returned here is Success or, from Diff alone,
 * Different.
 */
#include "historycommand.h"

#include "configuration.h"
#include "terminal.h"
#include "unitlog.h"

#include "archive/archive.h"
#include "core/compare.h"
#include "core/describe.h"
#include "store/configfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace {

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// "Hotel Tatra/cellar", the site and the unit's label as far as given.
QString siteAndUnit(const UnitRecord& unit) {
    // With one of the two missing the other stands alone, with both missing a dash, and a label
    // equal to the site is shown once.
    if (unit.site.isEmpty() || unit.label.isEmpty() || unit.site == unit.label) {
        return orDash(unit.site.isEmpty() ? unit.label : unit.site);
    }
    return unit.site + '/' + unit.label;
}

QString shownTime(const UnitRecord& unit) {
    return unit.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString listLine(const UnitRecord& unit) {
    // The id and the SHA-256 are cut to keep a unit on one line; unitFields and the CSV rows give
    // them whole.
    return QStringList{
        unit.id.left(8), shownTime(unit),      siteAndUnit(unit), QFileInfo(unit.file).fileName(),
        unit.result,     unit.sha256.left(12), unit.port,         unit.user + '@' + unit.host}
        .join(QStringLiteral("  "));
}

// Every field of the unit but its configuration, a line each.
QString unitFields(const UnitRecord& unit) {
    // The time carries its zone and the UTC time as well, because a local time alone is ambiguous
    // in the hour that repeats when summer time ends.
    const std::pair<const char*, QString> fields[] = {
        {"Unit", unit.id},
        {"Time", shownTime(unit) + ' ' + unit.time.toString(QStringLiteral("t")) + " (" +
                     unit.time.toUTC().toString(Qt::ISODate) + ")"},
        {"Site", orDash(unit.site)},
        {"Label", orDash(unit.label)},
        {"File", unit.file},
        {"Result", unit.result},
        {"Record", QStringLiteral("%1 of 239").arg(unit.record)},
        {"Seconds", QString::number(unit.seconds, 'f', 1)},
        {"SHA-256", unit.sha256},
        {"Port", unit.port},
        {"Operator", unit.user + '@' + unit.host},
        {"Programmer", unit.version},
        {"Clock", unit.clock},
        {"Note", orDash(unit.note)},
    };
    QString text;
    for (const auto& [name, value] : fields) {
        // The negative width pads on the right to 11 characters, the length of the longest name
        // with its colon, "Programmer:". A longer name would push its value out of line.
        text += QStringLiteral("%1 %2\n").arg(QLatin1String(name) + ':', -11).arg(value);
    }
    return text;
}

QString csvRow(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        quoted << csvField(field);
    }
    return quoted.join(QLatin1Char(',')) + '\n';
}

void list(Archive& archive, const Invocation& invocation) {
    UnitQuery query;
    query.site = invocation.site;
    query.label = invocation.unit;
    query.file = invocation.fileFilter;
    query.since = invocation.since;
    query.until = invocation.until;
    query.result = invocation.result;
    const std::vector<UnitRecord> units = archive.units(query);
    // The header row goes out even when no unit matches. Its order is that of the fields in the
    // loop below, so a column added to one must be added to the other at the same place.
    if (invocation.csv) {
        writeOut(
            csvRow({"id", "time_utc", "time_local", "site", "label", "file", "result", "record",
                    "seconds", "sha256", "port", "user", "host", "version", "clock", "note"})
                .toStdString());
    }
    bool first = true;
    for (const UnitRecord& unit : units) {
        QString text;
        if (invocation.csv) {
            text = csvRow({unit.id, unit.time.toUTC().toString(Qt::ISODate),
                           unit.time.toString(Qt::ISODate), unit.site, unit.label, unit.file,
                           unit.result, QString::number(unit.record),
                           QString::number(unit.seconds, 'f', 1), unit.sha256, unit.port, unit.user,
                           unit.host, unit.version, unit.clock, unit.note});
        } else if (invocation.longList) {
            // The blank line goes before every unit but the first, so the output neither starts
            // nor ends with one.
            text = (first ? QString() : QStringLiteral("\n")) + unitFields(unit);
        } else {
            text = listLine(unit) + '\n';
        }
        writeOut(text.toStdString());
        first = false;
    }
}

void push(Archive& shared) {
    const Archive local(localArchive());
    // Counted without a query, so it covers all units kept here: 3 new ones among 10 are told as
    // "3 of 10 units pushed".
    const std::size_t held = local.units().size();
    const int added = local.pushTo(shared);
    writeOut(QStringLiteral("%1 of %2 units pushed to %3; the others were there already.\n")
                 .arg(added)
                 .arg(held)
                 .arg(shared.location().text())
                 .toStdString());
}

// The message is written here, so the exception carries only the status and an empty text. Being
// noreturn, it lets chosenArchive go on after its check with a location that is surely set.
[[noreturn]] void usageFailure(const QString& error) {
    writeErr(usageErrorText(error).toStdString());
    throw CommandFailure(ExitCode::Usage, "");
}

} // namespace

ArchiveLocation chosenArchive(const Invocation& invocation) {
    const QString text = invocation.archive.isEmpty() ? archiveSetting() : invocation.archive;
    if (text.isEmpty()) {
        return localArchive();
    }
    // Only a text from --archive or the setting is parsed; the local archive returned above never
    // takes this path.
    const std::optional<ArchiveLocation> location = parseArchiveLocation(text);
    if (!location) {
        usageFailure(
            QStringLiteral("the archive '%1' is neither postgresql://[user@]host[:port]/db "
                           "(the password kept in ~/.pgpass) nor a file")
                .arg(text));
    }
    return *location;
}

// Builds the image afresh from the configuration text in the record, with the recorded clock in
// place of the present time. A clock text that does not parse gives 2000-01-01 00:00, so the same
// record builds with the same clock on any day.
ImageTable unitImage(const UnitRecord& unit) {
    const OpenedConfiguration configuration =
        OpenedConfiguration::ofText(unit.configuration.toStdString());
    const std::optional<LocalTime> clock = parseClockText(unit.clock);
    const LocalTime sent = clock.value_or(LocalTime{2000, 1, 1, 0, 0});
    ImageTable table;
    configuration.build(table, [sent] { return sent; });
    return table;
}

UnitRecord archivedUnit(const Invocation& invocation, const QString& id) {
    return Archive(chosenArchive(invocation)).unit(id);
}

ExitCode historyCommand(const Invocation& invocation) {
    const ArchiveLocation location = chosenArchive(invocation);
    // Checked before the archive is opened, so a push to a local file ends as a usage error
    // without touching that file.
    if (invocation.historyAction == HistoryAction::Push &&
        location.kind != ArchiveLocation::Kind::Shared) {
        usageFailure(QStringLiteral("'history push' needs the shared archive: --archive "
                                    "postgresql://[user@]host[:port]/db, or the setting "
                                    "archive/location"));
    }
    Archive archive(location);
    // The ids are indexed unchecked: Show and Get need at least one in unitIds, Diff two.
    switch (invocation.historyAction) {
    case HistoryAction::List:
        list(archive, invocation);
        break;
    case HistoryAction::Show: {
        const UnitRecord unit = archive.unit(invocation.unitIds[0]);
        writeOut((unitFields(unit) + '\n').toStdString() +
                 describeImage(unitImage(unit), userCodePage()));
        break;
    }
    case HistoryAction::Get:
        // Writes the configuration text as the record holds it, without building an image from it.
        saveConfigurationText(QFile::encodeName(invocation.output).toStdString(),
                              archive.unit(invocation.unitIds[0]).configuration.toStdString());
        break;
    case HistoryAction::Diff: {
        const UnitRecord before = archive.unit(invocation.unitIds[0]);
        const UnitRecord after = archive.unit(invocation.unitIds[1]);
        // Both images with one clock, as diff builds two files.
        UnitRecord sameClock = after;
        // The same configuration sent at two times would otherwise show its clock as a difference.
        // Only the copy is changed; the record itself keeps its own clock.
        sameClock.clock = before.clock;
        const ImageTable was = unitImage(before);
        const ImageTable is = unitImage(sameClock);
        for (const std::string& line : describedDifferences(describedImage(was, userCodePage()),
                                                            describedImage(is, userCodePage()))) {
            writeOut(line + "\n");
        }
        // The status compares the SHA-256 values stored in the records; the lines printed above do
        // not enter into it.
        return before.sha256 == after.sha256 ? ExitCode::Success : ExitCode::Different;
    }
    case HistoryAction::Push:
        push(archive);
        break;
    }
    return ExitCode::Success;
}
