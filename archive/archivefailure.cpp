/*
 * Turns a kind of failure, a place and a detail into one English sentence, used both for what()
 * and for text().
 */
#include "archivefailure.h"

namespace {

// Both values go in through one two-argument arg() call. Chained calls would misread a place that
// itself holds %2, such as a socket folder written as %2Frun, and put the detail there.
QString failureText(ArchiveFailure::Kind kind, const QString& where, const QString& detail) {
    using Kind = ArchiveFailure::Kind;
    switch (kind) {
    case Kind::NoDriver:
        return QStringLiteral("The archive %1 cannot be opened: Qt's database driver for it is "
                              "not installed (install %2)")
            .arg(where, detail);
    case Kind::CannotOpen:
        return QStringLiteral("Unable to open the archive %1 (%2)").arg(where, detail);
    case Kind::NotADatabase:
        return QStringLiteral("%1 is not an archive: the file holds no database (%2)")
            .arg(where, detail);
    case Kind::Unreachable:
        return QStringLiteral("The shared archive %1 cannot be reached (%2)").arg(where, detail);
    case Kind::LoginRefused:
        return QStringLiteral("The shared archive %1 refused the login (%2)").arg(where, detail);
    case Kind::NewerSchema:
        return QStringLiteral("The archive %1 was made by a newer programmer (schema version "
                              "%2); update this one to use it")
            .arg(where, detail);
    case Kind::Failed:
        return QStringLiteral("Unable to use the archive %1 (%2)").arg(where, detail);
    case Kind::NoSuchUnit:
        return QStringLiteral("No unit %2 in the archive %1").arg(where, detail);
    case Kind::AmbiguousUnit:
        return QStringLiteral("Several units in the archive %1 have ids starting %2; give more "
                              "of the id")
            .arg(where, detail);
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // of a kind that has no sentence.
    return {};
}

} // namespace

// The base class is initialised first, so the message is made while the parameters still hold
// their texts; the moves into the members come after.
ArchiveFailure::ArchiveFailure(Kind kind, QString where, QString detail)
    : std::runtime_error(failureText(kind, where, detail).toStdString()), kind(kind),
      where(std::move(where)), detail(std::move(detail)) {}

QString ArchiveFailure::text() const {
    return failureText(kind, where, detail);
}
