// The two passes that apply the eligibility rules: on every clock tick each task is tested and
// every eligible task is offered to its job queue; whenever the dispatcher wakes, each job
// queue's open flag is set from the calendar part of the same tests.
#pragma once

// The re-entry flag of EvaluateTasks: set only while it runs.
extern bool gEvaluatingTasks;

// One tick's evaluation: every task from the head of gTaskList that passes is given to
// AddTaskToJobQueue, then \SEM32\QEL\CHECK\JOBQ is posted. Returns at once while it runs
// already. Takes the engine lock around the walk.
void EvaluateTasks();

// Sets every job queue's open flag (1 open, 0 closed) for the latest check window. Takes the
// engine lock.
void EvaluateJobQueues();
