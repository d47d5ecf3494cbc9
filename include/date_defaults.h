// The range of dates the calendar functions handle, and the default latest date of a new task
// or job queue, which is the last day of that range. Shared by the engine, the library's record
// defaults and the data-file tools.
#pragma once
#include <cstdint>

#include "include/datetime.h"

// Calendar arithmetic (weekdays, days of the year, shifting and comparing) covers these years.
inline constexpr int32_t kFirstCalendarYear = 1970;
inline constexpr int32_t kLastCalendarYear = 2037;

// The default latest date: the last day the date functions handle.
inline constexpr char kDefaultLatestDate[] = "12/31/2037";
inline constexpr CalendarDate kDefaultLatestCalendarDate{12, 31, kLastCalendarYear};
static_assert(sizeof(kDefaultLatestDate) == 11);
