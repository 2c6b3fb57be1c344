#include "sentunits.h"

#include <QMetaObject>
#include <QToolTip>
#include <QWidget>

#include <cstdio>

namespace {

void warnOnStandardError(const QString& warning) {
    std::fprintf(stderr, "%s\n", warning.toLocal8Bit().constData());
}

} // namespace

ArchiveLocation SentUnits::archiveLocation(QString* problem) {
    const QString setting = archiveSetting();
    if (setting.isEmpty()) {
        return localArchive();
    }
    if (const std::optional<ArchiveLocation> location = parseArchiveLocation(setting)) {
        return *location;
    }
    if (problem != nullptr) {
        *problem = QStringLiteral("warning: the setting archive/location '%1' is neither "
                                  "postgresql://[user@]host[:port]/db nor a file; units are kept "
                                  "in %2")
                       .arg(setting, localArchive().path);
    }
    return localArchive();
}

SentUnits::SentUnits(QWidget& sendButton)
    : sendButton_(sendButton), recorder_(archiveLocation(), localArchive(), [this] {
          QMetaObject::invokeMethod(
              this, [this] { showWarnings(); }, Qt::QueuedConnection);
      }) {
    QString problem;
    archiveLocation(&problem);
    if (!problem.isEmpty()) {
        warnOnStandardError(problem);
    }
}

void SentUnits::record(UnitRecord unit) {
    recorder_.record(std::move(unit));
}

void SentUnits::settle() {
    recorder_.settle();
}

void SentUnits::showWarnings() {
    const QStringList warnings = recorder_.takeWarnings();
    for (const QString& warning : warnings) {
        warnOnStandardError(warning);
    }
    if (!warnings.isEmpty()) {
        QToolTip::showText(sendButton_.mapToGlobal(QPoint(0, sendButton_.height())),
                           warnings.join('\n'), &sendButton_, {}, 10000);
    }
}
