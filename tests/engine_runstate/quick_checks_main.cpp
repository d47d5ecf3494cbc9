// qel with a shorter check interval step, for tests that need clock ticks and file checks
// within seconds: QEL_CHECK_STEP_MS gives the step (one interval index) in milliseconds.
// Everything else is the real scheduler.
#include <chrono>
#include <cstdlib>

#include "engine/checks/check_timer.h"
#include "engine/qel.h"
#include "ui/main/main_window_port.h"

int main(int argc, char** argv) {
    if (const char* step = std::getenv("QEL_CHECK_STEP_MS"); step != nullptr && std::atoi(step) > 0) {
        SetCheckIntervalStepForTesting(std::chrono::milliseconds(std::atoi(step)));
    }
    std::unique_ptr<MainWindowPort> window = MakeQtMainWindowPort();
    return ProcessExitStatus(QelMain(argc, argv, *window));
}
