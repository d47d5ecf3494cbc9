// One return of the whole engine to the state a fresh process has before the start: tests
// run many lives of the engine in one process and begin each from here.
#pragma once

// Ends the periodic-event timer threads, frees every list and the on-line log, sets the counts,
// highest ids, clock readings, status lines, stop flags and every setting and command-line
// option back to their start values, gives the real clock, check-interval step and timer second
// back, and closes what a finished QelMain keeps for the rest of the process (the
// single-instance semaphore among them). It leaves the data file and the log file to their
// owner. No worker thread of the scheduler may run while it does.
void ResetEngineState();
