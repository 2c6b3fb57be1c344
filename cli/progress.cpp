/*
 * Turns a transfer's events into progress lines and puts them on the screen. ProgressReport makes
 * the text from record numbers and times and hands it to a function such as the one
 * ProgressBoard::lineOf returns; the board keeps each port's last line and decides how it is
 * written. With several ports the cursor moves count from the row under the board, so other output
 * to the terminal between the first show and close would put them off.
 */
#include "progress.h"

#include "core/image.h"
#include "link/transfer/transfer.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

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
    // n must lie between 0 and Last: beyond it the count of dashes would go negative and turn huge
    // in the cast.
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
    // n is past First here, so the divisor is not zero. With 10 records done in 20 s and 50 to go,
    // each takes 2 s and the text is "1:40 left".
    const auto perRecord = sinceFirst / (n - ImageTable::First);
    return minutesAndSeconds(perRecord * (ImageTable::End - n)) + " left";
}

} // namespace

ProgressReport::ProgressReport(bool terminal, Write show)
    : terminal_(terminal), show_(std::move(show)) {}

void ProgressReport::waiting(Duration waited) {
    const std::string stage(WaitingAnswerText);
    if (terminal_) {
        show_(stage + "   " + bar(0) + " " + percentText(0) + "  " + minutesAndSeconds(waited) +
              " so far");
    } else if (!waitingShown_) {
        show_(stage);
    }
    waitingShown_ = true;
}

void ProgressReport::record(int n, Duration sinceFirst) {
    const std::string left = timeLeft(n, sinceFirst);
    if (terminal_) {
        show_(recordText(n) + " " + bar(n) + " " + percentText(n) + "  " + left);
        return;
    }
    // tenthShown_ starts at 0 and only grows, so a tenth gives at most one line and a report
    // serves a single transfer.
    const int tenth = n * 10 / ImageTable::Last;
    if (tenth > tenthShown_) {
        tenthShown_ = tenth;
        show_("Record " + std::to_string(n) + " of " + std::to_string(ImageTable::Last) + ", " +
              std::to_string(percentOf(n)) + " %, " + left);
    }
}

// A width below 2 is raised to 2, so that the cut to columns_ - 1 still leaves a character.
ProgressBoard::ProgressBoard(bool terminal, ProgressReport::Write write,
                             std::vector<std::string> ports, int columns)
    : terminal_(terminal), write_(std::move(write)), lines_(ports.size()),
      columns_(static_cast<std::size_t>(std::max(columns, 2))) {
    if (ports.size() > 1) {
        std::size_t width = 0;
        for (const std::string& port : ports) {
            width = std::max(width, port.size());
        }
        for (std::string& port : ports) {
            // Beside ttyUSB10, ttyUSB0 gets 8 + 2 - 7 = 3 spaces, so the lines start in one
            // column.
            port += terminal_ ? std::string(width + 2 - port.size(), ' ') : std::string(": ");
        }
        labels_ = std::move(ports);
    } else {
        labels_.assign(ports.size(), std::string());
    }
}

std::string ProgressBoard::labelled(std::size_t slot, const std::string& line) const {
    std::string text = labels_[slot] + line;
    if (terminal_ && text.size() >= columns_) {
        text.resize(columns_ - 1); // a line that wrapped would move the lines under it
    }
    return text;
}

// Several ports: every line once, the cursor left under the last.
void ProgressBoard::drawAll() {
    std::string text;
    for (std::size_t slot = 0; slot < lines_.size(); ++slot) {
        text += labelled(slot, lines_[slot]) + "\n";
    }
    write_(text);
    drawn_ = true;
}

void ProgressBoard::show(std::size_t slot, const std::string& line) {
    // Kept before anything is drawn, since drawAll writes from lines_.
    lines_[slot] = line;
    if (!terminal_) {
        write_(labelled(slot, line) + "\n");
        return;
    }
    if (lines_.size() == 1) {
        write_(std::string("\r")
                   .append(labelled(slot, line))
                   .append("\x1b[K")); // the rest of the old line is cleared
        drawn_ = true;
        return;
    }
    if (!drawn_) {
        drawAll();
        return;
    }
    // Up to the port's line, redrawn, and back under the board.
    const std::string rows = std::to_string(lines_.size() - slot);
    // With three ports, slot 0 goes up 3 rows and slot 2 goes up 1, then down as many.
    write_("\x1b[" + rows + "A\r" + labelled(slot, line) + "\x1b[K\x1b[" + rows + "B\r");
}

ProgressReport::Write ProgressBoard::lineOf(std::size_t slot) {
    // The function holds this, so the board must outlive it and stay where it is.
    return [this, slot](const std::string& line) { show(slot, line); };
}

void ProgressBoard::close() {
    // One port's line has no line end yet; several ports leave the cursor under the board already.
    if (terminal_ && lines_.size() == 1 && drawn_) {
        write_("\n");
    }
    drawn_ = false;
}

int terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}
