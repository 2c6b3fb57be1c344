#pragma once

#include "archivefailure.h"
#include "location.h"
#include "unitrecord.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

// A connection to the archive, used from the thread that opened it. Opening
// makes the schema when the database holds none and upgrades an older one, in
// one transaction that other programmers opening the same archive wait for.
// Every failure is an ArchiveFailure.
class Archive {
public:
    static constexpr int SchemaVersion = 2;

    explicit Archive(ArchiveLocation location);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const ArchiveLocation& location() const { return location_; }
    int schemaVersion() const;

    // One unit, in a transaction of its own; whether it was added (a unit
    // whose id the archive holds already is left as it is).
    bool record(const UnitRecord& unit);

    // The units the query asks for, newest first.
    std::vector<UnitRecord> units(const UnitQuery& query = {}) const;

    // The unit whose id is `id`, or the only one whose id starts with it.
    UnitRecord unit(const QString& id) const;

    // Each of this archive's units that `other` lacks, added to it in one
    // transaction; how many were added.
    int pushTo(Archive& other) const;

    // Builds the schema of `version` (for tests of upgrades).
    static void createSchema(ArchiveLocation location, int version);

private:
    Archive(ArchiveLocation location, int version);
    bool shared() const { return location_.kind == ArchiveLocation::Kind::Shared; }
    void connect();
    void upgradeTo(int version);
    void begin() const;
    void commit() const;
    // Adds the unit within the transaction begun, unless its id is held.
    bool insert(const UnitRecord& unit);
    [[noreturn]] void fail(const QString& detail) const;

    ArchiveLocation location_;
    QString connection_;
    QSqlDatabase db_;
};
