#pragma once

#include <QDateTime>
#include <QString>

#include <string>

// One dialer programmed, or tried, in a run of `send`.
struct UnitEntry {
    QDateTime time;     // local time at the end of the unit's transfer
    QString file;       // the configuration file's path
    std::string digest; // of the frames without the clock record
    QString result;     // "programmed", "stopped" or "interrupted"
    int recordReached = 0;
    double seconds = 0;
};

// The CSV log of `send --log`: one line per unit appended, after a header line
// when the file is new.
class UnitLog {
public:
    static const QString Header;

    // Checks at once that the file can be written; AppError "Unable to write
    // to <path>" otherwise.
    explicit UnitLog(QString path);

    void append(const UnitEntry& entry) const;

    static QString line(const UnitEntry& entry);

private:
    void write(const QString& text) const;

    QString path_;
};
