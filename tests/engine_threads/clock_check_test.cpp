// The clock tick with a clock the test moves: the tolerance of the interval, a clock set back
// or moved forward and the tasks the tick then starts, the midnight flag of the check window,
// status line 1, the instants of the ticks on the wall clock, and the thread with an interval
// change that takes effect one tick later.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/calendar/date_text.h"
#include "engine/checks/check_timer.h"
#include "engine/checks/clock_check.h"
#include "engine/schedule/job_queue_dispatch.h"
#include "engine/start/session_start.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "platform/clock.h"
#include "platform/event_sem.h"
#include "include/record_codes.h"
#include "include/run_calendar.h"
#include "platform/stop_signal.h"
#include "platform/termination_queue.h"
#include "tests/engine_threads/threads_fixture.h"
#include "tests/support/test_kit.h"

namespace threads_test {
namespace {

using namespace std::chrono_literals;

class ClockTick : public ThreadsTest {
protected:
    // The first tick after the start, then a second one `seconds` later.
    void TickAfter(int64_t seconds) {
        gCurrentClockReading = clock_;
        AdvanceClock(seconds);
        RunClockTick();
    }
};

TEST_F(ClockTick, ToleranceAtASixtySecondInterval) {
    struct Case {
        int64_t elapsed;
        bool warns;
    };
    const Case cases[] = {{54, true}, {55, false}, {60, false}, {75, false}, {76, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        gClockCheck = 1;
        const size_t before = LogTexts().size();
        TickAfter(c.elapsed);
        const std::vector<std::string> texts = LogTexts();
        const std::vector<std::string> added(texts.begin() + static_cast<long>(before), texts.end());
        if (c.warns) {
            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(added[0], "Warning: Time Check Difference. " + std::to_string(c.elapsed) +
                                    " Seconds. Expecting 60 Seconds.");
        } else {
            EXPECT_TRUE(added.empty()) << added[0];
        }
    }
}

// Ticks whose tasks are started for real (/bin/true) from their job queues, so that a test
// sees which tasks a tick starts.
class ClockTickStarts : public ClockTick {
protected:
    void SetUp() override {
        ClockTick::SetUp();
        CreateSessionManager(termination_);
    }
    void TearDown() override {
        DestroySessionManager();
        ClockTick::TearDown();
    }
    static void Window(EligibilityBlock& rules, int64_t earliest, int64_t latest) {
        const auto time = [](int64_t second) {
            second = (second % 86400 + 86400) % 86400;
            return TimeOfDay{static_cast<int32_t>(second / 3600), static_cast<int32_t>(second / 60 % 60),
                             static_cast<int32_t>(second % 60)};
        };
        rules.earliestTime = time(earliest);
        rules.latestTime = time(latest);
        const bool spans = (earliest % 86400 + 86400) % 86400 > (latest % 86400 + 86400) % 86400;
        if (spans) rules.calendar.bytes[OPTION_BYTE] |= TASK_WINDOW_SPANS_MIDNIGHT;
    }
    // A job queue of limit 9 that is open in [earliest, latest] (seconds of the day).
    static JobQueueNode* Queue(int32_t id, const char* name, int64_t earliest = 0, int64_t latest = 86399) {
        JobQueueNode* queue = AddJobQueue(id, name);
        queue->rec.maxRunningTasks = 9;
        queue->rec.priorityClass = 'T';
        queue->rec.rules = DefaultEligibilityBlock();
        Window(queue->rec.rules, earliest, latest);
        return queue;
    }
    // A task of /bin/true in a queue, due in [earliest, latest] (seconds of the day).
    static TaskNode* Task(int32_t id, const char* name, const JobQueueNode* queue, int64_t earliest = 0,
                          int64_t latest = 86399) {
        TaskNode* task = AddTask(id, name);
        std::strcpy(task->rec.program, "/bin/true");
        task->rec.runOption = RUN_RECURRING;
        task->rec.sessionType = SESSION_DEFAULT;
        task->rec.maxConcurrentRuns = 9;
        task->rec.jobQueueId = queue->rec.id;
        task->rec.rules = DefaultEligibilityBlock();
        Window(task->rec.rules, earliest, latest);
        return task;
    }
    // One tick with the clock at `reading`, then the dispatch pass it wakes: the names of the
    // tasks started, in the order of their start lines.
    std::vector<std::string> TickStarts(const DATETIME& reading) {
        const size_t before = LogTexts().size();
        SetClock(reading);
        RunClockTick();
        RunDispatchPass();
        const std::vector<std::string> texts = LogTexts();
        std::vector<std::string> started;
        for (size_t i = before; i < texts.size(); ++i) {
            const std::string& text = texts[i];
            if (text.starts_with("Task ") && text.ends_with(") started.")) {
                started.push_back(text.substr(5, text.find(' ', 5) - 5));
            }
        }
        std::sort(started.begin(), started.end());
        return started;
    }
    TerminationQueue termination_;
};

int64_t SecondOf(const DATETIME& reading) { return reading.hours * 3600 + reading.minutes * 60 + reading.seconds; }

// Which tasks a tick starts after the clock moved: tasks due before, around and after the
// current reading, at noon, and just after the previous reading, and two job queues (of tasks
// due all day), one open around the current reading and one at noon. A set back starts only
// what is due at the current reading; a forward jump catches up every window it passed, with
// its real length in the warning.
TEST_F(ClockTickStarts, TheTickAfterTheClockMovedStartsWhatIsDueByTheRightWindow) {
    struct Case {
        const char* what;
        DATETIME previous, current;
        std::string warning;   // the Time Check Difference line
        bool reset;            // the three lines of a set back follow it
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {"set back across midnight", Reading(2026, 3, 11, 0, 0, 40), Reading(2026, 3, 10, 23, 0, 40), "3600", true,
         {"AROUND", "INOPENQ"}},
        {"set back within the day", Reading(2026, 3, 10, 15, 0, 0), Reading(2026, 3, 10, 14, 0, 0), "3600", true,
         {"AROUND", "INOPENQ"}},
        {"set back by five seconds", Reading(2026, 3, 10, 10, 0, 30), Reading(2026, 3, 10, 10, 0, 25), "5", true,
         {"AROUND", "INOPENQ"}},
        // BEFORE ends on the previous reading, which belonged to the tick before.
        {"forward across midnight", Reading(2026, 3, 10, 23, 50, 0), Reading(2026, 3, 11, 0, 10, 0), "1200", false,
         {"AROUND", "INOPENQ", "JUMPED"}},
        // 35 hours: a day or more lies between the readings, so every time of day is in the
        // check window, AFTER's 21:20 of the day before too.
        {"forward by 35 hours", Reading(2026, 3, 9, 10, 0, 0), Reading(2026, 3, 10, 21, 0, 0), "126000", false,
         {"AFTER", "AROUND", "BEFORE", "INNOONQ", "INOPENQ", "JUMPED", "NOON"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            FreeAllLists();
            ForgetCoveredTime();
        }
        const int64_t now = SecondOf(c.current);
        const int64_t then = SecondOf(c.previous);
        const JobQueueNode* any = Queue(1, "ANYQ");
        Task(1, "BEFORE", any, now - 40 * 60, now - 20 * 60);
        Task(2, "AROUND", any, now - 5 * 60, now + 5 * 60);
        Task(3, "AFTER", any, now + 20 * 60, now + 40 * 60);
        Task(4, "NOON", any, 12 * 3600, 13 * 3600);
        Task(5, "JUMPED", any, then + 60, then + 120);
        Task(6, "INOPENQ", Queue(2, "OPENQ", now - 3 * 60, now + 3 * 60));
        Task(7, "INNOONQ", Queue(3, "NOONQ", 12 * 3600, 13 * 3600));

        SetClock(c.previous);
        gCurrentClockReading = c.previous;
        gCheckWindowSpansMidnight = true;   // left from an earlier tick; must not count
        const size_t before = LogTexts().size();
        EXPECT_EQ(TickStarts(c.current), c.started);
        const std::vector<std::string> texts = LogTexts();
        ASSERT_GT(texts.size(), before);
        EXPECT_EQ(texts[before], "Warning: Time Check Difference. " + c.warning + " Seconds. Expecting 60 Seconds.");
        const bool reset = texts.size() > before + 1 &&
                           texts[before + 1] == "Warning: The computers internal clock was probably reset.";
        EXPECT_EQ(reset, c.reset);
    }
}

// A set back across midnight: the four warning lines, the midnight flag cleared, and a
// tick that starts only the task due at 23:00:40, not the one of noon that a check window from
// 00:00:40 forward to 23:00:40 would hold; the next tick checks (23:00:40, 23:01:40] as usual.
TEST_F(ClockTickStarts, ClockSetBackLogsFourLinesAndStartsOnlyWhatIsDueNow) {
    const JobQueueNode* queue = Queue(1, "ANYQ");
    Task(1, "NOON", queue, 12 * 3600, 13 * 3600);
    Task(2, "NOW", queue, 23 * 3600, 23 * 3600 + 40);
    Task(3, "NEXT", queue, 23 * 3600 + 60, 23 * 3600 + 60);
    SetClock(Reading(2026, 3, 10, 23, 59, 40));
    TickAfter(60);   // 00:00:40 the next day: through midnight
    EXPECT_TRUE(gCheckWindowSpansMidnight);
    const size_t before = LogTexts().size();
    // An hour and a minute back.
    EXPECT_EQ(TickStarts(Reading(2026, 3, 10, 23, 0, 40)), std::vector<std::string>{"NOW"});
    EXPECT_EQ(gCheckWindowSpansMidnight, false);
    EXPECT_EQ(ClockMovedBack(), 1);
    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), before + 4);
    EXPECT_EQ(texts[before], "Warning: Time Check Difference. 3600 Seconds. Expecting 60 Seconds.");
    EXPECT_EQ(texts[before + 1], "Warning: The computers internal clock was probably reset.");
    EXPECT_EQ(texts[before + 2], "Previous clock reading was: 03/11/2026 00:00:40");
    EXPECT_EQ(texts[before + 3], "Current clock reading is  : 03/10/2026 23:00:40");
    // The readings stay as they were taken.
    EXPECT_EQ(gPreviousClockReading.day, 11);
    EXPECT_EQ(gCurrentClockReading.hours, 23);
    // The next tick is an ordinary one, without warnings.
    const size_t next = LogTexts().size();
    EXPECT_EQ(TickStarts(Reading(2026, 3, 10, 23, 1, 40)), std::vector<std::string>{"NEXT"});
    ASSERT_GT(LogTexts().size(), next);
    EXPECT_EQ(LogTexts()[next], "Task NEXT added to the ANYQ queue.");
}

constexpr int64_t At(int64_t hours, int64_t minutes, int64_t seconds = 0) { return hours * 3600 + minutes * 60 + seconds; }

// The ticks after a set back cover nothing that was covered: the tick that finds the clock at
// or behind the latest reading covered (the mark) looks at the current time alone, where a task
// whose window the ticks covered whole is not offered again, and at time before the covered
// span that no tick covered; the first tick past the mark covers from the mark. A set back of
// a day or more starts afresh, and a tick a whole day after the one before, at the same time of
// day, covers every time of day once. Each row: the start, the tasks (all in one queue open
// all day, windows by seconds of the day) and the ticks with the tasks each starts.
TEST_F(ClockTickStarts, AfterASetBackNothingCoveredIsCoveredAgain) {
    struct Window {
        const char* name;
        int64_t earliest, latest;
    };
    struct Tick {
        DATETIME reading;
        std::vector<std::string> started;
    };
    struct Case {
        const char* what;
        DATETIME start;
        std::vector<Window> tasks;
        std::vector<Tick> ticks;
    };
    const auto day10 = [](int hours, int minutes, int seconds) { return Reading(2026, 3, 10, hours, minutes, seconds); };
    const std::vector<std::string> none;
    const Case cases[] = {
        {"34 seconds back across a once-a-day time, ticks on the half minute",
         day10(2, 59, 40),
         {{"ONCE", At(3, 0), At(3, 0)}},
         {{day10(3, 0, 0), {"ONCE"}}, {day10(3, 0, 0), none}, {day10(3, 0, 30), none}, {day10(3, 1, 0), none}}},
        {"34 seconds back across a once-a-day time, ticks off the half minute",
         day10(2, 59, 40),
         {{"ONCE", At(3, 0), At(3, 0)}},
         {{day10(3, 0, 9), {"ONCE"}}, {day10(2, 59, 42), none}, {day10(3, 0, 12), none}, {day10(3, 0, 42), none}}},
        {"50 seconds back across a once-a-day time",
         day10(2, 59, 40),
         {{"ONCE", At(3, 0), At(3, 0)}},
         {{day10(3, 0, 0), {"ONCE"}}, {day10(2, 59, 30), none}, {day10(3, 0, 0), none}, {day10(3, 0, 30), none}}},
        {"three minutes back inside a window",
         day10(9, 59, 0),
         {{"SHORT", At(10, 0), At(10, 1)}, {"LONG", At(10, 0), At(10, 30)}},
         {{day10(10, 0, 0), {"LONG", "SHORT"}},
          {day10(10, 1, 0), {"LONG", "SHORT"}},
          {day10(10, 3, 0), {"LONG"}},
          {day10(10, 0, 0), {"LONG"}},
          {day10(10, 1, 0), {"LONG"}},
          {day10(10, 3, 0), {"LONG"}},
          {day10(10, 4, 0), {"LONG"}}}},
        {"two hours back",
         day10(12, 0, 0),
         {{"AT14", At(14, 0), At(14, 0)}, {"AT1530", At(15, 30), At(15, 30)}, {"SPAN", At(13, 0), At(16, 0)}},
         {{day10(14, 0, 0), {"AT14", "SPAN"}},
          {day10(15, 0, 0), {"SPAN"}},
          {day10(13, 0, 0), {"SPAN"}},
          {day10(14, 0, 0), {"SPAN"}},
          {day10(15, 0, 0), {"SPAN"}},
          {day10(15, 30, 0), {"AT1530", "SPAN"}}}},
        {"back to before the start",
         day10(12, 0, 0),
         {{"AT1130", At(11, 30), At(11, 30)}, {"AT1230", At(12, 30), At(12, 30)}},
         {{day10(12, 30, 0), {"AT1230"}},
          {day10(11, 29, 0), none},
          {day10(11, 30, 0), {"AT1130"}},
          {day10(12, 0, 0), none},
          {day10(12, 30, 0), none},
          {day10(13, 0, 0), none}}},
        {"two days back",
         Reading(2026, 3, 12, 9, 59, 0),
         {{"AT10", At(10, 0), At(10, 0)}},
         {{Reading(2026, 3, 12, 10, 0, 0), {"AT10"}},
          {Reading(2026, 3, 12, 10, 1, 0), none},
          {day10(9, 59, 30), none},
          {day10(10, 0, 0), {"AT10"}},
          {day10(10, 0, 30), none}}},
        {"a whole day later at the same time of day",
         day10(7, 59, 0),
         {{"AT03", At(3, 0), At(3, 0)}, {"AT08", At(8, 0), At(8, 0)}, {"NIGHT", At(22, 0), At(2, 0)}},
         {{day10(8, 0, 0), {"AT08"}},
          {Reading(2026, 3, 11, 8, 0, 0), {"AT03", "AT08", "NIGHT"}},
          {Reading(2026, 3, 11, 8, 1, 0), none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            FreeAllLists();
            ForgetCoveredTime();
        }
        const JobQueueNode* queue = Queue(1, "ANYQ");
        int32_t id = 0;
        for (const Window& w : c.tasks) {
            Task(++id, w.name, queue, w.earliest, w.latest)->rec.maxConcurrentRuns = 99;
        }
        gCurrentClockReading = c.start;
        int number = 0;
        for (const Tick& tick : c.ticks) {
            SCOPED_TRACE("tick " + std::to_string(++number));
            EXPECT_EQ(TickStarts(tick.reading), tick.started);
        }
    }
}

TEST_F(ClockTick, MidnightFlagHoldsForOneTick) {
    SetClock(Reading(2026, 12, 31, 23, 59, 40));
    TickAfter(60);
    EXPECT_TRUE(gCheckWindowSpansMidnight);
    EXPECT_FALSE(Logged("Warning: Time Check Difference. 60 Seconds. Expecting 60 Seconds."));
    AdvanceClock(60);
    RunClockTick();
    EXPECT_FALSE(gCheckWindowSpansMidnight);
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(ClockTick, StatusLineOneShowsTheLatestTick) {
    std::strcpy(gStatusLines[1], "Latest clock check: 00/00/0000 00:00:00");
    gIntlDates = true;
    SetClock(Reading(2026, 3, 10, 8, 5, 9));
    TickAfter(60);
    EXPECT_STREQ(gStatusLines[1], "Latest clock check: 10.03.2026 08.06.09");
}

TEST(ClockMovedBackTest, ComparesDateBeforeTime) {
    struct Case {
        DATETIME current, previous;
        int32_t back;
    };
    const Case cases[] = {
        {Reading(2026, 3, 10, 8, 0, 0), Reading(2026, 3, 10, 8, 0, 1), 1},
        {Reading(2026, 3, 10, 8, 0, 0), Reading(2026, 3, 10, 8, 0, 0), 0},
        {Reading(2026, 3, 11, 0, 0, 0), Reading(2026, 3, 10, 23, 59, 59), 0},
        {Reading(2025, 12, 31, 23, 59, 59), Reading(2026, 1, 1, 0, 0, 0), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadingIsBefore(c.current, c.previous), c.back);
    }
}

// The real thread on a short interval step, with a wall clock that runs on at the pace the step
// gives it (30 seconds of it in one step).
class ClockThread : public ThreadsTest {
protected:
    static constexpr auto kStep = 300ms;   // the wall clock runs 100 times as fast

    void SetUp() override {
        ThreadsTest::SetUp();
        SetCheckIntervalStepForTesting(kStep);
        clockSem_ = std::make_unique<EventSem>("\\SEM32\\QEL\\CLOCK", false);
        delaySem_ = std::make_unique<EventSem>("\\SEM32\\QEL\\CLOCK\\DELAY", true);
        gClockSem = clockSem_.get();
        gClockDelaySem = delaySem_.get();
        gShuttingDown = false;
    }
    void TearDown() override {
        gShuttingDown = true;
        clockSem_->post();
        EXPECT_TRUE(thread_.join(30s));
        gShuttingDown = false;
        gClockSem = gClockDelaySem = nullptr;
        SetCheckIntervalStepForTesting(0ms);
        ThreadsTest::TearDown();
    }
    // The wall clock runs from `start` at the step's pace from now on.
    void RunClockFrom(const DATETIME& start) {
        int64_t seconds = 0;
        ASSERT_EQ(CalendarSecondsOfReading(start, &seconds), 0);
        const auto since = std::chrono::steady_clock::now();
        SetClockForTesting([since, seconds] {
            const int64_t steadyMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
            const int64_t wallMs = seconds * 1000 + WallMsOfSteadyMs(steadyMs);
            // Calendar seconds count the local date and time as they stand.
            const time_t whole = static_cast<time_t>(wallMs / 1000);
            std::tm parts{};
            gmtime_r(&whole, &parts);
            DATETIME reading = Reading(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                       parts.tm_min, parts.tm_sec);
            reading.hundredths = static_cast<uint8_t>(wallMs % 1000 / 10);
            return reading;
        });
    }
    // Waits for the tick after the one seen last and gives its reading's second of the day.
    int64_t NextTick() {
        const auto read = [] {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            return gCurrentClockReading;
        };
        const DATETIME seen = read();
        const bool came = qeltest::WaitUntil(
            [&] {
                const DATETIME now = read();
                return std::memcmp(&seen, &now, sizeof seen) != 0;
            },
            30s);
        EXPECT_TRUE(came);
        const DATETIME reading = read();
        return reading.hours * 3600 + reading.minutes * 60 + reading.seconds;
    }
    // Starts the clock check thread, which says who it is to clockThread_.
    void StartThread() {
        ASSERT_EQ(thread_.start([this](StopSignal& stop) {
            clockThread_.Add();
            ClockCheckThread(stop);
        }), THREAD_STARTED);
    }
    std::unique_ptr<EventSem> clockSem_, delaySem_;
    WorkerThread thread_;
    qeltest::Waiters clockThread_;
};

// Ticks come at the multiples of the interval, the first one at the first multiple after the
// start; a new interval counts from the tick after the one planned when it was changed, and
// neither the first tick nor the change logs a Time Check Difference. A tick comes a little
// after its instant (the wall clock runs 100 times as fast here, so a late wake-up of 150 ms
// stands for 15 seconds), never before it, and long before the next.
TEST_F(ClockThread, TicksComeAtTheMultiplesOfTheInterval) {
    const auto onMultiple = [](int64_t second, int64_t interval) {
        return second % interval <= 15;
    };
    gClockCheck = 0;   // 0:30
    gCurrentClockReading = Reading(2026, 3, 10, 10, 0, 20);
    RunClockFrom(gCurrentClockReading);
    StartThread();
    for (int tick = 0; tick < 3; ++tick) {
        const int64_t second = NextTick();
        EXPECT_TRUE(onMultiple(second, 30)) << second;
    }
    gClockCheck = 2;   // 1:30
    delaySem_->post();
    NextTick();   // planned before the change
    for (int tick = 0; tick < 2; ++tick) {
        const int64_t second = NextTick();
        EXPECT_TRUE(onMultiple(second, 90)) << second;
    }
    for (const std::string& text : LogTexts()) {
        EXPECT_FALSE(text.starts_with("Warning: Time Check Difference.")) << text;
    }
}

TEST_F(ClockThread, StopWakesTheThread) {
    gClockCheck = 19;   // 10:00, the next tick far beyond the stop
    RunClockFrom(Reading(2026, 3, 10, 10, 0, 1));
    StartThread();
    ASSERT_TRUE(clockThread_.WaitUntilAllAsleep(1, 30s)) << "the thread is at its wait";
    gShuttingDown = true;
    clockSem_->post();
    EXPECT_TRUE(thread_.join(30s));
    EXPECT_TRUE(LogTexts().empty());
}

// The instant of the next tick: the first multiple of the interval after the reading, counted
// from midnight; the next midnight when the day has no multiple left.
TEST(NextTickInstantTest, FallsOnTheMultiplesCountedFromMidnight) {
    struct Case {
        DATETIME reading;
        int64_t interval;
        DATETIME next;
    };
    const Case cases[] = {
        {Reading(2026, 3, 10, 10, 0, 0), 60, Reading(2026, 3, 10, 10, 1, 0)},
        {Reading(2026, 3, 10, 10, 0, 59), 60, Reading(2026, 3, 10, 10, 1, 0)},
        {Reading(2026, 3, 10, 10, 0, 10), 30, Reading(2026, 3, 10, 10, 0, 30)},
        {Reading(2026, 3, 10, 10, 0, 30), 30, Reading(2026, 3, 10, 10, 1, 0)},
        {Reading(2026, 3, 10, 10, 0, 0), 90, Reading(2026, 3, 10, 10, 1, 30)},
        {Reading(2026, 3, 10, 0, 0, 0), 90, Reading(2026, 3, 10, 0, 1, 30)},
        // 7:00 does not divide the day: its last multiple is 23:55, then midnight.
        {Reading(2026, 3, 10, 23, 54, 59), 420, Reading(2026, 3, 10, 23, 55, 0)},
        {Reading(2026, 3, 10, 23, 58, 0), 420, Reading(2026, 3, 11, 0, 0, 0)},
        {Reading(2026, 12, 31, 23, 59, 45), 30, Reading(2027, 1, 1, 0, 0, 0)},
        {Reading(2026, 3, 10, 23, 55, 0), 600, Reading(2026, 3, 11, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        int64_t next = 0;
        ASSERT_EQ(CalendarSecondsOfReading(c.next, &next), 0);
        EXPECT_EQ(NextTickInstant(c.reading, c.interval), next)
            << int{c.reading.hours} << ":" << int{c.reading.minutes} << ":" << int{c.reading.seconds} << " every "
            << c.interval;
    }
}

}  // namespace
}  // namespace threads_test
