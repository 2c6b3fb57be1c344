#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One dialer programmed, or tried, as the archive keeps it.
struct UnitRecord {
    QString id;               // a UUID, without braces
    QDateTime time;           // when the unit ended, with the local offset of the machine
    QByteArray configuration; // the configuration file's text as Save writes it
    QString sha256;           // of the frames without the clock record, as the log has it
    QString file;             // the configuration file's path
    QString port;
    QString label;  // the unit's label; may be empty
    QString site;   // may be empty
    QString result; // "programmed", "failed" or "interrupted"
    int record = 0; // the record reached
    double seconds = 0;
    QString user;
    QString host;
    QString version; // of the programmer
    QString clock;   // the clock record sent, as "24/03/03,09:05"
    QString note;    // why a shared archive's unit is kept here instead; empty otherwise

    bool operator==(const UnitRecord&) const = default;
};

// Which units a listing shows: every condition given must hold. Texts match
// anywhere in the field, without regard to case; the dates are local days,
// both included.
struct UnitQuery {
    QString site{};
    QString label{};
    QString file{};
    QDate since{};
    QDate until{};
    QString result{};
};

// A unit that ends now: a fresh id, the time with the machine's offset, and
// the operator (the login's name and the host).
UnitRecord endedUnit();

// The archive's word for how a unit ended: "programmed", "interrupted", or
// "failed" for any other end.
QString archivedResult(const QString& word);
