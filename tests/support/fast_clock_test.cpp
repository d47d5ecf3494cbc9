#include "tests/support/fast_clock_test.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/check_timer.h"
#include "engine/engine_state_reset.h"
#include "platform/clock.h"

namespace qeltest {

void FastClockTest::StartFastClock(time_t start) {
    using Steady = std::chrono::steady_clock;
    ResetEngineState();
    setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ws_.configDir().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_EQ(chdir(ws_.dir().c_str()), 0);
    SetCheckIntervalStepForTesting(std::chrono::milliseconds(100));
    const Steady::time_point started = Steady::now();
    SetClockForTesting([start, started] {
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started);
        return DateTimeFromEpoch(start + real.count() * kWallSecondsPerRealSecond / 1000);
    });
}

void FastClockTest::TearDown() {
    ResetEngineState();
}

}  // namespace qeltest
