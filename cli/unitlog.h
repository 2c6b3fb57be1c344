#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>

// A field as CSV carries it: quoted, with its quotes doubled, when it holds a
// separator, a quote or a line break.
QString csvField(const QString& text);

// One dialer programmed, or tried, in a run of `send`.
struct UnitEntry {
    QDateTime time;     // local time at the end of the unit's transfer
    QString file;       // the configuration file's path
    std::string digest; // of the frames without the clock record
    QString result;     // "programmed", "stopped" or "interrupted"
    int recordReached = 0;
    double seconds = 0;
    std::string port; // the port's name as given or listed
    QString unit;     // the dialer's label or serial; empty when none was given
};

// The CSV log of `send --log`: one line per unit appended, after a header line
// when the file is new. Only a regular file is taken, never through a
// symbolic link, and a FIFO is refused at once instead of waited on. The file
// is opened for appending, so that batches writing the same log never mix
// within a line, and each line is written under the file's lock, so that two
// batches starting on one new log write its header once; each line goes out
// in one write and is flushed to the disk before the next unit begins. A line
// that cannot be written whole is cut away again, and AppError "Unable to
// write to <path> (<the system's reason>)" says so.
class UnitLog {
public:
    static const QString Header;

    // Opens the file at once, so that a log that cannot be written stops the
    // batch before the first dialer.
    explicit UnitLog(const QString& path);
    ~UnitLog();
    UnitLog(const UnitLog&) = delete;
    UnitLog& operator=(const UnitLog&) = delete;

    void append(const UnitEntry& entry);

    static QString line(const UnitEntry& entry);

private:
    void write(const QByteArray& row);
    [[noreturn]] void fail(int code) const;

    std::string path_;
    int fd_ = -1;
};
