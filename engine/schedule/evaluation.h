// The two passes that apply the eligibility rules: on every clock tick each task is tested and
// every eligible task is offered to its job queue; whenever the dispatcher wakes, each job
// queue's open flag is set from the calendar part of the same tests.
#pragma once

struct TickWindow;

// The window of the latest tick, kept for both passes while gCurrentClockReading is its
// reading; without one (before the first tick, or readings set by other means) the passes look
// at the plain readings. Under the engine lock.
void SetTickWindow(const TickWindow& tick);
void ForgetTickWindow();

// The re-entry flag of EvaluateTasks: set only while it runs.
extern bool gEvaluatingTasks;

// One tick's evaluation: every task from the head of gTaskList that passes is given to
// AddTaskToJobQueue, then \SEM32\QEL\CHECK\JOBQ is posted. Returns at once while it runs
// already. Takes the engine lock around the walk.
void EvaluateTasks();

// Sets every job queue's open flag (1 open, 0 closed) for the latest check window. Takes the
// engine lock.
void EvaluateJobQueues();
