/*
 * Exercises the CSV log of programmed units on real files in a temporary folder. Opening a UnitLog
 * takes care of the header and refuses unsuitable paths by throwing, and append then adds one line
 * for a unit. Writers that share a log are kept in order by a file lock, so the last test plays
 * the first writer by hand with flock and lets a UnitLog in another thread compete with it.
 */
#include "cli/unitlog.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a null string, which compares equal to the text of an empty
// file.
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
    // The temporary log is destroyed at the end of this statement, before the second one opens the
    // file. The 9.96 seconds are rounded to one decimal, 10.0.
    UnitLog(path).append(unit("/home/a/house.kst", "programmed", 239, 9.96));
    UnitLog second(path); // a later run appends under the same header
    // Commas and quotes in the file, port and label force those values into quotes, with inner
    // quotes doubled.
    second.append(unit("/home/a/gate, \"west\".kst", "stopped", 51, 5.04, "/dev/serial/by-id/a,b",
                       "SN 0042, \"Brána\""));
    EXPECT_EQ(contentsOf(path),
              "time,file,sha256,result,record,seconds,port,unit\n"
              "2024-03-03 09:05:07,/home/a/house.kst,ab12,programmed,239,10.0,/dev/ttyUSB0,\n"
              "2024-03-03 09:05:07,\"/home/a/gate, \"\"west\"\".kst\",ab12,stopped,51,5.0,"
              "\"/dev/serial/by-id/a,b\",\"SN 0042, \"\"Brána\"\"\"\n");
}

// Only a regular file is a log: a FIFO is refused instead of waited on (a
// reader is there, so that a log that took it would not wait either), and a
// link is not followed.
TEST(UnitLog, FileThatCannotBeWrittenIsRefusedAtOnce) {
    QTemporaryDir folder;
    const QString fifo = folder.filePath("units.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // O_NONBLOCK lets the read end open at once although no writer exists yet.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const QString link = folder.filePath("link.csv");
    // The link's target does not exist, so following the link would create it; the last check of
    // the test looks for that.
    ASSERT_TRUE(QFile::link(folder.filePath("units.csv"), link));
    const std::pair<QString, std::string> cases[] = {
        {folder.filePath("no/such/folder/units.csv"), " (No such file or directory)"},
        {folder.path(), " (not a regular file)"},
        {"/dev/full", " (not a regular file)"},
        {fifo, " (not a regular file)"},
        {link, " (Too many levels of symbolic links)"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            UnitLog log(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const AppError& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + path.toStdString() + reason);
        }
    }
    ::close(reader);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("units.csv")));
}

// A second batch that opens the new log while the first holds its lock
// waits for the first's header, and writes none of its own.
TEST(UnitLog, TwoBatchesStartingOnANewLogWriteOneHeader) {
    QTemporaryDir folder;
    const QString path = folder.filePath("units.csv");
    // The file exists but is still empty while locked. A flock lock belongs to the open file, so a
    // second open in this same process has to wait for it too.
    const int first = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::flock(first, LOCK_EX), 0);
    auto second = std::async(std::launch::async, [&] {
        UnitLog(path).append(unit("/home/a/house.kst", "programmed", 239, 9.96));
    });
    // The timeout means that the other thread is still blocked after 300 ms.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Header holds no line end of its own.
    const QByteArray header = (UnitLog::Header + '\n').toUtf8();
    ASSERT_EQ(::write(first, header.constData(), static_cast<std::size_t>(header.size())),
              header.size());
    ::flock(first, LOCK_UN);
    // Waits for the append to finish and rethrows anything it threw, so the file is complete when
    // it is read.
    second.get();
    ::close(first);
    EXPECT_EQ(
        contentsOf(path),
        UnitLog::Header +
            "\n2024-03-03 09:05:07,/home/a/house.kst,ab12,programmed,239,10.0,/dev/ttyUSB0,\n");
}

} // namespace
