// The clock check: the thread that gives the scheduler its pulse on the wall clock, at every
// multiple of (CLOCK CHECK + 1) x 30 seconds counted from local midnight, the test whether the
// clock was set back, and one tick (the new reading with its warnings, status line 1, today's
// special days, the task evaluation and the expiry of independent sessions).
#pragma once
#include <cstdint>

#include "include/datetime.h"

class StopSignal;

// 1 when gCurrentClockReading lies before gPreviousClockReading, else 0.
int32_t ClockMovedBack();

// The wall-clock instant of the first tick after a reading: the first multiple of the
// interval, counted from the reading's local midnight, that lies after it; the next midnight
// when the day's last multiple does not. In calendar seconds (CalendarSecondsOfReading).
int64_t NextTickInstant(const DATETIME& reading, int64_t intervalSeconds);

// One tick: the current reading becomes the previous one and a new reading is taken; the
// warnings of a clock set back or of an elapsed time other than expectedSeconds are logged
// (none of the latter when expectedSeconds is negative: the first tick); the tick's window is
// decided from the readings and from what the ticks before covered, the latest reading covered
// (the high-water mark): after a set back nothing covered is covered again (TickWindow);
// status line 1 gets the new stamp; then ComputeSpecialDays, EvaluateTasks and
// ExpireIndependentSessions. Takes the engine lock. Without an argument the tick expects one CLOCK CHECK interval.
void RunClockTick(int64_t expectedSeconds);
void RunClockTick();

// Forgets what the ticks have covered: the next tick covers from its previous reading.
void ForgetCoveredTime();

// The thread body: waits for each tick instant on the wall clock and runs the tick, until the
// stop.
void ClockCheckThread(StopSignal& stop);
