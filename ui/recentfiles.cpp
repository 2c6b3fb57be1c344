/*
 * Keeps the list of recent files in an INI file of the user's, opened anew for each read and
 * write, so no copy is held in memory that could go stale.
 */
#include "recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString FilesKey = QStringLiteral("recent/files");

QSettings userSettings() {
    return QSettings(RecentFiles::settingsPath(), QSettings::IniFormat);
}

} // namespace

QString RecentFiles::settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarvik-programmer.conf");
}

QStringList RecentFiles::files() const {
    return userSettings().value(FilesKey).toStringList();
}

QStringList RecentFiles::folders() const {
    QStringList found;
    for (const QString& file : files()) {
        const QString folder = QFileInfo(file).absolutePath();
        // Files sharing a folder yield it once, at the place of the most recent one.
        if (!found.contains(folder) && QFileInfo(folder).isDir()) {
            found << folder;
        }
    }
    return found;
}

void RecentFiles::add(const QString& path) {
    QStringList recent = files();
    const QString file = QFileInfo(path).absoluteFilePath();
    // Removing the file first moves a known one to the front instead of listing it twice.
    recent.removeAll(file);
    recent.prepend(file);
    userSettings().setValue(FilesKey, recent.mid(0, Kept));
}
