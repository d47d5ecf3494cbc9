/*
 * Runs the engine on a wall clock computed from the steady clock, so that long waits pass quickly.
 * StartFastClock resets the engine, points the environment and current directory at the workspace,
 * and then installs the clock. The clock function and RunClockFast share one Pace under its lock,
 * so the speed can change while other threads read the time.
 */
#include "tests/support/fast_clock_test.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/checks/check_timer.h"
#include "engine/state/engine_state_reset.h"
#include "platform/clock.h"

namespace qeltest {

namespace {

// At rate 300, 200 ms of real time add 60000 ms, one minute on the wall clock.
int64_t WallMsAt(int64_t wallMsAtSince, std::chrono::steady_clock::time_point since, int64_t rate,
                 std::chrono::steady_clock::time_point now) {
    return wallMsAtSince + std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count() * rate;
}

}  // namespace

void FastClockTest::StartFastClock(time_t start, bool fastNow) {
    using Steady = std::chrono::steady_clock;
    ResetEngineState();
    setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ws_.configDir().c_str(), 1);
    // The 0 leaves a platform already chosen in the environment as it is.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_EQ(chdir(ws_.dir().c_str()), 0);
    SetCheckIntervalStepForTesting(std::chrono::milliseconds(100));
    {
        std::lock_guard<std::mutex> hold(pace_->lock);
        pace_->since = Steady::now();
        pace_->wallMsAtSince = static_cast<int64_t>(start) * 1000;
        pace_->rate = fastNow ? kWallSecondsPerRealSecond : 1;
    }
    // The function holds its own share of the Pace, so it stays valid even if it is called after
    // the fixture is gone.
    SetClockForTesting([pace = pace_] {
        std::lock_guard<std::mutex> hold(pace->lock);
        return DateTimeFromEpoch(WallMsAt(pace->wallMsAtSince, pace->since, pace->rate, Steady::now()) / 1000);
    });
}

void FastClockTest::RunClockFast() {
    // The clock goes on from where it stands, only faster: it never steps.
    std::lock_guard<std::mutex> hold(pace_->lock);
    const auto now = std::chrono::steady_clock::now();
    // The time reached so far must be worked out with the old start and rate, before either is
    // replaced.
    pace_->wallMsAtSince = WallMsAt(pace_->wallMsAtSince, pace_->since, pace_->rate, now);
    pace_->since = now;
    pace_->rate = kWallSecondsPerRealSecond;
}

void FastClockTest::TearDown() {
    ResetEngineState();
}

}  // namespace qeltest
