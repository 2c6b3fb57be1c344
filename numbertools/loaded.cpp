// The program's side of the number tools: each call goes to the module,
// loaded on the first one from beside the program, else from where an
// install puts it (the print module's folder).

#include "numbertools.h"

#include "spreadsheet/workbookreader.h"

#include "core/error.h"

#include "buildinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The program's folder from the system rather than from the application
// object: a command's arguments are judged before there is one.
QString modulePath() {
    const QString programs = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString file = fromView(NumberToolsFile);
    const QString beside = QDir(programs).filePath(file);
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    return QDir::cleanPath(programs + '/' + fromView(InstalledPrintModuleFolder) + '/' + file);
}

const NumberTools& tools() {
    static const NumberTools* const loaded = [] {
        const QString path = modulePath();
        QLibrary module(path);
        using Entry = const NumberTools* (*)();
        const auto entry = reinterpret_cast<Entry>(module.resolve(NumberToolsEntry));
        if (entry == nullptr) {
            throw AppError("Unable to load the number tools module " +
                           QFile::encodeName(path).toStdString() + " (" +
                           module.errorString().toStdString() + "); reinstall the package");
        }
        return entry();
    }();
    return *loaded;
}

} // namespace

bool PhoneRegion::isKnown(const std::string& region) {
    return tools().regionKnown(region);
}

bool PhoneRegion::isPossible(const std::string& number) const {
    return tools().possible(region_, number);
}

PhoneRegion::Reading PhoneRegion::readDigits(const std::string& digits) const {
    return tools().readDigits(region_, digits);
}

Table workbookRows(QByteArray bytes, const std::string& name) {
    return tools().workbookRows(std::move(bytes), name);
}
