#include "cli/unitlog.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

UnitEntry unit(const QString& file, const char* result, int record, double seconds,
               const char* port = "/dev/ttyUSB0", const char* label = "") {
    return {QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7)),
            file,
            "ab12",
            result,
            record,
            seconds,
            port,
            QString::fromUtf8(label)};
}

TEST(UnitLog, HeaderOnceThenOneLinePerUnit) {
    QTemporaryDir folder;
    const QString path = folder.filePath("units.csv");
    UnitLog(path).append(unit("/home/a/house.kst", "programmed", 239, 9.96));
    UnitLog second(path); // a later run appends under the same header
    second.append(unit("/home/a/gate, \"west\".kst", "stopped", 51, 5.04, "/dev/serial/by-id/a,b",
                       "SN 0042, \"Brána\""));
    EXPECT_EQ(contentsOf(path),
              "time,file,sha256,result,record,seconds,port,unit\n"
              "2024-03-03 09:05:07,/home/a/house.kst,ab12,programmed,239,10.0,/dev/ttyUSB0,\n"
              "2024-03-03 09:05:07,\"/home/a/gate, \"\"west\"\".kst\",ab12,stopped,51,5.0,"
              "\"/dev/serial/by-id/a,b\",\"SN 0042, \"\"Brána\"\"\"\n");
}

TEST(UnitLog, FileThatCannotBeWrittenIsRefusedAtOnce) {
    QTemporaryDir folder;
    const std::pair<QString, std::string> cases[] = {
        {folder.filePath("no/such/folder/units.csv"), " (No such file or directory)"},
        {folder.path(), " (Is a directory)"},
        {"/dev/full", " (No space left on device)"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            UnitLog log(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const AppError& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + path.toStdString() + reason);
        }
    }
}

} // namespace
