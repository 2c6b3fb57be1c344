#include "unitlog.h"

#include "core/error.h"
#include "store/filereplace.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// The log's lock, held while a row is written and checked (and cut away
// again), so that batches writing one log take turns. A lock another batch
// keeps for longer than the wait is gone on without: appended rows still
// never mix.
class Turn {
public:
    explicit Turn(int fd) : fd_(fd) { [[maybe_unused]] const bool had = lockWithin(fd_, LockWait); }
    ~Turn() { ::flock(fd_, LOCK_UN); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    int fd_;
};

} // namespace

const QString UnitLog::Header = QStringLiteral("time,file,sha256,result,record,seconds,port,unit");

UnitLog::UnitLog(const QString& path) : path_(QFile::encodeName(path).toStdString()) {
    fd_ = openPlainFile(path_, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd_ < 0) {
        fail(errno);
    }
    try {
        // Another batch starting on the same new log writes the header first,
        // or finds it written.
        const Turn turn(fd_);
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            fail(errno);
        }
        if (info.st_size == 0) {
            write((Header + QLatin1Char('\n')).toUtf8());
        }
    } catch (const AppError&) {
        ::close(fd_);
        throw;
    }
}

UnitLog::~UnitLog() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void UnitLog::append(const UnitEntry& entry) {
    const Turn turn(fd_);
    write((line(entry) + QLatin1Char('\n')).toUtf8());
}

QString UnitLog::line(const UnitEntry& entry) {
    return QStringList{entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       csvField(entry.file),
                       QString::fromStdString(entry.digest),
                       entry.result,
                       QString::number(entry.recordReached),
                       QString::number(entry.seconds, 'f', 1),
                       csvField(QFile::decodeName(entry.port.c_str())),
                       csvField(entry.unit)}
        .join(QLatin1Char(','));
}

void UnitLog::write(const QByteArray& row) {
    const auto size = static_cast<ssize_t>(row.size());
    ssize_t written = ::write(fd_, row.constData(), static_cast<size_t>(size));
    if (written == size && ::fsync(fd_) == 0) {
        return;
    }
    // What went wrong: the code of the failed call, or for a short write the
    // refusal of the rest.
    int code = errno;
    if (written >= 0 && written < size) {
        const ssize_t rest =
            ::write(fd_, row.constData() + written, static_cast<size_t>(size - written));
        code = rest < 0 ? errno : ENOSPC;
        written += rest > 0 ? rest : 0;
    }
    // With O_APPEND the offset stands at the end of what this write added.
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (written > 0 && end >= written) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, end - written);
    }
    fail(code);
}

void UnitLog::fail(int code) const {
    throw AppError(Failure{Failure::Kind::FileWrite, path_, code, true});
}
