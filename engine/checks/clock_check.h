// The clock check: the thread that gives the scheduler its pulse every (CLOCK CHECK + 1) x 30
// seconds, the test whether the clock was set back, and one tick (the new reading with its
// warnings, status line 1, today's special days, the task evaluation and the expiry of
// independent sessions).
#pragma once
#include <cstdint>

#include "include/datetime.h"

class StopSignal;

// 1 when gCurrentClockReading lies before gPreviousClockReading, else 0.
int32_t ClockMovedBack();

// One tick: the current reading becomes the previous one and a new reading is taken; the
// warnings of a clock set back or of an unexpected interval are logged; status line 1 gets the
// new stamp; then ComputeSpecialDays, EvaluateTasks and ExpireIndependentSessions. Takes the
// engine lock.
void RunClockTick();

// The thread body: the cycle of timer, wait and tick until the stop.
void ClockCheckThread(StopSignal& stop);
