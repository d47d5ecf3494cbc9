// The clock tick's evaluation of every task and the dispatcher's opening of every job queue.
#include "engine/schedule/evaluation.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <span>

#include "engine/calendar/business_days.h"
#include "engine/log/console_lines.h"
#include "engine/schedule/eligibility.h"
#include "engine/schedule/job_queue_placement.h"
#include "engine/state/engine_state.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "platform/event_sem.h"

// Applies the eligibility rules to the global task and job queue lists. Each pass takes
// gEngineLock, copies the latest check window and shares one holiday lookup across its whole walk.
// EvaluateTasks queues what passes and then wakes the dispatcher, whose pass begins with
// EvaluateJobQueues.
bool gEvaluatingTasks = false;

namespace {

bool gTickKnown = false;
TickWindow gTick;

// The latest tick's check window and today's special days, as both passes test them.
struct CheckWindow {
    TickWindow tick;
    uint8_t specialDays;
};

CheckWindow LatestCheckWindow() {
    const bool ofThisReading =
        gTickKnown && std::memcmp(&gTick.current, &gCurrentClockReading, sizeof gCurrentClockReading) == 0;
    return {ofThisReading ? gTick
                          : PlainTickWindow(gPreviousClockReading, gCurrentClockReading, gCheckWindowSpansMidnight),
            gSpecialDayMask.load()};
}

// How many tasks ahead of its test a task's rules are asked for: enough to cover the memory's
// delay with the fetches of several nodes at once.
constexpr std::size_t kFetchAhead = 32;

// Asks for the parts of a task node that its eligibility test reads first: the concurrency
// limit, the rules and the counts of its running and waiting copies.
void FetchRules(const TaskNode* task) {
    if (task == nullptr) return;
    __builtin_prefetch(&task->rec.maxConcurrentRuns);
    __builtin_prefetch(&task->rec.rules.latestTime);
    __builtin_prefetch(&task->runningInstances);
    __builtin_prefetch(&task->waitingEntries);
}

}  // namespace

void SetTickWindow(const TickWindow& tick) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    gTick = tick;
    gTickKnown = true;
}

void ForgetTickWindow() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    gTickKnown = false;
}

void EvaluateTasks() {
    if (gEvaluatingTasks) {
        return;
    }
    gEvaluatingTasks = true;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const CheckWindow check = LatestCheckWindow();
        TodayHoliday holiday(check.tick.current);
        // From the list's head, as the list is walked; a placement changes no list of tasks.
        const std::span<TaskNode* const> tasks = TaskListOrder();
        for (std::size_t left = tasks.size(); left > 0; --left) {
            if (left > kFetchAhead) FetchRules(tasks[left - 1 - kFetchAhead]);
            TaskNode* task = tasks[left - 1];
            if (task != nullptr && TaskIsEligible(*task, check.tick, check.specialDays, holiday)) {
                AddTaskToJobQueue(task);
            }
        }
        // The links the placements reset, with one sync; a failure was reported.
        AfterReportedWriteFailure(FlushLinkStates());
    }
    if (gCheckJobQSem != nullptr) {
        gCheckJobQSem->post();
    }
    gEvaluatingTasks = false;
}

void EvaluateJobQueues() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    const CheckWindow check = LatestCheckWindow();
    TodayHoliday holiday(check.tick.current);
    for (JobQueueNode* queue = gJobQueueList; queue != nullptr; queue = queue->next) {
        const bool open = JobQueueIsOpen(*queue, check.tick, check.specialDays, holiday);
        queue->open = open ? 1 : 0;
    }
    RepaintStatusConsole();
}
