// Seam for the job-queue placement: the task is not queued and nothing is logged, so an
// interrupted task found by the data-file load is announced only by the load's own line.
// Delete this file when the job-queue placement and dispatch are built.
#include "engine/seams.h"

void AddTaskToJobQueue(TaskNode* /*task*/) {}
