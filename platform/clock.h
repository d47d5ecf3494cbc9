// The one source of wall-clock readings. Everything that asks "what time is it" calls
// QueryDateTime(), so tests can put a clock of their own in its place.
#pragma once
#include <cstdint>
#include <functional>

#include "include/datetime.h"

// The current local date and time (CLOCK_REALTIME through localtime_r), or the test clock.
DATETIME QueryDateTime();

// The same reading with the milliseconds within its second, for waits that must end on a
// wall-clock instant (a test clock gives its hundredths as tens of milliseconds).
DATETIME QueryDateTimeMs(int32_t* milliseconds);

// Converts a wall-clock time in seconds since the epoch to a local DATETIME.
DATETIME DateTimeFromEpoch(long long seconds, int hundredths = 0);

// The seconds since the epoch of a local reading: by its offset from UTC when it has one (a
// reading of the clock does), else by the offset in force at that local time.
long long EpochOfDateTime(const DATETIME& reading);

// Replaces the clock for tests; an empty function restores the real one.
void SetClockForTesting(std::function<DATETIME()> clock);
