/*
 * Fills in what is known of a unit as it ends, leaving the other fields to the caller, and reduces
 * an outcome to one of three words.
 */
#include "unitrecord.h"

#include <QSysInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

QString loginName() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return QString::number(::geteuid());
}

} // namespace

UnitRecord endedUnit() {
    UnitRecord unit;
    unit.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    unit.time = QDateTime::currentDateTime();
    // Fixes the offset in force now: 09:05 at +01:00 stays 09:05 with +01:00, the same instant.
    unit.time = unit.time.toOffsetFromUtc(unit.time.offsetFromUtc());
    unit.user = loginName();
    unit.host = QSysInfo::machineHostName();
    return unit;
}

QString archivedResult(const QString& word) {
    if (word == QLatin1String("programmed") || word == QLatin1String("interrupted")) {
        return word;
    }
    return QStringLiteral("failed");
}
