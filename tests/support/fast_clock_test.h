// A test that runs the whole scheduler in its own process: its workspace is the current
// directory and gives the runtime and configuration directories, Qt runs on the offscreen
// platform, the wall clock runs 300 times as fast as the steady clock from a chosen start (or
// from the moment the test asks) and a check-interval step is 100 ms, so a minute of the
// scheduler's time passes in 200 ms.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

#include "tests/support/test_kit.h"

namespace qeltest {

inline constexpr int64_t kWallSecondsPerRealSecond = 300;

class FastClockTest : public ::testing::Test {
protected:
    // Enters the workspace and starts the clock at `start` (seconds since the epoch): fast at
    // once, or at the real pace until RunClockFast() (so that work the test does first, such
    // as front-ends that define tasks, costs no time of the scheduler's that matters).
    void StartFastClock(time_t start, bool fastNow = true);
    void RunClockFast();
    // Gives the real clock and check intervals back.
    void TearDown() override;

    Workspace ws_;

private:
    // Where the clock stands at `since` and how many wall seconds pass in a real one from there.
    struct Pace {
        std::mutex lock;
        std::chrono::steady_clock::time_point since;
        int64_t wallMsAtSince = 0;
        int64_t rate = 1;
    };
    std::shared_ptr<Pace> pace_ = std::make_shared<Pace>();
};

}  // namespace qeltest
