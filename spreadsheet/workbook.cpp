/*
 * Reads a workbook's rows and makes new workbooks. Reading loads the file's bytes and parses them
 * within this process through workbookRows; making one runs the separate writer program instead.
 * For that, the rows go to the writer's standard input, the writer saves into a temporary folder,
 * and the saved file is read back as the result.
 */
#include "table.h"

#include "filebytes.h"
#include "workbookreader.h"

#include "core/error.h"

#include "buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

Table readWorkbook(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    return workbookRows(QByteArray::fromStdString(readListFile(name)), name);
}

namespace {

// How long the writer may take: a list of a few hundred rows takes a moment.
constexpr int WriterWait = 60000;

// The path beside the running program is checked for existence, the installed one is not: a writer
// found in neither place shows up in workbookBytes as one that cannot be started.
QString writerPath() {
    const QString programs = QCoreApplication::applicationDirPath();
    const QString file = QString::fromUtf8(WorkbookWriterFile.data(),
                                           static_cast<qsizetype>(WorkbookWriterFile.size()));
    const QString beside = QDir(programs).filePath(file);
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    const QString installed =
        QString::fromUtf8(InstalledWorkbookWriterFolder.data(),
                          static_cast<qsizetype>(InstalledWorkbookWriterFolder.size()));
    return QDir::cleanPath(programs + '/' + installed + '/' + file);
}

} // namespace

std::string workbookBytes(const std::vector<std::vector<std::string>>& rows,
                          const std::vector<std::size_t>& numericColumns) {
    // The folder and the workbook in it are removed when this object goes out of scope, on a throw
    // as well, so the bytes have to be read before returning.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        throw AppError("no temporary folder for the workbook: " +
                       folder.errorString().toStdString());
    }
    QByteArray input;
    for (const auto& row : rows) {
        input += QByteArray::number(static_cast<qulonglong>(row.size())) + '\n';
        for (const std::string& cell : row) {
            input += QByteArray::number(static_cast<qulonglong>(cell.size())) + '\n';
            input += QByteArray::fromStdString(cell);
        }
    }
    QStringList columns;
    for (const std::size_t column : numericColumns) {
        columns << QString::number(column);
    }
    const QString path = folder.filePath(QStringLiteral("list.xlsx"));
    const QString writer = writerPath();
    QProcess process;
    process.start(writer, {path, columns.join(',')});
    process.write(input);
    // The writer reads rows until its input ends; left open, the channel would keep it waiting
    // until WriterWait runs out.
    process.closeWriteChannel();
    // False both when the writer could not be started and when the time ran out; process.error()
    // tells the two apart below.
    if (!process.waitForFinished(WriterWait)) {
        process.kill();
        process.waitForFinished();
        throw AppError(QFile::encodeName(writer).toStdString() +
                       (process.error() == QProcess::FailedToStart ? " cannot be started"
                                                                   : " did not finish"));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw AppError(QFile::encodeName(writer).toStdString() +
                       " failed: " + process.readAllStandardError().trimmed().toStdString());
    }
    QFile made(path);
    if (!made.open(QIODevice::ReadOnly)) {
        throw AppError("the workbook written cannot be read: " + made.errorString().toStdString());
    }
    return made.readAll().toStdString();
}
