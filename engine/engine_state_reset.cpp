// The return of the engine to its start state (engine/engine_state_reset.h).
#include "engine/engine_state_reset.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "engine/business_days.h"
#include "engine/check_timer.h"
#include "engine/evaluation.h"
#include "engine/engine_state.h"
#include "engine/lists.h"
#include "engine/log.h"
#include "engine/periodic_events.h"
#include "engine/qel.h"
#include "engine/settings.h"
#include "platform/clock.h"

// Puts the lists, highest ids, clock readings, status lines, settings and test overrides back to
// their starting values while holding the engine lock throughout. The timer threads go first,
// because their ids are reached through the event list that is freed next. Joining them under the
// lock cannot deadlock, since they never take it.
void ResetEngineState() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (EventNode* event = gEventList; event != nullptr; event = event->next) StopPeriodicEventThread(event);
    FreeAllLists();
    ReleaseOnlineLog();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    gEvaluatingTasks = false;
    gSpecialDayMask = 0;

    gStartTime = DATETIME{};
    gCurrentClockReading = DATETIME{};
    gPreviousClockReading = DATETIME{};
    gCheckWindowSpansMidnight = false;
    std::memset(gStatusLines, 0, sizeof gStatusLines);

    DefaultAllSettings();
    ForgetFinishedRun();
    gShuttingDown = false;

    // The empty and zero arguments withdraw overrides left by a test.
    SetClockForTesting({});
    SetCheckIntervalStepForTesting(std::chrono::milliseconds(0));
    SetPeriodicSecondForTesting(std::chrono::milliseconds(0));
}
