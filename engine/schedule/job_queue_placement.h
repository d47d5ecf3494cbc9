// Job-queue placement: an eligible task becomes a waiting entry at the head of its job queue,
// or, when the queue is blocked or busy, is handled as the blocked-queue option of RESTART says.
// The clock tick's evaluation and the re-queueing of interrupted tasks at start place tasks
// here; the dispatcher starts them from their queues.
#pragma once

#include "include/record_nodes.h"

// Places an eligible task in its job queue or applies the blocked-queue option; logs one line
// in every case. A task whose job queue does not exist is logged and not queued. Under the
// engine lock.
void AddTaskToJobQueue(TaskNode* task);
