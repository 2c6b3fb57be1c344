/*
 * Reads and writes the place of an archive as text, either a file path or a PostgreSQL URL, and
 * supplies the default file and the configured setting. The URL is cut at its separators first and
 * its parts are percent-decoded afterwards, so an encoded separator stays part of a name.
 */
#include "location.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

QString ArchiveLocation::text() const {
    if (kind == Kind::Local) {
        return path;
    }
    // A host with a slash is a socket folder. Encoded, /run/pg becomes %2Frun%2Fpg, and its
    // slashes are not taken for the one before the database.
    const QString shownHost =
        host.contains(QLatin1Char('/')) ? QString::fromLatin1(QUrl::toPercentEncoding(host)) : host;
    return QStringLiteral("postgresql://") + (user.isEmpty() ? QString() : user + '@') + shownHost +
           (port == 5432 ? QString() : QStringLiteral(":%1").arg(port)) + '/' + database;
}

ArchiveLocation localArchive() {
    ArchiveLocation local;
    local.path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/tarvik-programmer/archive.sqlite");
    return local;
}

std::optional<ArchiveLocation> parseArchiveLocation(const QString& text) {
    ArchiveLocation location;
    QString rest;
    for (const QLatin1StringView scheme :
         {QLatin1StringView("postgresql://"), QLatin1StringView("postgres://")}) {
        if (text.startsWith(scheme)) {
            rest = text.mid(scheme.size());
            location.kind = ArchiveLocation::Kind::Shared;
        }
    }
    // Text without either scheme is a file path, taken as it stands; only an empty one is refused.
    if (location.kind == ArchiveLocation::Kind::Local) {
        if (text.isEmpty()) {
            return std::nullopt;
        }
        location.path = text;
        return location;
    }
    QString query;
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        return std::nullopt;
    }
    location.database = QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8());
    QString authority = rest.left(slash);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        location.user = QUrl::fromPercentEncoding(authority.left(at).toUtf8());
        authority = authority.mid(at + 1);
        // A colon in the user part is how a URL carries a password; connect() passes none on, so
        // such a URL is refused. The test follows decoding and catches %3A too.
        if (location.user.contains(QLatin1Char(':'))) {
            return std::nullopt;
        }
    }
    // A port after the last colon, outside an IPv6 address's brackets.
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    // In [::1]:5433 the last colon follows the bracket and gives port 5433; in [::1] it lies
    // inside, and the port is left as it was.
    if (colon >= 0 && colon > authority.lastIndexOf(QLatin1Char(']'))) {
        bool number = false;
        location.port = authority.mid(colon + 1).toInt(&number);
        if (!number || location.port <= 0 || location.port > 65535) {
            return std::nullopt;
        }
        authority.truncate(colon);
    }
    if (authority.startsWith(QLatin1Char('[')) && authority.endsWith(QLatin1Char(']'))) {
        authority = authority.mid(1, authority.size() - 2);
    }
    location.host = QUrl::fromPercentEncoding(authority.toUtf8());
    const QUrlQuery parameters(query);
    // A host parameter overrides the host before the slash.
    if (parameters.hasQueryItem(QStringLiteral("host"))) {
        location.host = parameters.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    }
    if (location.host.isEmpty() || location.database.isEmpty() ||
        location.database.contains(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return location;
}

// Without the setting this gives an empty text, which parseArchiveLocation() refuses.
QString archiveSetting() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/tarvik-programmer.conf");
    return QSettings(path, QSettings::IniFormat)
        .value(QStringLiteral("archive/location"))
        .toString();
}
