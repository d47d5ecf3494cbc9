// The return of the engine to its start state (engine/state/engine_state_reset.h).
#include "engine/state/engine_state_reset.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "engine/calendar/business_days.h"
#include "engine/checks/check_timer.h"
#include "engine/checks/clock_check.h"
#include "engine/checks/periodic_events.h"
#include "engine/log/log.h"
#include "engine/qel.h"
#include "engine/schedule/evaluation.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "platform/clock.h"

// Holds the engine lock throughout, so threads that take it never see a half-cleared engine.
// Periodic timers are stopped first, while the event nodes still exist; lists, clock state,
// settings and test overrides follow.
void ResetEngineState() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (EventNode* event = gEventList; event != nullptr; event = event->next) StopPeriodicEventThread(event);
    FreeAllLists();
    ReleaseOnlineLog();
    // The load only raises these through std::max: a leftover 500 would outlast a file whose
    // highest id is 20.
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    gEvaluatingTasks = false;
    gSpecialDayMask = 0;

    gStartTime = DATETIME{};
    gCurrentClockReading = DATETIME{};
    gPreviousClockReading = DATETIME{};
    gCheckWindowSpansMidnight = false;
    ForgetCoveredTime();
    ForgetTickWindow();
    std::memset(gStatusLines, 0, sizeof gStatusLines);

    DefaultAllSettings();
    ForgetFinishedRun();
    // Left set, it would make the next life's worker threads return at their first wake-up.
    gShuttingDown = false;

    SetClockForTesting({});
    SetCheckIntervalStepForTesting(std::chrono::milliseconds(0));
    SetPeriodicSecondForTesting(std::chrono::milliseconds(0));
}
