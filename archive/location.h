#pragma once

#include <QString>

#include <optional>

// Where units are recorded: an SQLite file on this machine, or a PostgreSQL
// database a workshop shares.
struct ArchiveLocation {
    enum class Kind { Local, Shared };

    Kind kind = Kind::Local;
    QString path;     // Local: the database file
    QString host;     // Shared: a host name, or the folder of the server's Unix socket
    int port = 5432;  // Shared
    QString user;     // Shared; empty for the login's own name
    QString database; // Shared

    // As the user gives it: the file's path, or the server's URL.
    QString text() const;
};

// $XDG_DATA_HOME/tarvik-programmer/archive.sqlite (~/.local/share/... without it).
ArchiveLocation localArchive();

// "postgresql://[user@]host[:port]/db" (or "postgres://"; a socket folder as
// the host is given percent-encoded, "%2Frun%2Fpostgresql", or as the URL's
// `host` parameter), else the path of an SQLite file. Nothing for a URL that
// names no host or no database, or that holds a password (which belongs in
// ~/.pgpass, where no process list shows it).
std::optional<ArchiveLocation> parseArchiveLocation(const QString& text);

// The archive the user's settings name ("archive/location" in
// ~/.config/tarvik-programmer.conf); empty for the local one.
QString archiveSetting();
