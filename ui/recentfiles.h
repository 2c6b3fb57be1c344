#pragma once

#include <QString>
#include <QStringList>

// The configuration files this user opened or saved last, most recent first,
// kept from one run to the next in the user's own settings: a QSettings file
// in the user's configuration folder, never the per-machine settings store.
class RecentFiles {
public:
    static constexpr int Kept = 6;

    // "tarvik-programmer.conf" in the user's configuration folder.
    static QString settingsPath();

    QStringList files() const;
    // The folders of the files that still exist, each once, most recent first.
    QStringList folders() const;
    // `path` becomes the most recent file.
    void add(const QString& path);
};
