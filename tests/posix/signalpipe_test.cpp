/*
 * Raises signals in the test process itself and reads their numbers back from a SignalPipe, whose
 * next() gives 0 when none is waiting.
 */
#include "posix/signalpipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <stdexcept>

namespace {

bool readable(int fd) {
    // The zero timeout makes poll answer at once instead of waiting.
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, 0) == 1;
}

// With a null new action, sigaction only reports the current one.
void (*handlerOf(int signalNumber))(int) {
    struct sigaction action {};
    ::sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

} // namespace

TEST(SignalPipe, SignalsComeOutInTheOrderTheyCame) {
    SignalPipe pipe{SIGUSR1, SIGUSR2};
    EXPECT_FALSE(readable(pipe.descriptor()));
    EXPECT_EQ(pipe.next(), 0);
    // Raised in the reverse of the constructor's order, so arrival alone decides what comes out
    // first.
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    EXPECT_TRUE(readable(pipe.descriptor()));
    EXPECT_EQ(pipe.next(), SIGUSR2);
    EXPECT_EQ(pipe.next(), SIGUSR1);
    EXPECT_EQ(pipe.next(), 0);
    EXPECT_FALSE(readable(pipe.descriptor()));
}

TEST(SignalPipe, OneAtATimeAndTheDefaultHandlingBackAfterwards) {
    {
        SignalPipe pipe{SIGUSR1};
        EXPECT_NE(handlerOf(SIGUSR1), SIG_DFL);
        EXPECT_THROW(SignalPipe{SIGUSR2}, std::logic_error);
        // The refused pipe has left its signal's handling untouched.
        EXPECT_EQ(handlerOf(SIGUSR2), SIG_DFL);
    }
    EXPECT_EQ(handlerOf(SIGUSR1), SIG_DFL);
    SignalPipe again{SIGUSR2};
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    EXPECT_EQ(again.next(), SIGUSR2);
}
