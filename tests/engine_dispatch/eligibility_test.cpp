// Task eligibility and job-queue opening: the half-open check window, the day pairs, the
// special-day rescue, concurrency, date range and links, and one tick's evaluation.
#include <gtest/gtest.h>

#include "dispatch_fixture.h"
#include "engine/calendar/business_days.h"
#include "engine/schedule/eligibility.h"
#include "engine/schedule/evaluation.h"
#include "platform/event_sem.h"

using namespace dispatchtest;

namespace {

// One row of either time-window table; `what` is printed when the row fails. `windowSpans` has to
// be set by hand to match the times: it is true just where `latest` comes before `earliest`, as in
// 22:00 to 02:00. The midnight test leaves `previous` and `current` empty because all its rows
// share one pair of readings.
struct WindowCase {
    const char* what;
    TimeOfDay earliest, latest;
    bool windowSpans;
    TimeOfDay previous, current;
    bool expected;
};

// Puts each time on the same made-up date, so two readings built here differ in time of day alone
// and cannot describe a tick that crosses midnight.
DATETIME At(const TimeOfDay& t) { return Reading(1, 10, 2027, t.hours, t.minutes, t.seconds); }

// A tick covers the times after the previous reading up to and including the current one. For the
// window 09:00 to 17:00, the tick 16:59:55 to 17:00:05 still contains 17:00:00 and is admitted;
// the tick 17:00:00 to 17:00:10 starts on that last second, which it excludes, and is refused.
TEST(TimeWindow, HalfOpenCheckWindowAndBothMidnightCases) {
    const WindowCase cases[] = {
        // Equal earliest and latest: due on exactly one tick, also when a reading lands on it.
        {"point inside", Time(8, 0, 0), Time(8, 0, 0), false, Time(7, 59, 55), Time(8, 0, 5), true},
        {"point on current reading", Time(8, 0, 0), Time(8, 0, 0), false, Time(7, 59, 50), Time(8, 0, 0), true},
        {"point on previous reading", Time(8, 0, 0), Time(8, 0, 0), false, Time(8, 0, 0), Time(8, 0, 10), false},
        {"point before window", Time(8, 0, 0), Time(8, 0, 0), false, Time(7, 59, 40), Time(7, 59, 50), false},
        {"wide window overlapping", Time(9, 0, 0), Time(17, 0, 0), false, Time(16, 59, 55), Time(17, 0, 5), true},
        {"wide window outside", Time(9, 0, 0), Time(17, 0, 0), false, Time(17, 0, 0), Time(17, 0, 10), false},
        // The task window runs through midnight.
        {"22-02 late evening", Time(22, 0, 0), Time(2, 0, 0), true, Time(23, 0, 0), Time(23, 0, 10), true},
        {"22-02 early morning", Time(22, 0, 0), Time(2, 0, 0), true, Time(1, 0, 0), Time(1, 0, 10), true},
        {"22-02 noon", Time(22, 0, 0), Time(2, 0, 0), true, Time(12, 0, 0), Time(12, 0, 10), false},
        {"22-02 reaching 22:00", Time(22, 0, 0), Time(2, 0, 0), true, Time(21, 59, 50), Time(22, 0, 0), true},
        {"22-02 just after 02:00", Time(22, 0, 0), Time(2, 0, 0), true, Time(2, 0, 0), Time(2, 0, 10), false},
    };
    for (const WindowCase& c : cases) {
        // The final false says that the two readings lie on one day; `windowSpans` separately says
        // that the task's own window runs past midnight.
        EXPECT_EQ(TimeWindowAdmits(c.earliest, c.latest, c.windowSpans, At(c.previous), At(c.current), false),
                  c.expected)
            << c.what;
    }
}

// The tick from 23:59:40 to 00:00:10 has to be tested as two pieces: after 23:59:40 to the end of
// the day, and 00:00:00 through 00:00:10. The rows sit on the edges: 23:59:59 and 00:00:00 are
// admitted, so no second is lost between the pieces, while 23:59:40 and 00:00:11 are just outside.
TEST(TimeWindow, CheckWindowThroughMidnight) {
    const DATETIME previous = Reading(1, 10, 2027, 23, 59, 40);
    const DATETIME current = Reading(1, 11, 2027, 0, 0, 10);
    const WindowCase cases[] = {
        {"first half", Time(23, 59, 50), Time(23, 59, 55), false, {}, {}, true},
        {"second half", Time(0, 0, 5), Time(0, 0, 8), false, {}, {}, true},
        {"last second", Time(23, 59, 59), Time(23, 59, 59), false, {}, {}, true},
        {"midnight itself", Time(0, 0, 0), Time(0, 0, 0), false, {}, {}, true},
        {"noon", Time(12, 0, 0), Time(13, 0, 0), false, {}, {}, false},
        {"on the previous reading", Time(23, 59, 30), Time(23, 59, 40), false, {}, {}, false},
        {"just after the current reading", Time(0, 0, 11), Time(0, 0, 20), false, {}, {}, false},
        {"both through midnight", Time(22, 0, 0), Time(2, 0, 0), true, {}, {}, true},
    };
    for (const WindowCase& c : cases) {
        EXPECT_EQ(TimeWindowAdmits(c.earliest, c.latest, c.windowSpans, previous, current, true), c.expected)
            << c.what;
    }
}

// Tries each of the four day codes on both kinds of day, so a code that ignored the holiday flag
// or read it the wrong way round would fail.
TEST(DayPair, RulesAgainstHolidayAndOrdinaryDays) {
    struct Case {
        uint8_t code;
        bool onHoliday, onOrdinaryDay;
    };
    const Case cases[] = {{DAY_RUN, true, true}, {DAY_HOLIDAY, true, false},
                          {DAY_NON_HOLIDAY, false, true}, {DAY_DONT_RUN, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(DayPairAdmits(c.code, true), c.onHoliday) << DayCodeLetter(c.code);
        EXPECT_EQ(DayPairAdmits(c.code, false), c.onOrdinaryDay) << DayCodeLetter(c.code);
    }
}

// The weekday, month-day and special-day rules of a calendar over whole dates, with the special
// days as the business-day module computes them.
TEST(Calendar, LastDayRescueAndWeekdayFirst) {
    struct Case {
        const char* what;
        int month, day, year, weekday;
        int monthDayCoded;      // this month day is coded `monthDayCode`
        uint8_t monthDayCode;
        uint8_t lastDayCode;
        // Handed straight to CalendarAdmits, so a row can call a date a holiday without setting up
        // a holiday list.
        bool holiday;
        bool expected;
    };
    const Case cases[] = {
        {"31st of January rescued by L=R", 1, 31, 2027, 0, 31, DAY_DONT_RUN, DAY_RUN, false, true},
        {"30th of January is no last day", 1, 30, 2027, 6, 30, DAY_DONT_RUN, DAY_RUN, false, false},
        {"30th of April rescued by L=R", 4, 30, 2027, 5, 30, DAY_DONT_RUN, DAY_RUN, false, true},
        {"L=H on a holiday", 4, 30, 2027, 5, 30, DAY_DONT_RUN, DAY_HOLIDAY, true, true},
        {"L=H on an ordinary day", 4, 30, 2027, 5, 30, DAY_DONT_RUN, DAY_HOLIDAY, false, false},
        {"L=N on an ordinary day", 4, 30, 2027, 5, 30, DAY_DONT_RUN, DAY_NON_HOLIDAY, false, true},
        {"L=N on a holiday", 4, 30, 2027, 5, 30, DAY_DONT_RUN, DAY_NON_HOLIDAY, true, false},
        {"month day N on a holiday", 4, 14, 2027, 3, 14, DAY_NON_HOLIDAY, DAY_DONT_RUN, true, false},
        {"month day H on an ordinary day", 4, 14, 2027, 3, 14, DAY_HOLIDAY, DAY_DONT_RUN, false, false},
    };
    for (const Case& c : cases) {
        RunCalendar cal = DefaultEligibilityBlock().calendar;
        cal.setMonthDayCode(c.monthDayCoded, c.monthDayCode);
        cal.setLastDayCode(c.lastDayCode);
        // The weekday is typed into the table and must fit the date. 01/01/2027 is a Friday (5),
        // so 01/31, thirty days on, is (5 + 30) % 7 = 0, a Sunday.
        const DATETIME today = Reading(c.month, c.day, c.year, 12, 0, 0, c.weekday);
        EXPECT_EQ(CalendarAdmits(cal, today, c.holiday, SpecialDaysOf(today)), c.expected) << c.what;
    }
}

TEST(Calendar, SpecialDaysNeverOutweighWeekdayOrMonth) {
    // Friday 01/01/2027 is the first business day of its month.
    const DATETIME firstBusinessDay = Reading(1, 1, 2027, 12, 0, 0, 5);
    // With month day 1 coded as "don't run", only the special-day rule can still admit this date.
    RunCalendar cal = DefaultEligibilityBlock().calendar;
    cal.setMonthDayCode(1, DAY_DONT_RUN);
    cal.bytes[SPECIAL_RULE_BYTE] = SPECIAL_RULE_FB;
    EXPECT_TRUE(CalendarAdmits(cal, firstBusinessDay, false, SPECIAL_DAY_FB));
    // Same date and calendar, but without the special-day bit: the rescue depends on the bit
    // passed in, not on the date.
    EXPECT_FALSE(CalendarAdmits(cal, firstBusinessDay, false, 0));

    RunCalendar weekdaysD = cal;
    // The copy keeps the FB rule that admitted this date above, so the refusal shows that the
    // weekday code is not open to rescue.
    for (int w = 0; w < 7; ++w) weekdaysD.setWeekdayCode(w, DAY_DONT_RUN);
    EXPECT_FALSE(CalendarAdmits(weekdaysD, firstBusinessDay, false, SPECIAL_DAY_FB));

    RunCalendar noJanuary = DefaultEligibilityBlock().calendar;
    noJanuary.setMonthAllowed(1, false);
    EXPECT_FALSE(CalendarAdmits(noJanuary, firstBusinessDay, false, 0));

    // Each business-day rule rescues only on its own special day.
    const struct {
        uint8_t rule, day;
    } pairs[] = {{SPECIAL_RULE_LB, SPECIAL_DAY_LB}, {SPECIAL_RULE_FB, SPECIAL_DAY_FB},
                 {SPECIAL_RULE_15B, SPECIAL_DAY_15B}, {SPECIAL_RULE_15A, SPECIAL_DAY_15A}};
    for (const auto& p : pairs) {
        RunCalendar c = DefaultEligibilityBlock().calendar;
        c.setMonthDayCode(1, DAY_DONT_RUN);
        // Overwrites the whole rule byte, leaving one rule active in each pass.
        c.bytes[SPECIAL_RULE_BYTE] = p.rule;
        EXPECT_TRUE(CalendarAdmits(c, firstBusinessDay, false, p.day)) << int(p.rule);
        // Sets the low five bits except the rule's own day and the last day, so a rule that
        // answered to another rule's day would fail. The last day is left out because it has a day
        // code of its own.
        EXPECT_FALSE(CalendarAdmits(c, firstBusinessDay, false, static_cast<uint8_t>(0x1F & ~p.day & ~SPECIAL_DAY_L)))
            << int(p.rule);
    }
}

class TaskTests : public EngineListsTest {};

// An ordinary task is eligible while fewer copies run than its maximum: 2 of 3 passes, 1 of 1 does
// not. An independent task passes even with 3 running against a maximum of 1, but a maximum of 0
// stops both kinds.
TEST_F(TaskTests, ConcurrencyLimits) {
    struct Case {
        bool independent;
        int32_t maximum;
        int16_t running;
        bool expected;
    };
    const Case cases[] = {{false, 1, 1, false}, {false, 1, 0, true}, {false, 0, 0, false},
                          {false, 3, 2, true},  {true, 1, 3, true},  {true, 0, 0, false}};
    const DATETIME prev = Reading(1, 11, 2027, 9, 59, 50, 1);
    const DATETIME now = Reading(1, 11, 2027, 10, 0, 0, 1);
    for (const Case& c : cases) {
        TaskNode* t = AddTask(1, "T", 1, c.maximum);
        if (c.independent) t->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
        t->runningInstances = c.running;
        EXPECT_EQ(TaskIsEligible(*t, prev, now, false, 0), c.expected)
            << c.independent << " max " << c.maximum << " running " << c.running;
        // Each pass adds task 1 again, so the lists are emptied under the engine lock first; `t`
        // must not be used after this.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        FreeAllLists();
    }
}

TEST_F(TaskTests, DateRangeAndLinks) {
    TaskNode* t = AddTask(1, "T", 1);
    // Equal dates make a range of one day with both ends included: the 11th is admitted, the 10th
    // and 12th are not.
    t->rec.rules.earliestDate = {1, 11, 2027};
    t->rec.rules.latestDate = {1, 11, 2027};
    // Builds the same ten seconds before 10:00 on a chosen day, so only the date can change the
    // result.
    const auto tick = [](int day, int weekday) {
        return std::pair{Reading(1, day, 2027, 9, 59, 50, weekday), Reading(1, day, 2027, 10, 0, 0, weekday)};
    };
    auto [p1, c1] = tick(11, 1);
    EXPECT_TRUE(TaskIsEligible(*t, p1, c1, false, 0));
    auto [p2, c2] = tick(12, 2);
    EXPECT_FALSE(TaskIsEligible(*t, p2, c2, false, 0));
    auto [p0, c0] = tick(10, 0);
    EXPECT_FALSE(TaskIsEligible(*t, p0, c0, false, 0));

    // Links combine as "and": one set link admits the task, and adding a second, unset one holds
    // it back.
    LinkNode* set = AddLink(t, 7, 1, 0);
    EXPECT_TRUE(TaskIsEligible(*t, p1, c1, false, 0));
    AddLink(t, 8, 0, 0);
    EXPECT_FALSE(TaskIsEligible(*t, p1, c1, false, 0));
    set->rec.state = 0;
    EXPECT_FALSE(TaskIsEligible(*t, p1, c1, false, 0));
}

// One tick: the eligible tasks are queued in list order, the check semaphore is posted, and a
// job queue whose time window misses the tick is closed.
TEST_F(TaskTests, EvaluateTasksQueuesTheEligibleAndPostsTheDispatcher) {
    // EvaluateTasks posts through the global pointer, so a local semaphore put there lets the test
    // count the posts.
    EventSem check("\\SEM32\\QEL\\CHECK\\JOBQ");
    gCheckJobQSem = &check;
    // The queue's window opens at 09:00, yet DUE is queued at 08:00: placing a task does not wait
    // for the queue's hours.
    JobQueueNode* q = AddQueue(1, "DAYQ", 5);
    q->rec.rules.earliestTime = Time(9, 0, 0);
    q->rec.rules.latestTime = Time(17, 0, 0);
    TaskNode* due = AddTask(1, "DUE", 1);
    due->rec.rules.earliestTime = Time(8, 0, 0);
    due->rec.rules.latestTime = Time(8, 0, 0);
    TaskNode* later = AddTask(2, "LATER", 1);
    later->rec.rules.earliestTime = Time(8, 30, 0);
    later->rec.rules.latestTime = Time(8, 30, 0);

    // Evaluation takes its tick from these two globals, so they must be set before each call.
    // 08:00:00 lies on the included end, which makes DUE eligible; LATER's 08:30:00 is outside.
    gPreviousClockReading = Reading(1, 11, 2027, 7, 59, 30, 1);
    gCurrentClockReading = Reading(1, 11, 2027, 8, 0, 0, 1);
    EvaluateTasks();
    EXPECT_EQ(check.query(), 1u);
    ASSERT_EQ(WaitingCount(q), 1);
    EXPECT_EQ(FieldText(q->firstWaiting->rec.name), "DUE");
    EXPECT_TRUE(Logged("Task DUE added to the DAYQ queue."));
    EXPECT_FALSE(gEvaluatingTasks);

    // The next tick starts just after 08:00:00: the point is not due again.
    gPreviousClockReading = gCurrentClockReading;
    gCurrentClockReading = Reading(1, 11, 2027, 8, 0, 30, 1);
    EvaluateTasks();
    // DUE is waiting, not running, so its maximum of 1 would not stop a second entry; only the
    // excluded start of the tick does.
    EXPECT_EQ(WaitingCount(q), 1);

    // Still uses the tick 08:00:00 to 08:00:30, which misses the window 09:00 to 17:00. The next
    // tick ends exactly on 09:00:00, and that is enough to open the queue.
    EvaluateJobQueues();
    EXPECT_EQ(q->open, 0);
    gPreviousClockReading = Reading(1, 11, 2027, 8, 59, 50, 1);
    gCurrentClockReading = Reading(1, 11, 2027, 9, 0, 0, 1);
    EvaluateJobQueues();
    EXPECT_EQ(q->open, 1);
    gCheckJobQSem = nullptr;
}

}  // namespace
