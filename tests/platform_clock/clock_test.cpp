// The clock function: local readings from the epoch, the test clock that replaces it, and the
// watch of clock sets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/clock_set_watch.h"

TEST(Clock, EpochToLocalReading) {
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-02-29 23:59:58 UTC was a Thursday.
    DATETIME dt = DateTimeFromEpoch(1709251198, 42);
    EXPECT_EQ(dt.year, 2024);
    EXPECT_EQ(dt.month, 2);
    EXPECT_EQ(dt.day, 29);
    EXPECT_EQ(dt.hours, 23);
    EXPECT_EQ(dt.minutes, 59);
    EXPECT_EQ(dt.seconds, 58);
    EXPECT_EQ(dt.hundredths, 42);
    EXPECT_EQ(dt.weekday, 4);
    EXPECT_EQ(dt.timezone, 0);
}

TEST(Clock, TestClockReplacesAndRestores) {
    DATETIME fixed{};
    fixed.year = 1999;
    SetClockForTesting([&] { return fixed; });
    EXPECT_EQ(QueryDateTime().year, 1999);
    SetClockForTesting({});
    EXPECT_GE(QueryDateTime().year, 2026);
}

// The watch of clock sets waits without a time-out, so a stop must wake it: it ends at once,
// again after a restart, and never calls back while nobody sets the clock. (Setting the
// machine's clock is not for a test to do.)
TEST(ClockSetWatch, StopsAtOnceAndCallsNothingWhileTheClockRunsOn) {
    std::atomic<int> calls{0};
    ClockSetWatch watch;
    ASSERT_EQ(watch.start([&] { ++calls; }), CLOCK_WATCH_STARTED);
    ASSERT_EQ(watch.start([&] { ++calls; }), CLOCK_WATCH_STARTED);
    const auto before = std::chrono::steady_clock::now();
    watch.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    watch.stop();
    EXPECT_EQ(calls.load(), 0);
}
