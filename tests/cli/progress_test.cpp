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
    ProgressReport progress(false, written.sink());
    progress.waiting(0s);
    progress.waiting(500ms); // the next wake-up tick
    for (int n = 1; n <= 239; ++n) {
        progress.record(n, (n - 1) * 100ms);
        progress.record(n, (n - 1) * 100ms); // a record written again
    }
    progress.finish();
    ASSERT_EQ(written.pieces.size(), 11u);
    EXPECT_EQ(written.pieces[0], "Waiting answer...\n");
    // 23 records took 2.3 s: 216 more to come at 0.1 s each.
    EXPECT_EQ(written.pieces[1], "Record 24 of 239, 10 %, 0:21 left\n");
    EXPECT_EQ(written.pieces[5], "Record 120 of 239, 50 %, 0:12 left\n");
    EXPECT_EQ(written.pieces[10], "Record 239 of 239, 100 %, 0:00 left\n");
}

TEST(Progress, OnATerminalOneLineRedrawn) {
    Written written;
    ProgressReport progress(true, written.sink());
    progress.waiting(65s);
    progress.record(1, 0s);
    progress.record(120, 11900ms);
    progress.finish();
    progress.finish();
    ASSERT_EQ(written.pieces.size(), 4u);
    EXPECT_EQ(written.pieces[0],
              "\rWaiting answer...   [------------------------------]   0 %  1:05 so far\x1b[K");
    EXPECT_EQ(written.pieces[1],
              "\rRecord   1 of 239 [------------------------------]   0 %  -:-- left\x1b[K");
    EXPECT_EQ(written.pieces[2],
              "\rRecord 120 of 239 [###############---------------]  50 %  0:12 left\x1b[K");
    EXPECT_EQ(written.pieces[3], "\n");
}

} // namespace
