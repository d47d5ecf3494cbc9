// Job-queue dispatch: the dispatch thread starts the best waiting task of every open, unblocked
// queue while the queue runs fewer tasks than its limit, passing over the entries of a task that
// already runs as many copies as it may. Tasks reach their queues through job_queue_placement.h.
#pragma once
#include <cstdint>

#include "include/datetime.h"
#include "include/record_nodes.h"

class StopSignal;

// Whether a was queued earlier than b, by year, month, day, hour, minute and second
// (hundredths do not count).
bool QueuedEarlier(const DATETIME& a, const DATETIME& b);

// The waiting task a queue starts next: of the entries whose task may start one more copy now
// (the concurrency test of the evaluation, ConcurrencyAdmits), the highest priority, then the
// earliest queued; of entries equal in both the one nearer the head (queued later) wins. The
// others stay waiting for a later pass. nullptr when no entry may start. Under the engine lock.
QueuedTaskNode* SelectBestWaitingTask(const JobQueueNode& queue);

// One wake-up of the dispatcher: EvaluateJobQueues, then for every open, unblocked queue with
// a free slot its best waiting tasks are started one after another until the queue is full or
// no waiting entry may start. Each task is taken and its running record linked under the
// engine lock, and its process started without it, so requests are served during the pass;
// the termination notices wait for the pass's end (it holds gTermQueueMutex). The pass ends
// early when the scheduler stops (the start in progress is linked first). The removal
// requests of delete-when-run tasks are sent at the end.
void RunDispatchPass();

// The dispatch thread: waits on \SEM32\QEL\CHECK\JOBQ, resets it and runs one pass per
// wake-up; ends when it finds gShuttingDown set after a wake-up or the semaphore closed.
void JobQueueDispatchThread(StopSignal& stop);
