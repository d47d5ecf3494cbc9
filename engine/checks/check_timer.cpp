// The timer management and the wait of the clock check and file check threads.
#include "engine/checks/check_timer.h"

#include <atomic>
#include <mutex>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "platform/periodic_timer.h"

namespace {

constexpr const char* kModule = "QELTHRD";
constexpr int kMsgStartTimer = 10040;
constexpr int kMsgWaitSem = 10041;
constexpr int64_t kRealStepMs = 30000;

std::atomic<int64_t> gStepMs{kRealStepMs};

void Report(int messageNumber, long code, int line) {
    ReportError(messageNumber, code, kModule, line, true, true);
}

}  // namespace

void SetCheckIntervalStepForTesting(std::chrono::milliseconds step) {
    // Zero and negative steps both fall back to the real one, so gStepMs stays positive and
    // WallMsOfSteadyMs can divide by it.
    gStepMs = step.count() > 0 ? step.count() : kRealStepMs;
}

uint32_t CheckIntervalMs(uint32_t index) {
    return static_cast<uint32_t>((static_cast<int64_t>(index) + 1) * gStepMs.load());
}

int64_t SteadyMsOfWallMs(int64_t wallMs) {
    if (wallMs <= 0) return 0;
    // With a 100 ms step, 45000 wall ms give 150, and 1 wall ms gives 1 where plain division would
    // give 0.
    return (wallMs * gStepMs.load() + kRealStepMs - 1) / kRealStepMs;
}

int64_t WallMsOfSteadyMs(int64_t steadyMs) {
    return steadyMs * kRealStepMs / gStepMs.load();
}

void RunCheckCycle(const CheckCycle& cycle) {
    if (cycle.own == nullptr || cycle.delay == nullptr) {
        return;
    }
    PeriodicTimer timer;
    bool firstCycle = true;
    for (;;) {
        // Querying and resetting an in-process semaphore and stopping a timer cannot fail, so
        // none of them is checked.
        if (cycle.delay->query() > 0) {
            // The timer is started only in this branch, so DELAY must be posted before the first
            // pass for the periodic posts to begin.
            if (!firstCycle && timer.running()) {
                timer.stop();
            }
            if (cycle.resetDelayBeforeStart) {
                // A post that arrives after this reset, while the timer is starting, is still
                // there at the next pass and restarts it with the newer index.
                cycle.delay->reset();
            }
            const int rc = timer.start(*cycle.own, CheckIntervalMs(*cycle.intervalIndex));
            if (rc != TIMER_STARTED) {
                Report(kMsgStartTimer, rc, cycle.startLine);
            }
            if (!cycle.resetDelayBeforeStart) {
                cycle.delay->reset();
            }
        }
        firstCycle = false;
        const int waited = cycle.own->wait();
        // Tested before the mutex is taken, so a wake-up for shutdown runs no work.
        if (gShuttingDown || waited == SEM_CLOSED) {
            break;
        }
        if (waited != SEM_WAIT_OK) {
            Report(kMsgWaitSem, waited, cycle.waitLine);
            continue;
        }
        std::lock_guard<MutexSem> hold(*cycle.mutex);
        // Reset before the work, so a post made while it runs stays pending and brings another
        // cycle.
        cycle.own->reset();
        if (cycle.work) {
            cycle.work();
        }
    }
    timer.stop();
}
