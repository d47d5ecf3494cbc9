// One clock tick (ComputeSpecialDays, EvaluateTasks, EvaluateJobQueues) over 1,000, 10,000 and
// 100,000 tasks in 20 job queues with mixed calendars, time windows and links, 1% of them
// eligible on the measured tick; and one dispatch pass that starts 500 waiting /bin/true tasks
// over six open queues of limit 99, until every session's notice is retired. Targets: at most
// 1 microsecond per task at 10,000 tasks, a per-task cost at 100,000 at most three times that
// at 1,000, and the 500 sessions started within 1 second. Prints the figures; exits 1 when a
// target is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/business_days.h"
#include "engine/eligibility.h"
#include "engine/engine_state.h"
#include "engine/job_queue_dispatch.h"
#include "engine/lists.h"
#include "engine/log.h"
#include "engine/session_start.h"
#include "engine/settings.h"
#include "engine/termination.h"
#include "include/fixed_text.h"
#include "platform/stop_signal.h"
#include "platform/termination_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQueues = 20;
constexpr int kRounds = 9;

DATETIME Reading(int hours, int minutes, int seconds) {
    DATETIME t{};
    t.hours = static_cast<uint8_t>(hours);
    t.minutes = static_cast<uint8_t>(minutes);
    t.seconds = static_cast<uint8_t>(seconds);
    t.day = 14;
    t.month = 4;
    t.year = 2027;
    t.weekday = 3;   // a Wednesday
    t.timezone = -1;
    return t;
}

void Clear() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    FreeAllLists();
    gChildSessionCount = 0;
    gIndependentSessionCount = 0;
}

void DropWaiting() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (JobQueueNode* q = gJobQueueList; q != nullptr; q = q->next) {
        while (q->firstWaiting != nullptr) RemoveQueuedTask(q, q->firstWaiting);
    }
}

// The tasks: 1 in 100 is due at 10:00:00; of the others a third pass the time window and fail
// a later test (a reset link, a weekday, a month day, a month), the rest miss the window.
void Build(int tasks) {
    Clear();
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (int q = 1; q <= kQueues; ++q) {
        JobQueueNode* queue = NewNode<JobQueueNode>();
        queue->rec.id = q;
        SetFieldText(queue->rec.name, "Q" + std::to_string(q));
        queue->rec.maxRunningTasks = 99;
        queue->rec.rules = DefaultEligibilityBlock();
        queue->rec.rules.earliestTime = {q % 2 == 0 ? 9 : 11, 0, 0};
        queue->rec.rules.latestTime = {17, 0, 0};
        AddJobQueueAtHead(queue);
    }
    for (int i = 0; i < tasks; ++i) {
        TaskNode* t = NewNode<TaskNode>();
        t->rec.id = i + 1;
        SetFieldText(t->rec.name, "T" + std::to_string(i));
        t->rec.maxConcurrentRuns = 5;
        t->rec.rules = DefaultEligibilityBlock();
        t->rec.runOption = RUN_RECURRING;
        t->rec.jobQueueId = 1 + i % kQueues;
        EligibilityBlock& b = t->rec.rules;
        const int kind = i % 100;
        if (kind == 0) {
            b.earliestTime = b.latestTime = {10, 0, 0};
        } else if (kind < 34) {
            b.earliestTime = {6, 0, 0};
            b.latestTime = {22, 0, 0};
            switch (kind % 4) {
            case 0: {
                LinkNode* l = NewNode<LinkNode>();
                l->rec.taskId = t->rec.id;
                l->rec.state = 0;
                AddLinkAtHead(l);
                AddLinkToTaskChain(l, t);
                break;
            }
            case 1: b.calendar.setWeekdayCode(3, DAY_DONT_RUN); break;
            case 2: b.calendar.setMonthDayCode(14, DAY_HOLIDAY); break;
            default: b.calendar.setMonthAllowed(4, false); break;
            }
        } else {
            b.earliestTime = {kind % 24, 30, 0};
            b.latestTime = {kind % 24, 45, 0};
            if (kind % 3 == 0) {
                b.earliestTime = {23, 0, 0};
                b.latestTime = {1, 0, 0};
                b.calendar.bytes[OPTION_BYTE] |= TASK_WINDOW_SPANS_MIDNIGHT;
            }
        }
        AddTaskAtHead(t);
    }
}

double TickMicrosPerTask(int tasks, int* queued) {
    Build(tasks);
    gPreviousClockReading = Reading(9, 59, 50);
    gCurrentClockReading = Reading(10, 0, 0);
    gCheckWindowSpansMidnight = false;
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        DropWaiting();
        const auto start = Clock::now();
        ComputeSpecialDays();
        EvaluateTasks();
        EvaluateJobQueues();
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        rounds.push_back(took.count() / tasks);
    }
    *queued = gQueuedTaskCount;
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// 500 waiting tasks over six queues, one pass, the termination thread retiring every notice.
bool DispatchFiveHundred(double* startSeconds, double* retiredSeconds, int* started) {
    Clear();
    TerminationQueue termination;
    gTerminationQueue = &termination;
    CreateSessionManager(termination);
    WorkerThread retire;
    retire.start(TerminationQueueThread);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        for (int q = 1; q <= 6; ++q) {
            JobQueueNode* queue = NewNode<JobQueueNode>();
            queue->rec.id = q;
            SetFieldText(queue->rec.name, "Q" + std::to_string(q));
            queue->rec.maxRunningTasks = 99;
            queue->rec.rules = DefaultEligibilityBlock();
            queue->rec.priorityClass = PRIORITY_TASK;
            AddJobQueueAtHead(queue);
        }
        for (int i = 0; i < 500; ++i) {
            TaskNode* t = NewNode<TaskNode>();
            t->rec.id = i + 1;
            SetFieldText(t->rec.name, "T" + std::to_string(i));
            SetFieldText(t->rec.program, "/bin/true");
            t->rec.maxConcurrentRuns = 1;
            t->rec.rules = DefaultEligibilityBlock();
            t->rec.runOption = RUN_RECURRING;
            t->rec.jobQueueId = 1 + i % 6;
            AddTaskAtHead(t);
            AddTaskToJobQueue(t);
        }
    }
    gPreviousClockReading = Reading(9, 59, 50);
    gCurrentClockReading = Reading(10, 0, 0);
    // The termination thread waits on its mutex until the started sessions are counted.
    std::unique_lock<MutexSem> holdRetire(gTermQueueMutex);
    const auto start = Clock::now();
    RunDispatchPass();
    *startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        *started = 0;
        for (JobQueueNode* q = gJobQueueList; q != nullptr; q = q->next) *started += q->runningTasks;
    }
    holdRetire.unlock();
    bool retired = false;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            if (gActiveTaskList == nullptr && gChildSessionCount == 0) {
                retired = true;
                break;
            }
        }
        StopSignal pause;
        pause.sleepFor(std::chrono::milliseconds(1));
    }
    *retiredSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    gShuttingDown = true;
    termination.writeEmpty();
    retire.join(std::chrono::seconds(5));
    gShuttingDown = false;
    DestroySessionManager();
    gTerminationQueue = nullptr;
    Clear();
    return retired;
}

}  // namespace

int main() {
    gParms2 |= PARMS2_NO_ONLINE_LOG;
    bool ok = true;
    // The sessions are started first, while the process is small: a fork copies its page tables.
    double startSeconds = 0, retiredSeconds = 0;
    int started = 0;
    const bool retired = DispatchFiveHundred(&startSeconds, &retiredSeconds, &started);
    std::printf("dispatch: %d of 500 sessions started in %.3f s; all notices retired: %s after %.3f s\n", started,
                startSeconds, retired ? "yes" : "no", retiredSeconds);
    if (started != 500 || startSeconds > 1.0 || !retired) {
        std::printf("MISSED: 500 sessions started within 1 s and every notice retired\n");
        ok = false;
    }
    double perTask[3] = {};
    const int sizes[3] = {1000, 10000, 100000};
    for (int i = 0; i < 3; ++i) {
        int queued = 0;
        perTask[i] = TickMicrosPerTask(sizes[i], &queued);
        std::printf("clock tick, %6d tasks: %.3f us per task, %.1f us per tick, %d queued (%.1f%%)\n", sizes[i],
                    perTask[i], perTask[i] * sizes[i], queued, 100.0 * queued / sizes[i]);
    }
    if (perTask[1] > 1.0) {
        std::printf("MISSED: more than 1 us per task at 10,000 tasks\n");
        ok = false;
    }
    // A hundred times the tasks no longer fit the caches; beyond that the cost must not grow.
    if (perTask[2] > 3.0 * perTask[0] + 0.05) {
        std::printf("MISSED: the cost per task grows with the number of tasks\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
