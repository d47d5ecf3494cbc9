// Choosing the task a queue starts next, the dispatch pass and the dispatch thread.
#include "engine/schedule/job_queue_dispatch.h"

#include <mutex>
#include <vector>

#include "engine/schedule/eligibility.h"
#include "engine/schedule/evaluation.h"
#include "engine/start/session_start.h"
#include "engine/state/engine_state.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "platform/event_sem.h"
#include "platform/stop_signal.h"

namespace {

// Whether a waiting entry's task may start one more copy now, by the evaluation's own
// concurrency test: copies queued on several ticks never run more at once than the task's
// maximum. An entry without its task may start.
bool MayStartNow(const QueuedTaskNode& entry) {
    return entry.task == nullptr || ConcurrencyAdmits(*entry.task);
}

}  // namespace

bool QueuedEarlier(const DATETIME& a, const DATETIME& b) {
    const auto key = [](const DATETIME& t) {
        return ((((int64_t{t.year} * 13 + t.month) * 32 + t.day) * 24 + t.hours) * 60 + t.minutes) * 60 + t.seconds;
    };
    return key(a) < key(b);
}

QueuedTaskNode* SelectBestWaitingTask(const JobQueueNode& queue) {
    QueuedTaskNode* best = nullptr;
    for (QueuedTaskNode* entry = queue.firstWaiting; entry != nullptr; entry = entry->next) {
        if (!MayStartNow(*entry)) {
            continue;
        }
        if (best == nullptr || entry->rec.priority > best->rec.priority ||
            (entry->rec.priority == best->rec.priority && QueuedEarlier(entry->rec.queuedAt, best->rec.queuedAt))) {
            best = entry;
        }
    }
    return best;
}

namespace {

// Takes the next task to start for the pass: the best waiting task that may start, of the first
// open, unblocked queue that runs fewer tasks than its limit. false when there is none. Under
// the engine lock.
bool TakeNextStart(SessionLaunch& launch) {
    for (JobQueueNode* queue = gJobQueueList; queue != nullptr; queue = queue->next) {
        if (queue->open == 0 || queue->rec.blocked != 0 || queue->runningTasks >= queue->rec.maxRunningTasks) {
            continue;
        }
        if (QueuedTaskNode* entry = SelectBestWaitingTask(*queue); entry != nullptr) {
            TakeForStart(entry, queue, launch);
            return true;
        }
    }
    return false;
}

}  // namespace

void RunDispatchPass() {
    EvaluateJobQueues();
    std::vector<DeleteWhenRunRequests> removals;
    {
        // No end is taken in during the pass: its starts see the running counts the pass began
        // with, raised by its own starts, and a session that ends at once is retired after it.
        std::lock_guard<MutexSem> holdNotices(gTermQueueMutex);
        // One start at a time, the engine lock held only to take the task and to link its
        // record: requests change the lists between two starts, so every start looks afresh.
        while (!gShuttingDown) {
            SessionLaunch launch;
            {
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                if (!TakeNextStart(launch)) {
                    break;
                }
            }
            DeleteWhenRunRequests removal;
            LaunchAndLink(launch, &removal);
            if (removal.active != nullptr) {
                removals.push_back(std::move(removal));
            }
        }
        // The links the pass's starts reset, with one sync; a failure was reported.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        AfterReportedWriteFailure(FlushLinkStates());
    }
    for (const DeleteWhenRunRequests& removal : removals) {
        SendDeleteWhenRunRequests(removal);
    }
}

void JobQueueDispatchThread(StopSignal& /*stop*/) {
    while (gCheckJobQSem != nullptr && gCheckJobQSem->wait() == SEM_WAIT_OK) {
        if (gShuttingDown) {
            return;
        }
        gCheckJobQSem->reset();
        RunDispatchPass();
    }
}
