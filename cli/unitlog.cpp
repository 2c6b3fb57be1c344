#include "unitlog.h"

#include "core/error.h"

#include <QFile>
#include <QStringList>

namespace {

// A field as CSV carries it: quoted, with its quotes doubled, when it holds a
// separator, a quote or a line break.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

const QString UnitLog::Header = QStringLiteral("time,file,sha256,result,record,seconds");

UnitLog::UnitLog(QString path) : path_(std::move(path)) {
    write(QFile(path_).size() == 0 ? Header + QLatin1Char('\n') : QString());
}

void UnitLog::append(const UnitEntry& entry) const {
    write(line(entry) + QLatin1Char('\n'));
}

QString UnitLog::line(const UnitEntry& entry) {
    return QStringList{entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       csvField(entry.file),
                       QString::fromStdString(entry.digest),
                       entry.result,
                       QString::number(entry.recordReached),
                       QString::number(entry.seconds, 'f', 1)}
        .join(QLatin1Char(','));
}

void UnitLog::write(const QString& text) const {
    QFile file(path_);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        throw AppError("Unable to write to " + QFile::encodeName(path_).toStdString());
    }
}
