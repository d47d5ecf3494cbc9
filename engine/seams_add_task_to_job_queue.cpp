// Stand-in for the job-queue placement, until the dispatch module brings it: the task is not
// queued and nothing is logged, so an interrupted task found by the load is only announced by
// the load's own line.
#include "engine/seams.h"

void AddTaskToJobQueue(TaskNode* /*task*/) {}
