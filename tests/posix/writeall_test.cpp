/*
 * Sends text through real pipes to check that writeAll delivers the whole of it and reports a
 * refused write as false.
 */
#include "posix/writeall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

// More than a pipe holds: the writes are partial until the reader has taken
// everything.
TEST(WriteAll, EveryByteThroughPartialWrites) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    std::string bytes;
    // The pattern repeats after 251 bytes, which divides no power of two, so a lost or repeated
    // block would shift what follows and show in the comparison.
    for (int i = 0; i < 3 * capacity + 7; ++i) {
        bytes += static_cast<char>(i % 251);
    }
    std::string received;
    // It must run before the write, which would otherwise block on the full pipe for good. Closing
    // the writing end below makes read return 0, so that comes before the join.
    std::thread reader([&] {
        char area[4096];
        ssize_t n;
        while ((n = ::read(ends[0], area, sizeof area)) > 0) {
            received.append(area, static_cast<std::size_t>(n));
        }
    });
    EXPECT_TRUE(writeAll(ends[1], bytes));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received, bytes);
}

TEST(WriteAll, AFailedWriteIsFalse) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_FALSE(writeAll(ends[0], "x")) << "the reading end";
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_TRUE(writeAll(-1, "")) << "nothing to write";
    EXPECT_FALSE(writeAll(-1, "x"));
}
