// qel with a shorter check interval step, for tests that need clock ticks and file checks
// within seconds: QEL_CHECK_STEP_MS gives the step (one interval index) in milliseconds. Ticks
// fall on the wall clock, so its wall clock runs fast too, from the real time of the start:
// twice as fast as the step says, so that every tick but the first finds twice the interval it
// expects and logs a Time Check Difference, which the tests count ticks by. Everything else is
// the real scheduler.
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/checks/check_timer.h"
#include "engine/qel.h"
#include "platform/clock.h"
#include "ui/main/main_window_port.h"

int main(int argc, char** argv) {
    if (const char* step = std::getenv("QEL_CHECK_STEP_MS"); step != nullptr && std::atoi(step) > 0) {
        SetCheckIntervalStepForTesting(std::chrono::milliseconds(std::atoi(step)));
        using Steady = std::chrono::steady_clock;
        const long long startMs = static_cast<long long>(std::time(nullptr)) * 1000;
        const Steady::time_point started = Steady::now();
        SetClockForTesting([startMs, started] {
            const long long steadyMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started).count();
            const long long wallMs = startMs + 2 * WallMsOfSteadyMs(steadyMs);
            return DateTimeFromEpoch(wallMs / 1000, static_cast<int>(wallMs % 1000 / 10));
        });
    }
    std::unique_ptr<MainWindowPort> window = MakeQtMainWindowPort();
    return ProcessExitStatus(QelMain(argc, argv, *window));
}
