/*
 * Hands units from callers to one recording thread through a locked queue: record() appends, run()
 * takes them in order and store() writes each to an archive. The mutex guards the queue, the two
 * flags and the warnings, while the archive connections stay with the recording thread. One
 * condition variable serves both that thread and callers waiting in settle().
 */
#include "recorder.h"

#include "archive.h"

// thread_ is the last member declared, so run() starts only once the mutex, queue and flags it
// uses are constructed.
UnitRecorder::UnitRecorder(ArchiveLocation where, ArchiveLocation local,
                           std::function<void()> warned)
    : where_(std::move(where)), local_(std::move(local)), warned_(std::move(warned)),
      thread_([this] { run(); }) {}

UnitRecorder::~UnitRecorder() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void UnitRecorder::record(UnitRecord unit) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(unit));
    }
    changed_.notify_all();
}

void UnitRecorder::settle() {
    std::unique_lock lock(mutex_);
    // busy_ covers the unit already taken off the queue but still being stored.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

QStringList UnitRecorder::takeWarnings() {
    const std::lock_guard lock(mutex_);
    return std::exchange(warnings_, {});
}

void UnitRecorder::run() {
    for (;;) {
        UnitRecord unit;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            // Ending alone does not stop the loop: with two units still queued, both are stored
            // before it breaks.
            if (queue_.empty()) {
                break;
            }
            unit = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        store(unit);
        {
            const std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
    // The connections are closed on the thread that opened them.
    shared_.reset();
    localArchive_.reset();
}

void UnitRecorder::store(UnitRecord& unit) {
    if (where_.kind == ArchiveLocation::Kind::Shared) {
        try {
            if (!shared_) {
                shared_ = std::make_unique<Archive>(where_);
            }
            shared_->record(unit);
            return;
        } catch (const ArchiveFailure& failure) {
            // Without the old connection the next unit opens a new one; this unit goes on to the
            // local archive below, carrying its note.
            shared_.reset();
            unit.note = failure.text();
            warn(QStringLiteral("warning: %1; the unit is kept in %2 for "
                                "`tarvik-programmer history push`")
                     .arg(failure.text(), local_.path));
        }
    }
    try {
        if (!localArchive_) {
            localArchive_ = std::make_unique<Archive>(local_);
        }
        localArchive_->record(unit);
    } catch (const ArchiveFailure& failure) {
        localArchive_.reset();
        warn(QStringLiteral("warning: the unit is not recorded: %1").arg(failure.text()));
    }
}

void UnitRecorder::warn(const QString& text) {
    {
        const std::lock_guard lock(mutex_);
        warnings_ << text;
    }
    // The lock is released by now, so warned_ may call takeWarnings(); settle() called there would
    // never return, as busy_ is still set.
    if (warned_) {
        warned_();
    }
}
