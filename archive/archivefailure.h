#pragma once

#include <QString>

#include <stdexcept>

// Why the archive could not be opened, read or written: a kind, where (the
// file or the server's URL) and the database's own words. The message is made
// from these in one place, text().
class ArchiveFailure : public std::runtime_error {
public:
    enum class Kind {
        NoDriver,      // Qt's driver for the database is not installed; `detail` names its package
        CannotOpen,    // the file cannot be opened or made
        NotADatabase,  // the file is there but holds no database
        Unreachable,   // no server answers
        LoginRefused,  // the server answers but does not let us in
        NewerSchema,   // made by a newer programmer; `detail` is its schema version
        Failed,        // a statement failed
        NoSuchUnit,    // `detail` is the unit id asked for
        AmbiguousUnit, // `detail` is the start of several units' ids
    };

    ArchiveFailure(Kind kind, QString where, QString detail);

    Kind kind;
    QString where;
    QString detail;

    QString text() const;
};
