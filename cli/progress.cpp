#include "progress.h"

#include "core/image.h"
#include "link/transfer/transfer.h"

#include <cstdio>

namespace {

constexpr int BarWidth = 30;

std::string minutesAndSeconds(ProgressReport::Duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

int percentOf(int n) {
    return n * 100 / ImageTable::Last;
}

std::string bar(int n) {
    const int filled = n * BarWidth / ImageTable::Last;
    std::string text = "[";
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(BarWidth - filled), '-');
    return text + "]";
}

std::string recordText(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "Record %3d of %d", n, ImageTable::Last);
    return text;
}

std::string percentText(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d %%", percentOf(n));
    return text;
}

// From the records confirmed so far; nothing to go by while record 1 is out.
std::string timeLeft(int n, ProgressReport::Duration sinceFirst) {
    if (n <= ImageTable::First) {
        return "-:-- left";
    }
    const auto perRecord = sinceFirst / (n - ImageTable::First);
    return minutesAndSeconds(perRecord * (ImageTable::End - n)) + " left";
}

} // namespace

ProgressReport::ProgressReport(bool terminal, Write write)
    : terminal_(terminal), write_(std::move(write)) {}

void ProgressReport::show(const std::string& line) {
    if (terminal_) {
        write_("\r" + line + "\x1b[K"); // the rest of the old line is cleared
        lineOpen_ = true;
    } else {
        write_(line + "\n");
    }
}

void ProgressReport::waiting(Duration waited) {
    const std::string stage(WaitingAnswerText);
    if (terminal_) {
        show(stage + "   " + bar(0) + " " + percentText(0) + "  " + minutesAndSeconds(waited) +
             " so far");
    } else if (!waitingShown_) {
        show(stage);
    }
    waitingShown_ = true;
}

void ProgressReport::record(int n, Duration sinceFirst) {
    const std::string left = timeLeft(n, sinceFirst);
    if (terminal_) {
        show(recordText(n) + " " + bar(n) + " " + percentText(n) + "  " + left);
        return;
    }
    const int tenth = n * 10 / ImageTable::Last;
    if (tenth > tenthShown_) {
        tenthShown_ = tenth;
        show("Record " + std::to_string(n) + " of " + std::to_string(ImageTable::Last) + ", " +
             std::to_string(percentOf(n)) + " %, " + left);
    }
}

void ProgressReport::finish() {
    if (lineOpen_) {
        write_("\n");
        lineOpen_ = false;
    }
}
