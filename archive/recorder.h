#pragma once

#include "location.h"
#include "unitrecord.h"

#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class Archive;

// Records the units of a run on a thread of its own, so that a transfer never
// waits for the archive. A unit for a shared archive that cannot be reached,
// or that fails to take it, is kept in the local one with a note saying why,
// for `history push`; what could not be recorded is a warning. The shared
// archive is tried again for each unit.
class UnitRecorder {
public:
    // `warned` is called on the recording thread after each warning.
    UnitRecorder(ArchiveLocation where, ArchiveLocation local,
                 std::function<void()> warned = nullptr);
    // Records every unit given before it returns.
    ~UnitRecorder();
    UnitRecorder(const UnitRecorder&) = delete;
    UnitRecorder& operator=(const UnitRecorder&) = delete;

    void record(UnitRecord unit);
    // Waits until every unit given is recorded or warned of.
    void settle();
    // The warnings since the last call, each a line ("warning: ...").
    QStringList takeWarnings();

private:
    void run();
    void store(UnitRecord& unit);
    void warn(const QString& text);

    const ArchiveLocation where_;
    const ArchiveLocation local_;
    const std::function<void()> warned_;
    std::unique_ptr<Archive> shared_; // on the recording thread only
    std::unique_ptr<Archive> localArchive_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<UnitRecord> queue_;
    bool busy_ = false;
    bool ending_ = false;
    QStringList warnings_;
    std::thread thread_;
};
