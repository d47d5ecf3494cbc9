// The rules of task eligibility and job-queue opening: a task is tested against its
// concurrency limit, date range, time window, links and run calendar; a job queue against the
// calendar part of the same tests. The passes that apply them on every clock tick and whenever
// the dispatcher wakes are in evaluation.h.
//
// A tick's check window is half open: it runs from just after the latest reading the ticks
// covered before (the high-water mark) up to and including the current one, so that a time
// point lies in exactly one tick's window. While the clock stands at or behind the mark (it
// was set back), a tick looks at the time no tick covered before and at the current time
// alone, and a task whose window the ticks covered whole already is not offered again
// (TickWindow).
#pragma once
#include <cstdint>

#include "include/datetime.h"
#include "include/record_nodes.h"
#include "include/run_calendar.h"

// The holiday status of a day, looked up once, and only when a test reaches the calendar, so
// that a pass over every task and job queue asks the holiday list at most once.
class TodayHoliday {
public:
    explicit TodayHoliday(const DATETIME& today) : today_(today) {}
    bool get();

private:
    const DATETIME& today_;
    int known_ = -1;
};

// Whether the time window [earliest, latest] (through midnight when windowSpansMidnight)
// holds a time point of the check window (previous, current], which runs through midnight when
// checkSpansMidnight; when current lies before previous, whether it holds the current time.
bool TimeWindowAdmits(const TimeOfDay& earliest, const TimeOfDay& latest, bool windowSpansMidnight,
                      const DATETIME& previous, const DATETIME& current, bool checkSpansMidnight);

// A stretch of the clock that a tick looks at: after `from` up to and including `to`, by the
// times of day, through midnight when spansMidnight; every time of day when wholeDay (a day or
// more lies between them).
struct CheckSpan {
    DATETIME from{};
    DATETIME to{};
    bool spansMidnight = false;
    bool wholeDay = false;
};

// The span (from, to] of two readings, the first before the second.
CheckSpan SpanBetween(const DATETIME& from, const DATETIME& to);

// What one tick looks at: `fresh`, when hasFresh, is time that no tick covered before (from the
// high-water mark to the current reading, ordinarily). While the clock stands at or behind
// the mark (behind), the tick also looks at the current time alone; there a task's window that
// lies wholly within the span the ticks covered before (after coveredFrom up to coveredTo,
// calendar seconds) is not offered again, whatever else it holds.
struct TickWindow {
    DATETIME current{};
    bool hasFresh = false;
    CheckSpan fresh;
    bool behind = false;
    int64_t coveredFrom = 0;
    int64_t coveredTo = 0;
};

// The tick window of two plain readings, as a tick that knows nothing of earlier ticks sees
// them: (previous, current] by the times of day, or the current time alone when the current
// reading lies before the previous one.
TickWindow PlainTickWindow(const DATETIME& previous, const DATETIME& current, bool checkSpansMidnight);

// Whether the time window [earliest, latest] is due in the tick window. skipCovered leaves out
// a window the ticks covered whole before (tasks; a job queue's opening looks at the current
// time as it stands).
bool TimeWindowAdmitsTick(const TimeOfDay& earliest, const TimeOfDay& latest, bool windowSpansMidnight,
                          const TickWindow& tick, bool skipCovered);

// The concurrency test of a start: a task with TASK_INDEPENDENT_SESSION is refused only when
// its maximum is 0, since its sessions are not followed to their end; any other task only while
// it runs fewer copies than its maximum. The dispatch applies it to every waiting copy.
bool ConcurrencyAdmits(const TaskNode& task);

// The concurrency test of a placement: the copies of the task that wait, start and run
// together stay within its maximum, so a task that has reached it is not queued again (an
// independent task's running sessions are not counted, as above). The evaluation applies it.
bool PlacementAdmits(const TaskNode& task);

// The day-pair test: DAY_RUN admits every day, DAY_HOLIDAY only a holiday, DAY_NON_HOLIDAY only
// a day that is no holiday, DAY_DONT_RUN none.
bool DayPairAdmits(uint8_t code, bool holiday);

// The calendar tests of a run calendar for today: the weekday pair, then the month-day pair
// with the special days of specialDays (SPECIAL_DAY_* bits) as its rescue, then the month.
bool CalendarAdmits(const RunCalendar& calendar, const DATETIME& today, bool holiday, uint8_t specialDays);

// Whether today's date (of the reading) lies within the block's date range, both included.
bool DateRangeAdmits(const EligibilityBlock& block, const DATETIME& today);

// The tests of one tick for a task, in their fixed order: concurrency (of a placement), date
// range, time window, links, holiday and the calendar. The holiday list is looked up only when the calendar is
// reached; a pass gives every task the same holiday lookup. Under the engine lock.
bool TaskIsEligible(const TaskNode& task, const TickWindow& tick, uint8_t specialDays, TodayHoliday& holiday);
bool TaskIsEligible(const TaskNode& task, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays);

// The opening tests for a job queue: date range, time window, holiday and the calendar.
bool JobQueueIsOpen(const JobQueueNode& queue, const TickWindow& tick, uint8_t specialDays, TodayHoliday& holiday);
bool JobQueueIsOpen(const JobQueueNode& queue, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays);
