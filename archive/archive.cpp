/*
 * Keeps unit records in an SQL table, in a local SQLite file or on a PostgreSQL server, through
 * one Qt connection for each Archive. Building the object connects and then brings the schema up
 * to the version asked for, so the other methods find the tables ready. Writes run between begin()
 * and commit(); a statement that fails goes to fail(), which rolls back and throws an
 * ArchiveFailure. Columns, unitFrom() and insert() share one column order and have to change
 * together.
 */
#include "archive.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <chrono>

namespace {

// How long a local archive another programmer is writing is waited for.
constexpr std::chrono::seconds BusyWait{30};

// One step of the schema for each version, each in the words of both
// databases: {blob} and {real} stand for their types of bytes and of a
// floating-point number.
const std::vector<std::vector<QString>>& schemaSteps() {
    // Step n takes a schema from version n to n + 1, so the list needs SchemaVersion entries and a
    // new one goes at the end. A step already run on existing archives has to stay as it is:
    // upgradeTo() never runs it on them again.
    static const std::vector<std::vector<QString>> steps{
        {
            QStringLiteral("CREATE TABLE units ("
                           "id TEXT PRIMARY KEY, time_utc TEXT NOT NULL, "
                           "time_local TEXT NOT NULL, configuration {blob} NOT NULL, "
                           "sha256 TEXT NOT NULL, file TEXT NOT NULL, port TEXT NOT NULL, "
                           "label TEXT NOT NULL, site TEXT NOT NULL, result TEXT NOT NULL, "
                           "record INTEGER NOT NULL, seconds {real} NOT NULL, "
                           "operator_user TEXT NOT NULL, operator_host TEXT NOT NULL, "
                           "version TEXT NOT NULL, clock TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX units_by_time ON units (time_utc)"),
        },
        {
            // Units kept on this machine for a shared archive that could not
            // be reached say so; sites are looked up by name and result.
            QStringLiteral("ALTER TABLE units ADD COLUMN note TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("CREATE INDEX units_by_site ON units (site, result)"),
        },
    };
    return steps;
}

// The order that units(), unit() and insert() share: unitFrom() reads by position, and insert()
// binds its 17 values in this order. A new column needs a schema step, a placeholder, a value and
// an index to match.
const QString Columns = QStringLiteral(
    "id, time_utc, time_local, configuration, sha256, file, port, label, site, result, record, "
    "seconds, operator_user, operator_host, version, clock, note");

// Qt files connections by name for the whole process, and adding a name again replaces the
// connection that had it. The atomic count keeps names apart, archive-1 and then archive-2, even
// when archives are opened on several threads.
QString connectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("archive-%1").arg(++count);
}

// The last connection error in the server's own words, one line.
QString errorText(const QSqlError& error) {
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.simplified();
}

// Tells a server that does not answer from one that does, by the wording alone: "Connection
// refused" counts as unreachable, "password authentication failed" does not. "No such file" is
// what a missing Unix socket gives.
bool unreachable(const QString& text) {
    for (const char* sign : {"could not connect", "Connection refused", "No such file",
                             "could not translate host name", "timeout expired",
                             "Network is unreachable", "No route to host", "server closed"}) {
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Milliseconds are written out even when zero, so UTC texts have one width and sort as text in
// order of time.
QString timeText(const QDateTime& time) {
    return time.toString(Qt::ISODateWithMs);
}

// Expects a row selected with Columns. Position 1, the UTC time, is passed over: it serves to
// order the rows, and the time is taken from the local text at position 2.
UnitRecord unitFrom(const QSqlQuery& row) {
    UnitRecord unit;
    unit.id = row.value(0).toString();
    unit.time = QDateTime::fromString(row.value(2).toString(), Qt::ISODateWithMs);
    unit.configuration = row.value(3).toByteArray();
    unit.sha256 = row.value(4).toString();
    unit.file = row.value(5).toString();
    unit.port = row.value(6).toString();
    unit.label = row.value(7).toString();
    unit.site = row.value(8).toString();
    unit.result = row.value(9).toString();
    unit.record = row.value(10).toInt();
    unit.seconds = row.value(11).toDouble();
    unit.user = row.value(12).toString();
    unit.host = row.value(13).toString();
    unit.version = row.value(14).toString();
    unit.clock = row.value(15).toString();
    unit.note = row.value(16).toString();
    return unit;
}

// LIKE's own characters in a text looked for, escaped with a backslash.
QString containing(const QString& text) {
    // The backslash is escaped first; done last, it would double the ones put before % and _. The
    // text "A_5%" becomes "%a\_5\%%", which finds a_5% anywhere in a column. It is lowered because
    // units() compares it with LOWER() of the column.
    QString escaped = text.toLower();
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return '%' + escaped + '%';
}

} // namespace

Archive::Archive(ArchiveLocation location) : Archive(std::move(location), SchemaVersion) {}

Archive::Archive(ArchiveLocation location, int version)
    : location_(std::move(location)), connection_(connectionName()) {
    try {
        connect();
        upgradeTo(version);
    } catch (...) {
        // No destructor runs for an object whose constructor threw, so the connection is taken
        // down here just as ~Archive() does it.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        throw;
    }
}

Archive::~Archive() {
    db_.close();
    // The handle is let go before the name is removed: Qt warns that a connection is still in use
    // while a QSqlDatabase refers to it.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_);
}

void Archive::createSchema(ArchiveLocation location, int version) {
    // The temporary builds the schema in its constructor and closes the connection at the end of
    // this statement.
    Archive(std::move(location), version);
}

void Archive::connect() {
    const QString driver = shared() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    // Asked before addDatabase(), so that a missing driver is reported with the package to install
    // rather than as a failure to open.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        throw ArchiveFailure(ArchiveFailure::Kind::NoDriver, location_.text(),
                             shared() ? QStringLiteral("libqt6sql6-psql")
                                      : QStringLiteral("libqt6sql6-sqlite"));
    }
    db_ = QSqlDatabase::addDatabase(driver, connection_);
    if (shared()) {
        db_.setHostName(location_.host);
        db_.setPort(location_.port);
        db_.setUserName(location_.user);
        db_.setDatabaseName(location_.database);
        db_.setConnectOptions(
            QStringLiteral("connect_timeout=5;application_name=tarvik-programmer"));
        if (!db_.open()) {
            // A failure to open that does not read as unreachable counts as a refused login,
            // whatever else the server objected to.
            const QString text = errorText(db_.lastError());
            throw ArchiveFailure(unreachable(text) ? ArchiveFailure::Kind::Unreachable
                                                   : ArchiveFailure::Kind::LoginRefused,
                                 location_.text(), text);
        }
        // The server's notices ("relation ... already exists, skipping") are
        // not for the user: the driver would print them on standard error.
        QSqlQuery(db_).exec(QStringLiteral("SET client_min_messages = warning"));
        return;
    }
    const QFileInfo file(location_.path);
    // SQLite makes a missing file but not a missing folder, so the folders above it are made
    // first.
    if (!QDir().mkpath(file.absolutePath())) {
        throw ArchiveFailure(ArchiveFailure::Kind::CannotOpen, location_.path,
                             QStringLiteral("its folder cannot be made"));
    }
    if (file.isDir()) {
        throw ArchiveFailure(ArchiveFailure::Kind::CannotOpen, location_.path,
                             QStringLiteral("Is a directory"));
    }
    // The name and the options are set before open(), which is when the driver reads them.
    // BusyWait goes in as 30000 milliseconds.
    db_.setDatabaseName(location_.path);
    // Another programmer writing the same file is waited for, not failed.
    db_.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::chrono::milliseconds(BusyWait).count()));
    if (!db_.open()) {
        throw ArchiveFailure(ArchiveFailure::Kind::CannotOpen, location_.path,
                             errorText(db_.lastError()));
    }
    // Turning a new file to write-ahead mode takes it whole, without waiting
    // for another programmer that opens it at the same moment: that is tried
    // again, for as long as a busy archive is waited for.
    QSqlQuery wal(db_);
    QDeadlineTimer patience(BusyWait);
    // Code 5 is SQLITE_BUSY; any other error ends the loop at once, and so does success.
    while (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
           wal.lastError().nativeErrorCode() == QLatin1String("5") && !patience.hasExpired()) {
        QThread::msleep(10);
    }
    // Each exec() clears the error of the attempt before, so this is the last attempt's. SQLite
    // does not read a file's header on opening, so a file that is no database shows itself only at
    // this first statement, with code 26, SQLITE_NOTADB.
    if (wal.lastError().isValid()) {
        const QString text = errorText(wal.lastError());
        throw ArchiveFailure(wal.lastError().nativeErrorCode() == QLatin1String("26")
                                 ? ArchiveFailure::Kind::NotADatabase
                                 : ArchiveFailure::Kind::CannotOpen,
                             location_.path, text);
    }
    // In write-ahead mode FULL syncs the log at each commit, so a unit reported as recorded
    // outlasts a power cut. The setting belongs to the connection, not the file, and is made on
    // every opening.
    QSqlQuery(db_).exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

void Archive::begin() const {
    QSqlQuery query(db_);
    // SQLite takes the write lock at once, so two writers never deadlock
    // upgrading a read lock; on the server, a lock of the archive's own
    // makes two first uses build the schema once.
    if (!query.exec(shared() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) {
        fail(errorText(query.lastError()));
    }
}

// A commit can fail and leave the transaction open, as when SQLite is busy. The rollback ends it,
// so that the next begin() does not run into it.
void Archive::commit() const {
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QString text = errorText(query.lastError());
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        fail(text);
    }
}

// Ends any transaction under way and picks the kind of failure from the database's words. Reads
// outside a transaction come here too; the ROLLBACK then has nothing to undo, and its result is
// not looked at.
void Archive::fail(const QString& detail) const {
    QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    if (!shared() && detail.contains(QLatin1String("not a database"))) {
        throw ArchiveFailure(ArchiveFailure::Kind::NotADatabase, location_.text(), detail);
    }
    throw ArchiveFailure(shared() && unreachable(detail) ? ArchiveFailure::Kind::Unreachable
                                                         : ArchiveFailure::Kind::Failed,
                         location_.text(), detail);
}

// Steps and version number change in one transaction, so a failed step leaves the archive at the
// version it had. An empty database counts as version 0 and takes steps 0 and 1 to reach 2; one at
// version 1 takes step 1 alone.
void Archive::upgradeTo(int version) {
    begin();
    QSqlQuery query(db_);
    auto run = [&](const QString& statement) {
        if (!query.exec(statement)) {
            fail(errorText(query.lastError()));
        }
    };
    if (shared()) {
        // Taken before the version is read: a second programmer waits here and then sees the
        // version the first one committed. The server lets go of the lock when the transaction
        // ends, by commit or rollback.
        run(QStringLiteral("SELECT pg_advisory_xact_lock(7348201)"));
    }
    run(QStringLiteral("CREATE TABLE IF NOT EXISTS archive_schema (version INTEGER NOT NULL)"));
    run(QStringLiteral("SELECT version FROM archive_schema"));
    const bool known = query.next();
    const int held = known ? query.value(0).toInt() : 0;
    // Compared with what this program knows, not with the version asked for: a schema from a later
    // program may differ in ways these statements do not fit.
    if (held > SchemaVersion) {
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        throw ArchiveFailure(ArchiveFailure::Kind::NewerSchema, location_.text(),
                             QString::number(held));
    }
    // The usual case, an archive already up to date; the commit ends the transaction and frees its
    // lock for others.
    if (held >= version) {
        commit();
        return;
    }
    const auto& steps = schemaSteps();
    for (int step = held; step < version; ++step) {
        // Copied, not referenced, since the steps are shared by every archive in the process and
        // the types are filled in for this one's database.
        for (QString statement : steps[static_cast<std::size_t>(step)]) {
            statement.replace(QLatin1String("{blob}"),
                              shared() ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
            statement.replace(QLatin1String("{real}"),
                              shared() ? QLatin1String("DOUBLE PRECISION") : QLatin1String("REAL"));
            run(statement);
        }
    }
    // The table holds a single row: the first build inserts it, and later upgrades overwrite it.
    run(known ? QStringLiteral("UPDATE archive_schema SET version = %1").arg(version)
              : QStringLiteral("INSERT INTO archive_schema (version) VALUES (%1)").arg(version));
    commit();
}

int Archive::schemaVersion() const {
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT version FROM archive_schema")) || !query.next()) {
        fail(errorText(query.lastError()));
    }
    return query.value(0).toInt();
}

// When insert() fails it has already rolled back and thrown, so commit() is reached only with a
// statement that worked.
bool Archive::record(const UnitRecord& unit) {
    begin();
    const bool added = insert(unit);
    commit();
    return added;
}

// Needs a transaction begun by the caller, which lets pushTo() put many units in one.
bool Archive::insert(const UnitRecord& unit) {
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("INSERT INTO units (%1) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT (id) DO NOTHING")
                      .arg(Columns));
    const QVariantList values{unit.id,
                              timeText(unit.time.toUTC()),
                              timeText(unit.time),
                              unit.configuration,
                              unit.sha256,
                              unit.file,
                              unit.port,
                              unit.label,
                              unit.site,
                              unit.result,
                              unit.record,
                              unit.seconds,
                              unit.user,
                              unit.host,
                              unit.version,
                              unit.clock,
                              unit.note};
    // A null QString would be bound as NULL, which the NOT NULL text columns refuse.
    for (const QVariant& value : values) {
        // An empty text is a text, not a missing value.
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
    }
    if (!query.exec()) {
        fail(errorText(query.lastError()));
    }
    // A unit whose id is already held affects no row, which is how the caller learns that nothing
    // was added.
    return query.numRowsAffected() > 0;
}

// Each filter that is set adds a condition and its value together, so the values stand in the
// order of the question marks. An empty query adds none and selects every unit.
std::vector<UnitRecord> Archive::units(const UnitQuery& wanted) const {
    QStringList conditions;
    QVariantList values;
    auto contains = [&](const char* column, const QString& text) {
        if (!text.isEmpty()) {
            conditions << QStringLiteral("LOWER(%1) LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
            values << containing(text);
        }
    };
    contains("site", wanted.site);
    contains("label", wanted.label);
    contains("file", wanted.file);
    // The first ten characters of the local time are its date as yyyy-MM-dd, which compares as
    // text in calendar order. Both bounds include their own day, whatever the hour.
    if (wanted.since.isValid()) {
        conditions << QStringLiteral("SUBSTR(time_local, 1, 10) >= ?");
        values << wanted.since.toString(Qt::ISODate);
    }
    if (wanted.until.isValid()) {
        conditions << QStringLiteral("SUBSTR(time_local, 1, 10) <= ?");
        values << wanted.until.toString(Qt::ISODate);
    }
    if (!wanted.result.isEmpty()) {
        conditions << QStringLiteral("result = ?");
        values << wanted.result;
    }
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    // The id settles the order of units with the same time, so repeated queries list them alike.
    query.prepare(QStringLiteral("SELECT %1 FROM units%2 ORDER BY time_utc DESC, id")
                      .arg(Columns, conditions.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" WHERE ") +
                                              conditions.join(QStringLiteral(" AND "))));
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        fail(errorText(query.lastError()));
    }
    std::vector<UnitRecord> found;
    while (query.next()) {
        found.push_back(unitFrom(query));
    }
    return found;
}

UnitRecord Archive::unit(const QString& id) const {
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    // Two rows are enough to tell one match from several. SUBSTR compares the start literally, so
    // % and _ in an id need no escaping.
    query.prepare(QStringLiteral("SELECT %1 FROM units WHERE SUBSTR(id, 1, ?) = ? "
                                 "ORDER BY id LIMIT 2")
                      .arg(Columns));
    const QString start = id.toLower();
    query.addBindValue(static_cast<int>(start.size()));
    query.addBindValue(start);
    if (!query.exec()) {
        fail(errorText(query.lastError()));
    }
    // An empty start would match every unit, so it counts as no unit found.
    if (!query.next() || start.isEmpty()) {
        throw ArchiveFailure(ArchiveFailure::Kind::NoSuchUnit, location_.text(), id);
    }
    UnitRecord found = unitFrom(query);
    // A full id sorts before longer ones that start with it, so it comes first and wins: with ab12
    // and ab12f held, ab12 finds the first, while ab1 is ambiguous.
    if (found.id != start && query.next()) {
        throw ArchiveFailure(ArchiveFailure::Kind::AmbiguousUnit, location_.text(), id);
    }
    return found;
}

int Archive::pushTo(Archive& other) const {
    // Everything is read before the other archive's transaction begins, which keeps its write lock
    // short. A failed insert rolls back the whole push; pushing again skips units already there.
    const std::vector<UnitRecord> held = units();
    other.begin();
    int added = 0;
    for (const UnitRecord& unit : held) {
        added += other.insert(unit) ? 1 : 0;
    }
    other.commit();
    return added;
}
