// The rules of task eligibility and job-queue opening: a task is tested against its
// concurrency limit, date range, time window, links and run calendar; a job queue against the
// calendar part of the same tests. The passes that apply them on every clock tick and whenever
// the dispatcher wakes are in evaluation.h.
//
// A tick's check window is half open: it runs from just after the previous reading up to and
// including the current one, so that a time point lies in exactly one tick's window. When the
// current reading lies before the previous one (the clock was set back), the check window is
// the current reading alone; the next tick's window starts from it as usual.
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

// The concurrency test: a task with TASK_INDEPENDENT_SESSION is refused only when its maximum
// is 0, since its sessions are not followed to their end; any other task only while it runs
// fewer copies than its maximum. The evaluation and the dispatch both apply it.
bool ConcurrencyAdmits(const TaskNode& task);

// The day-pair test: DAY_RUN admits every day, DAY_HOLIDAY only a holiday, DAY_NON_HOLIDAY only
// a day that is no holiday, DAY_DONT_RUN none.
bool DayPairAdmits(uint8_t code, bool holiday);

// The calendar tests of a run calendar for today: the weekday pair, then the month-day pair
// with the special days of specialDays (SPECIAL_DAY_* bits) as its rescue, then the month.
bool CalendarAdmits(const RunCalendar& calendar, const DATETIME& today, bool holiday, uint8_t specialDays);

// Whether today's date (of the reading) lies within the block's date range, both included.
bool DateRangeAdmits(const EligibilityBlock& block, const DATETIME& today);

// The tests of one tick for a task, in their fixed order: concurrency, date range, time window,
// links, holiday and the calendar. The holiday list is looked up only when the calendar is
// reached; a pass gives every task the same holiday lookup. Under the engine lock.
bool TaskIsEligible(const TaskNode& task, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays, TodayHoliday& holiday);
bool TaskIsEligible(const TaskNode& task, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays);

// The opening tests for a job queue: date range, time window, holiday and the calendar.
bool JobQueueIsOpen(const JobQueueNode& queue, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays, TodayHoliday& holiday);
bool JobQueueIsOpen(const JobQueueNode& queue, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays);
