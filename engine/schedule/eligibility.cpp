// The tests that make a task eligible on a clock tick and a job queue open.
#include "engine/schedule/eligibility.h"

#include "engine/calendar/business_days.h"
#include "engine/calendar/date_text.h"

namespace {

// Decides whether a task may be queued, or a job queue stands open, at a given clock reading.
// Clock times are reduced to seconds of the day and compared with the stretch of time a tick looks
// at, while dates, weekdays and holidays are tested on the current reading alone. The tests run in
// sequence and the first refusal ends them, which keeps the holiday lookup for candidates that
// reach the calendar. Nothing here changes a task or queue; the one state kept between calls is
// the holiday answer, shared through the TodayHoliday a caller passes in.
constexpr int32_t kLastSecondOfDay = 23 * 3600 + 59 * 60 + 59;

int32_t SecondOfDay(const TimeOfDay& time) {
    return time.hours * 3600 + time.minutes * 60 + time.seconds;
}

int32_t SecondOfDay(const DATETIME& reading) {
    return int32_t{reading.hours} * 3600 + int32_t{reading.minutes} * 60 + int32_t{reading.seconds};
}

// Whether [low, high] holds a point of (after, upTo].
bool Overlaps(int32_t low, int32_t high, int32_t after, int32_t upTo) {
    // The lower bound is strict so that neighbouring ticks share no second: a window ending at
    // 09:00:00 (32400) is held by the tick that ends there, but not by the next one, since 32400 >
    // 32400 fails.
    return low <= upTo && high > after;
}

// A task without links passes, as the walk finds nothing unset.
bool LinksAllSet(const TaskNode& task) {
    for (const LinkNode* link = task.firstLink; link != nullptr; link = link->nextInTask) {
        if (link->rec.state == 0) {
            return false;
        }
    }
    return true;
}

// The date range and the time window of a block.
bool BlockAdmitsNow(const EligibilityBlock& block, const TickWindow& tick, bool skipCovered) {
    if (!DateRangeAdmits(block, tick.current)) {
        return false;
    }
    const bool windowSpansMidnight = (block.calendar.bytes[OPTION_BYTE] & TASK_WINDOW_SPANS_MIDNIGHT) != 0;
    return TimeWindowAdmitsTick(block.earliestTime, block.latestTime, windowSpansMidnight, tick, skipCovered);
}

// A reading that cannot be converted counts as 0.
int64_t CalendarSeconds(const DATETIME& reading) {
    int64_t seconds = 0;
    return CalendarSecondsOfReading(reading, &seconds) == 0 ? seconds : 0;
}

// Whether the time window holds the current second of the reading.
bool HoldsSecond(int32_t t1, int32_t t2, bool windowSpansMidnight, int32_t second) {
    if (windowSpansMidnight) {
        // A window through midnight has t1 after t2, so either side is enough: 22:00 to 02:00
        // (79200, 7200) holds 23:00 by the first test and 01:00 by the second.
        return second >= t1 || second <= t2;
    }
    return second >= t1 && second <= t2;
}

// Whether the window's occurrence that holds the reading's second (today's, or for a window
// through midnight the one that began yesterday) lies wholly within the span covered before.
bool CoveredWhole(int32_t t1, int32_t t2, bool windowSpansMidnight, const TickWindow& tick) {
    const int64_t second = SecondOfDay(tick.current);
    const int64_t dayStart = CalendarSeconds(tick.current) - second;
    int64_t begins = dayStart + t1;
    int64_t ends = dayStart + t2;
    // At 23:00 a window of 22:00 to 02:00 ends tomorrow, so its end moves a day on; at 01:00 it
    // began yesterday, so its beginning moves a day back.
    if (windowSpansMidnight) {
        if (second >= t1) {
            ends += 86400;
        } else {
            begins -= 86400;
        }
    }
    // The covered span excludes its first second and includes its last, hence the strict and the
    // inclusive comparison.
    return begins > tick.coveredFrom && ends <= tick.coveredTo;
}

}  // namespace

CheckSpan SpanBetween(const DATETIME& from, const DATETIME& to) {
    CheckSpan span;
    span.from = from;
    span.to = to;
    // Once 86400 seconds lie between the readings, times of day can no longer describe the span:
    // Monday 10:00 to Tuesday 10:00 is a whole day, while one second less only spans midnight.
    span.wholeDay = CalendarSeconds(to) - CalendarSeconds(from) >= 86400;
    span.spansMidnight = !span.wholeDay && (from.day != to.day || from.month != to.month || from.year != to.year);
    return span;
}

TickWindow PlainTickWindow(const DATETIME& previous, const DATETIME& current, bool checkSpansMidnight) {
    TickWindow tick;
    tick.current = current;
    if (ReadingIsBefore(current, previous) == 1) {
        // The covered span stays 0 to 0, so no window counts as covered and the current second
        // alone decides.
        tick.behind = true;
        return tick;
    }
    tick.hasFresh = true;
    tick.fresh.from = previous;
    tick.fresh.to = current;
    tick.fresh.spansMidnight = checkSpansMidnight;
    return tick;
}

bool TimeWindowAdmitsTick(const TimeOfDay& earliest, const TimeOfDay& latest, bool windowSpansMidnight,
                          const TickWindow& tick, bool skipCovered) {
    if (tick.hasFresh) {
        if (tick.fresh.wholeDay) {
            return true;
        }
        if (TimeWindowAdmits(earliest, latest, windowSpansMidnight, tick.fresh.from, tick.fresh.to,
                             tick.fresh.spansMidnight)) {
            return true;
        }
    }
    // A tick can have fresh time and be behind as well, so a miss in the fresh span still falls
    // through to the current second.
    if (!tick.behind) {
        return false;
    }
    const int32_t t1 = SecondOfDay(earliest);
    const int32_t t2 = SecondOfDay(latest);
    if (!HoldsSecond(t1, t2, windowSpansMidnight, SecondOfDay(tick.current))) {
        return false;
    }
    return !(skipCovered && CoveredWhole(t1, t2, windowSpansMidnight, tick));
}

bool TimeWindowAdmits(const TimeOfDay& earliest, const TimeOfDay& latest, bool windowSpansMidnight,
                      const DATETIME& previous, const DATETIME& current, bool checkSpansMidnight) {
    const int32_t t1 = SecondOfDay(earliest);
    const int32_t t2 = SecondOfDay(latest);
    const int32_t r2 = SecondOfDay(current);
    int32_t r1 = SecondOfDay(previous);
    if (ReadingIsBefore(current, previous) == 1) {
        // The clock was set back: from the previous reading forward round the clock to the
        // current one would be nearly a whole day. Only the current second is checked, as the
        // window (current - 1 s, current].
        r1 = r2 - 1;
        // The one-second window belongs to the current day, whatever the caller said of midnight.
        // At 00:00:00 r1 becomes -1, which still leaves second 0 inside.
        checkSpansMidnight = false;
    }
    // Both stretches contain midnight, so they always meet.
    if (windowSpansMidnight && checkSpansMidnight) {
        return true;
    }
    if (checkSpansMidnight) {
        // The check is split at midnight, and -1 lets second 0 count. From 23:50 to 00:10, a
        // window of 00:05 to 00:20 (300 to 1200) misses the first part but meets the second, as
        // 300 <= 600.
        return Overlaps(t1, t2, r1, kLastSecondOfDay) || Overlaps(t1, t2, -1, r2);
    }
    if (windowSpansMidnight) {
        return Overlaps(t1, kLastSecondOfDay, r1, r2) || Overlaps(0, t2, r1, r2);
    }
    return Overlaps(t1, t2, r1, r2);
}

bool ConcurrencyAdmits(const TaskNode& task) {
    const bool independent = (task.rec.rules.calendar.bytes[OPTION_BYTE] & TASK_INDEPENDENT_SESSION) != 0;
    if (independent) {
        return task.rec.maxConcurrentRuns != 0;
    }
    return task.runningInstances < task.rec.maxConcurrentRuns;
}

bool PlacementAdmits(const TaskNode& task) {
    const bool independent = (task.rec.rules.calendar.bytes[OPTION_BYTE] & TASK_INDEPENDENT_SESSION) != 0;
    // With a maximum of 2, one waiting and one running copy refuse a third; for an independent
    // task only the waiting copy counts, so 1 < 2 admits it.
    const int32_t copies = task.waitingEntries + (independent ? 0 : task.runningInstances);
    return copies < task.rec.maxConcurrentRuns;
}

bool DayPairAdmits(uint8_t code, bool holiday) {
    switch (code & 3) {
    case DAY_RUN: return true;
    case DAY_HOLIDAY: return holiday;
    case DAY_NON_HOLIDAY: return !holiday;
    default: return false;
    }
}

bool CalendarAdmits(const RunCalendar& calendar, const DATETIME& today, bool holiday, uint8_t specialDays) {
    // The fields select entries of the calendar below, so a reading outside these ranges is
    // refused before any lookup.
    if (today.weekday > 6 || today.day < 1 || today.day > 31 || today.month < 1 || today.month > 12) {
        return false;
    }
    if (!DayPairAdmits(calendar.weekdayCode(today.weekday), holiday)) {
        return false;
    }
    if (!DayPairAdmits(calendar.monthDayCode(today.day), holiday)) {
        const uint8_t rules = calendar.bytes[SPECIAL_RULE_BYTE];
        // The last-day rule has a day pair of its own and so still depends on the holiday; the
        // other four need just their bit in both masks. A refusal by the weekday pair above is
        // never rescued.
        const bool rescued = ((specialDays & SPECIAL_DAY_L) != 0 && DayPairAdmits(calendar.lastDayCode(), holiday)) ||
                             ((specialDays & SPECIAL_DAY_LB) != 0 && (rules & SPECIAL_RULE_LB) != 0) ||
                             ((specialDays & SPECIAL_DAY_FB) != 0 && (rules & SPECIAL_RULE_FB) != 0) ||
                             ((specialDays & SPECIAL_DAY_15B) != 0 && (rules & SPECIAL_RULE_15B) != 0) ||
                             ((specialDays & SPECIAL_DAY_15A) != 0 && (rules & SPECIAL_RULE_15A) != 0);
        if (!rescued) {
            return false;
        }
    }
    return calendar.monthAllowed(today.month);
}

bool DateRangeAdmits(const EligibilityBlock& block, const DATETIME& today) {
    // Year, month and day form one number that sorts as the dates do: 5 March 2024 becomes
    // 20240305.
    const int64_t key = int64_t{today.year} * 10000 + int64_t{today.month} * 100 + today.day;
    const auto keyOf = [](const CalendarDate& date) {
        return int64_t{date.year} * 10000 + int64_t{date.month} * 100 + date.day;
    };
    return key >= keyOf(block.earliestDate) && key <= keyOf(block.latestDate);
}

bool TodayHoliday::get() {
    // -1 means not asked yet; afterwards 0 or 1 is kept. The object holds a reference to the
    // reading, which must outlive it.
    if (known_ < 0) {
        known_ = IsHoliday(today_) != 0 ? 1 : 0;
    }
    return known_ == 1;
}

bool TaskIsEligible(const TaskNode& task, const TickWindow& tick, uint8_t specialDays, TodayHoliday& holiday) {
    if (!PlacementAdmits(task)) {
        return false;
    }
    if (!BlockAdmitsNow(task.rec.rules, tick, true)) {
        return false;
    }
    if (!LinksAllSet(task)) {
        return false;
    }
    return CalendarAdmits(task.rec.rules.calendar, tick.current, holiday.get(), specialDays);
}

// Covered windows are not skipped here, because the answer is a state and not an offer:
// EvaluateJobQueues overwrites the open flag with it on each pass, and skipping would close a
// queue in the middle of its window after the clock was set back.
bool JobQueueIsOpen(const JobQueueNode& queue, const TickWindow& tick, uint8_t specialDays, TodayHoliday& holiday) {
    if (!BlockAdmitsNow(queue.rec.rules, tick, false)) {
        return false;
    }
    return CalendarAdmits(queue.rec.rules.calendar, tick.current, holiday.get(), specialDays);
}

bool TaskIsEligible(const TaskNode& task, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays) {
    TodayHoliday holiday(current);
    return TaskIsEligible(task, PlainTickWindow(previous, current, checkSpansMidnight), specialDays, holiday);
}

bool JobQueueIsOpen(const JobQueueNode& queue, const DATETIME& previous, const DATETIME& current,
                    bool checkSpansMidnight, uint8_t specialDays) {
    TodayHoliday holiday(current);
    return JobQueueIsOpen(queue, PlainTickWindow(previous, current, checkSpansMidnight), specialDays, holiday);
}
