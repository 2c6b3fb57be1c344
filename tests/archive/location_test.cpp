#include "archive/location.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchiveLocation, ReadsServerUrlsAndFiles) {
    struct Case {
        const char* text;
        ArchiveLocation::Kind kind;
        const char* host;
        int port;
        const char* user;
        const char* database;
        const char* path;
    };
    using Kind = ArchiveLocation::Kind;
    const Case cases[] = {
        {"postgresql://bench.local/workshop", Kind::Shared, "bench.local", 5432, "", "workshop",
         ""},
        {"postgres://eva@10.0.0.7:5433/units", Kind::Shared, "10.0.0.7", 5433, "eva", "units", ""},
        {"postgresql://eva@%2Frun%2Fpostgresql/units", Kind::Shared, "/run/postgresql", 5432, "eva",
         "units", ""},
        {"postgresql://[::1]:6000/units", Kind::Shared, "::1", 6000, "", "units", ""},
        {"postgresql://x/units?host=/tmp/sock", Kind::Shared, "/tmp/sock", 5432, "", "units", ""},
        {"/home/eva/archive.sqlite", Kind::Local, "", 5432, "", "", "/home/eva/archive.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ArchiveLocation> location =
            parseArchiveLocation(QString::fromUtf8(c.text));
        ASSERT_TRUE(location);
        EXPECT_EQ(location->kind, c.kind);
        EXPECT_EQ(location->host, QString::fromUtf8(c.host));
        EXPECT_EQ(location->port, c.port);
        EXPECT_EQ(location->user, QString::fromUtf8(c.user));
        EXPECT_EQ(location->database, QString::fromUtf8(c.database));
        EXPECT_EQ(location->path, QString::fromUtf8(c.path));
    }
    // What is shown names the same server again.
    const auto socket = parseArchiveLocation("postgresql://eva@%2Frun%2Fpostgresql:5433/units");
    EXPECT_EQ(parseArchiveLocation(socket->text())->host, "/run/postgresql");
}

TEST(ArchiveLocation, RefusesUrlsThatNameNoDatabaseOrHoldAPassword) {
    for (const char* text : {"", "postgresql://host", "postgresql://host/", "postgresql:///units",
                             "postgresql://eva:secret@host/units", "postgresql://host:0/units",
                             "postgresql://host:port/units", "postgresql://host/a/b"}) {
        EXPECT_FALSE(parseArchiveLocation(QString::fromUtf8(text))) << text;
    }
}

} // namespace
