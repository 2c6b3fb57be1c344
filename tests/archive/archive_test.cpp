// The archive on both of its databases: an SQLite file, and a PostgreSQL
// server of the test's own (skipped, with the reason, where none can start).

#include "postgresserver.h"

#include "archive/archive.h"
#include "archive/recorder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

enum class Backend { SQLite, PostgreSQL };

UnitRecord unitAt(const QString& time, const QString& site, const QString& label,
                  const QString& result = QStringLiteral("programmed")) {
    UnitRecord unit;
    unit.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    unit.time = QDateTime::fromString(time, Qt::ISODateWithMs);
    // Bytes that are no UTF-8 (code page 1250), and the file's CR LF.
    static constexpr char configuration[] = "[Vstup1]\r\nMemoSMSZAP1=\x8a\x9e\xe8 \x00 x\r\n";
    unit.configuration = QByteArray(configuration, sizeof configuration - 1);
    unit.sha256 =
        QStringLiteral("cf0f4523ab59d2a56594c3e1234e34a05603356593c08e9ab300c1c8bdfc6c0e");
    unit.file = QStringLiteral("/home/eva/") + site + QStringLiteral(".kst");
    unit.port = QStringLiteral("ttyUSB0");
    unit.label = label;
    unit.site = site;
    unit.result = result;
    unit.record = result == QLatin1String("programmed") ? 239 : 17;
    unit.seconds = 12.5;
    unit.user = QStringLiteral("eva");
    unit.host = QStringLiteral("bench1");
    unit.version = QStringLiteral("1.0.0");
    unit.clock = QStringLiteral("24/03/03,09:05");
    return unit;
}

QStringList labels(const std::vector<UnitRecord>& units) {
    QStringList found;
    for (const UnitRecord& unit : units) {
        found << unit.label;
    }
    return found;
}

// A connection of the test's own to the archive's database, beside the
// archive's, for what the archive itself never does.
class RawConnection {
public:
    explicit RawConnection(const ArchiveLocation& location) {
        const bool shared = location.kind == ArchiveLocation::Kind::Shared;
        db_ = QSqlDatabase::addDatabase(shared ? "QPSQL" : "QSQLITE", "raw");
        if (shared) {
            db_.setHostName(location.host);
            db_.setPort(location.port);
            db_.setUserName(location.user);
            db_.setDatabaseName(location.database);
        } else {
            db_.setDatabaseName(location.path);
        }
        EXPECT_TRUE(db_.open());
    }
    ~RawConnection() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("raw");
    }
    void exec(const QString& statement) {
        QSqlQuery query(db_);
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
    }

private:
    QSqlDatabase db_;
};

class ArchiveTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::PostgreSQL) {
            server_ = std::make_unique<PostgresServer>();
            SKIP_WITHOUT_POSTGRES(*server_);
        }
    }

    // A fresh archive's location each time.
    ArchiveLocation fresh() {
        const QString name = QStringLiteral("archive%1").arg(++count_);
        if (GetParam() == Backend::SQLite) {
            ArchiveLocation local;
            local.path = folder_.filePath(name + ".sqlite");
            return local;
        }
        return *parseArchiveLocation(server_->createDatabase(name));
    }

    QTemporaryDir folder_;
    std::unique_ptr<PostgresServer> server_;
    int count_ = 0;
};

TEST_P(ArchiveTest, KeepsAUnitWholeAndFindsItByItsIdOrItsStart) {
    const ArchiveLocation location = fresh();
    UnitRecord unit = unitAt("2024-03-03T09:05:07.250+01:00", "Hotel Tatra", "cellar");
    unit.note = QStringLiteral("The shared archive cannot be reached");
    {
        Archive archive(location);
        EXPECT_EQ(archive.schemaVersion(), Archive::SchemaVersion);
        EXPECT_TRUE(archive.record(unit));
        EXPECT_FALSE(archive.record(unit)) << "a unit is recorded once by its id";
    }
    const Archive archive(location);
    EXPECT_EQ(archive.unit(unit.id), unit);
    EXPECT_EQ(archive.unit(unit.id.left(8)), unit);
    EXPECT_EQ(archive.unit(unit.id.left(8)).time.offsetFromUtc(), 3600);
    EXPECT_EQ(archive.units().size(), 1U);

    auto failureOf = [&](const QString& id) {
        try {
            archive.unit(id);
        } catch (const ArchiveFailure& failure) {
            return failure.kind;
        }
        return ArchiveFailure::Kind::Failed;
    };
    EXPECT_EQ(failureOf(QStringLiteral("0000")), ArchiveFailure::Kind::NoSuchUnit);
    EXPECT_EQ(failureOf(QString()), ArchiveFailure::Kind::NoSuchUnit);
}

TEST_P(ArchiveTest, TellsUnitsWhoseIdsStartAlikeApart) {
    Archive archive(fresh());
    UnitRecord first = unitAt("2024-03-03T09:05:00.000Z", "A", "one");
    UnitRecord second = unitAt("2024-03-03T09:06:00.000Z", "A", "two");
    first.id = QStringLiteral("abcd1111-0000-4000-8000-000000000000");
    second.id = QStringLiteral("abcd2222-0000-4000-8000-000000000000");
    archive.record(first);
    archive.record(second);
    EXPECT_EQ(archive.unit(QStringLiteral("abcd2")).label, "two");
    EXPECT_EQ(archive.unit(QStringLiteral("ABCD1")).label, "one");
    try {
        archive.unit(QStringLiteral("abcd"));
        ADD_FAILURE() << "an id's start shared by two units found one";
    } catch (const ArchiveFailure& failure) {
        EXPECT_EQ(failure.kind, ArchiveFailure::Kind::AmbiguousUnit);
    }
}

TEST_P(ArchiveTest, ListsNewestFirstWhatEachConditionAsksFor) {
    Archive archive(fresh());
    archive.record(unitAt("2024-03-01T23:30:00.000+01:00", "Hotel Tatra", "cellar"));
    archive.record(unitAt("2024-03-02T08:00:00.000+01:00", "Hotel Tatra", "gate", "failed"));
    archive.record(unitAt("2024-03-02T08:00:00.500+01:00", "Farm 100%", "barn"));
    archive.record(unitAt("2024-03-04T10:00:00.000+01:00", "School_2", "hall", "interrupted"));

    struct Case {
        const char* what;
        UnitQuery query;
        QStringList labels;
    };
    const Case cases[] = {
        {"all", {}, {"hall", "barn", "gate", "cellar"}},
        {"site, any case", {.site = "tatra"}, {"gate", "cellar"}},
        {"a % in a site is a %", {.site = "100%"}, {"barn"}},
        {"an _ in a site is an _", {.site = "l_2"}, {"hall"}},
        {"label", {.label = "GAT"}, {"gate"}},
        {"file", {.file = "farm"}, {"barn"}},
        {"result", {.result = "failed"}, {"gate"}},
        // Local days: 23:30 on the 1st is the 1st, whatever UTC says.
        {"since a day", {.since = QDate(2024, 3, 2)}, {"hall", "barn", "gate"}},
        {"until a day", {.until = QDate(2024, 3, 1)}, {"cellar"}},
        {"one day", {.since = QDate(2024, 3, 2), .until = QDate(2024, 3, 2)}, {"barn", "gate"}},
        {"none", {.site = "tatra", .result = "interrupted"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(labels(archive.units(c.query)), c.labels) << c.what;
    }
}

TEST_P(ArchiveTest, UpgradesAnOlderSchemaKeepingItsUnits) {
    const ArchiveLocation location = fresh();
    Archive::createSchema(location, 1);
    {
        RawConnection raw(location);
        raw.exec("INSERT INTO units (id, time_utc, time_local, configuration, sha256, file, port, "
                 "label, site, result, record, seconds, operator_user, operator_host, version, "
                 "clock) VALUES ('0b5e1d2c-0000-4000-8000-000000000000', "
                 "'2023-11-02T08:00:00.000Z', '2023-11-02T09:00:00.000+01:00', 'x', 'ab', "
                 "'old.kst', 'ttyUSB1', 'gate', 'Farm', 'programmed', 239, 9.5, 'jan', 'laptop', "
                 "'0.9.0', '23/11/02,09:00')");
    }
    Archive archive(location);
    EXPECT_EQ(archive.schemaVersion(), Archive::SchemaVersion);
    const UnitRecord old = archive.unit(QStringLiteral("0b5e1d2c"));
    EXPECT_EQ(old.label, "gate");
    EXPECT_EQ(old.note, "");
    EXPECT_EQ(archive.units({.site = "Farm", .result = "programmed"}).size(), 1U);
    EXPECT_TRUE(archive.record(unitAt("2024-01-01T00:00:00.000Z", "Farm", "barn")));
}

TEST_P(ArchiveTest, RefusesASchemaNewerThanItKnows) {
    const ArchiveLocation location = fresh();
    Archive(location).record(unitAt("2024-01-01T00:00:00.000Z", "Farm", "barn"));
    RawConnection(location).exec("UPDATE archive_schema SET version = 99");
    try {
        Archive archive(location);
        ADD_FAILURE() << "a newer schema was taken";
    } catch (const ArchiveFailure& failure) {
        EXPECT_EQ(failure.kind, ArchiveFailure::Kind::NewerSchema);
        EXPECT_EQ(failure.text(), "The archive " + location.text() +
                                      " was made by a newer programmer (schema version 99); "
                                      "update this one to use it");
    }
}

// Two programmers at once, the first two to use the archive at all: the
// schema is made once, and every unit is there once.
TEST_P(ArchiveTest, TakesUnitsFromWritersAtOnce) {
    const ArchiveLocation location = fresh();
    constexpr int PerWriter = 25;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int writer = 0; writer < 2; ++writer) {
        writers.emplace_back([&, writer] {
            try {
                Archive archive(location);
                for (int n = 0; n < PerWriter; ++n) {
                    archive.record(unitAt("2024-01-01T00:00:00.000Z", "Farm",
                                          QStringLiteral("w%1-%2").arg(writer).arg(n)));
                }
            } catch (const ArchiveFailure& failure) {
                ADD_FAILURE() << failure.what();
                ++failures;
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(failures, 0);
    QStringList held = labels(Archive(location).units());
    held.sort();
    held.removeDuplicates();
    EXPECT_EQ(held.size(), 2 * PerWriter);
}

TEST_P(ArchiveTest, PushesTheUnitsTheOtherLacksOnce) {
    ArchiveLocation local;
    local.path = folder_.filePath("laptop.sqlite");
    const Archive laptop(local);
    Archive shared(fresh());
    const UnitRecord both = unitAt("2024-01-01T00:00:00.000Z", "Farm", "both");
    laptop.units(); // the connection is used once before the units come
    Archive(local).record(both);
    shared.record(both);
    Archive(local).record(unitAt("2024-01-02T00:00:00.000Z", "Farm", "offline"));
    shared.record(unitAt("2024-01-03T00:00:00.000Z", "Farm", "bench"));

    EXPECT_EQ(laptop.pushTo(shared), 1);
    EXPECT_EQ(laptop.pushTo(shared), 0);
    EXPECT_EQ(labels(shared.units()), (QStringList{"bench", "offline", "both"}));
    EXPECT_EQ(shared.units({.label = "offline"}).front().configuration,
              laptop.units({.label = "offline"}).front().configuration);
}

TEST_P(ArchiveTest, KeepsUnitsLocallyWhenTheSharedOneFails) {
    const ArchiveLocation local = [&] {
        ArchiveLocation l;
        l.path = folder_.filePath("laptop.sqlite");
        return l;
    }();
    // A server that no socket answers for, or a shared archive that is a
    // file holding no database: the unit stays, with why.
    ArchiveLocation unreachable = *parseArchiveLocation(
        "postgresql://archive@" + QUrl::toPercentEncoding(folder_.filePath("gone")) + "/units");
    ArchiveLocation broken;
    broken.kind = ArchiveLocation::Kind::Local;
    broken.path = folder_.filePath("broken.sqlite");
    QFile file(broken.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    const UnitRecord unit = unitAt("2024-01-01T00:00:00.000Z", "Farm", "barn");
    {
        UnitRecorder recorder(GetParam() == Backend::SQLite ? unreachable : fresh(), local);
        if (GetParam() == Backend::PostgreSQL) {
            ASSERT_TRUE(server_->stop());
        }
        recorder.record(unit);
        recorder.settle();
        const QStringList warnings = recorder.takeWarnings();
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith("warning: The shared archive "))
            << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains("cannot be reached")) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].endsWith("the unit is kept in " + local.path +
                                         " for `tarvik-programmer history push`"));
    }
    const UnitRecord kept = Archive(local).unit(unit.id);
    EXPECT_TRUE(kept.note.contains("cannot be reached")) << kept.note.toStdString();

    if (GetParam() == Backend::SQLite) {
        UnitRecorder recorder(broken, broken);
        recorder.record(unit);
        recorder.settle();
        EXPECT_EQ(recorder.takeWarnings(),
                  QStringList{"warning: the unit is not recorded: " + broken.path +
                              " is not an archive: the file holds no database (file is not a "
                              "database)"});
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ArchiveTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST(LocalArchive, IsWrittenAheadAndRefusesAFolderInItsPlace) {
    QTemporaryDir folder;
    ArchiveLocation local;
    local.path = folder.filePath("units/archive.sqlite");
    Archive(local).record(unitAt("2024-01-01T00:00:00.000Z", "Farm", "barn"));
    {
        RawConnection raw(local);
        QSqlQuery mode(QSqlDatabase::database("raw"));
        ASSERT_TRUE(mode.exec("PRAGMA journal_mode") && mode.next());
        EXPECT_EQ(mode.value(0).toString(), "wal");
    }
    ArchiveLocation folderInstead;
    folderInstead.path = folder.filePath("units");
    try {
        Archive archive(folderInstead);
        ADD_FAILURE() << "a folder was taken for the archive";
    } catch (const ArchiveFailure& failure) {
        EXPECT_EQ(failure.text(),
                  "Unable to open the archive " + folderInstead.path + " (Is a directory)");
    }
}

} // namespace
