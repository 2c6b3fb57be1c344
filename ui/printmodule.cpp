/*
 * Finds the print module on disk, loads it as a Qt plugin at the first request and hands out the
 * same printer interface from then on. A failure throws an AppError and keeps nothing, so the next
 * request searches again.
 */
#include "printmodule.h"

#include "core/error.h"
#include "ui/text.h"

#include "buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList installedFolders() {
    const QString programs = QCoreApplication::applicationDirPath();
    return {programs, QDir::cleanPath(programs + '/' + fromView(InstalledPrintModuleFolder))};
}

[[noreturn]] void notLoaded(const QString& path, const QString& reason) {
    throw AppError(
        toBytes(QStringLiteral("Unable to load the print module %1 (%2); reinstall the package")
                    .arg(path, reason)));
}

// The module's path in the first folder that holds it; when none does, the
// error names its path in the last folder.
QString modulePath(const QStringList& folders) {
    const QString file = fromView(PrintModuleFile);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(file);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    // `folders` must not be empty here, as back() needs an element; printer() swaps an empty list
    // for the installed folders.
    notLoaded(QDir(folders.back()).filePath(file), QStringLiteral("no such file"));
}

} // namespace

PrintModule::PrintModule(QStringList folders) : folders_(std::move(folders)) {}

SheetPrinter& PrintModule::printer() {
    if (printer_ == nullptr) {
        const QString path = modulePath(folders_.isEmpty() ? installedFolders() : folders_);
        // Destroying the loader does not unload the plugin, so the pointer kept below outlives
        // this block.
        QPluginLoader loader(path);
        QObject* instance = loader.instance();
        if (instance == nullptr) {
            notLoaded(path, loader.errorString());
        }
        // Null when the plugin does not declare the interface under SheetPrinter_iid, so a module
        // with another identifier is refused.
        printer_ = qobject_cast<SheetPrinter*>(instance);
        if (printer_ == nullptr) {
            notLoaded(path, QStringLiteral("not this programmer's print module"));
        }
    }
    return *printer_;
}
