#include "cli/progress.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

struct Written {
    std::vector<std::string> pieces;
    ProgressReport::Write sink() {
        return [this](const std::string& text) { pieces.push_back(text); };
    }
};

TEST(Progress, ElsewhereThanATerminalOneLineAtEachTenth) {
    Written written;
    ProgressBoard board(false, written.sink(), {"/dev/ttyUSB0"});
    ProgressReport progress(false, board.lineOf(0));
    progress.waiting(0s);
    progress.waiting(500ms); // the next wake-up tick
    for (int n = 1; n <= 239; ++n) {
        progress.record(n, (n - 1) * 100ms);
        progress.record(n, (n - 1) * 100ms); // a record written again
    }
    board.close();
    ASSERT_EQ(written.pieces.size(), 11u);
    EXPECT_EQ(written.pieces[0], "Waiting answer...\n");
    // 23 records took 2.3 s: 216 more to come at 0.1 s each.
    EXPECT_EQ(written.pieces[1], "Record 24 of 239, 10 %, 0:21 left\n");
    EXPECT_EQ(written.pieces[5], "Record 120 of 239, 50 %, 0:12 left\n");
    EXPECT_EQ(written.pieces[10], "Record 239 of 239, 100 %, 0:00 left\n");
}

TEST(Progress, OnATerminalOneLineRedrawn) {
    Written written;
    ProgressBoard board(true, written.sink(), {"/dev/ttyUSB0"});
    ProgressReport progress(true, board.lineOf(0));
    progress.waiting(65s);
    progress.record(1, 0s);
    progress.record(120, 11900ms);
    board.close();
    board.close();
    ASSERT_EQ(written.pieces.size(), 4u);
    EXPECT_EQ(written.pieces[0],
              "\rWaiting answer...   [------------------------------]   0 %  1:05 so far\x1b[K");
    EXPECT_EQ(written.pieces[1],
              "\rRecord   1 of 239 [------------------------------]   0 %  -:-- left\x1b[K");
    EXPECT_EQ(written.pieces[2],
              "\rRecord 120 of 239 [###############---------------]  50 %  0:12 left\x1b[K");
    EXPECT_EQ(written.pieces[3], "\n");
}

// Several ports elsewhere than a terminal: each line after its port's name,
// as it comes, so that the lines of the ports mix but never within a line.
TEST(Progress, SeveralPortsElsewhereEachLineNamed) {
    Written written;
    ProgressBoard board(false, written.sink(), {"ttyUSB0", "/dev/ttyUSB10"});
    board.show(1, "Waiting answer...");
    board.show(0, "Record 24 of 239, 10 %, 0:21 left");
    board.close();
    EXPECT_EQ(written.pieces, (std::vector<std::string>{
                                  "/dev/ttyUSB10: Waiting answer...\n",
                                  "ttyUSB0: Record 24 of 239, 10 %, 0:21 left\n",
                              }));
}

// Several ports on a terminal: the lines one under the other, after names
// padded to one width; a change redraws its own line only, and the cursor
// always returns under the board. A line wider than the terminal is cut, as
// a wrapped line would push the others down.
TEST(Progress, SeveralPortsOnATerminalEachLineRedrawnInPlace) {
    Written written;
    ProgressBoard board(true, written.sink(), {"ttyUSB0", "ttyUSB1", "/dev/pts/9"}, 30);
    board.show(1, "Waiting answer...");
    board.show(0, "Record 120 of 239 [#####] 50 %");
    board.show(2, "failed at 7");
    board.close();
    ASSERT_EQ(written.pieces.size(), 3u);
    EXPECT_EQ(written.pieces[0], "ttyUSB0     \n"
                                 "ttyUSB1     Waiting answer...\n"
                                 "/dev/pts/9  \n");
    EXPECT_EQ(written.pieces[1], "\x1b[3A\rttyUSB0     Record 120 of 239\x1b[K\x1b[3B\r");
    EXPECT_EQ(written.pieces[2], "\x1b[1A\r/dev/pts/9  failed at 7\x1b[K\x1b[1B\r");
}

} // namespace
