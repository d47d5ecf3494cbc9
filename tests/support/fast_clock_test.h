// A test that runs the whole scheduler in its own process: its workspace is the current
// directory and gives the runtime and configuration directories, Qt runs on the offscreen
// platform, the wall clock runs 300 times as fast as the steady clock from a chosen start and a
// check-interval step is 100 ms, so a minute of the scheduler's time passes in 200 ms.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "tests/support/test_kit.h"

namespace qeltest {

inline constexpr int64_t kWallSecondsPerRealSecond = 300;

class FastClockTest : public ::testing::Test {
protected:
    // Enters the workspace and starts the fast clock at `start` (seconds since the epoch).
    void StartFastClock(time_t start);
    // Gives the real clock and check intervals back.
    void TearDown() override;

    Workspace ws_;
};

}  // namespace qeltest
