// The clock function: local readings from the epoch, and the test clock that replaces it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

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
