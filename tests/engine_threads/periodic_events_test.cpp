// Periodic events: the period of count and unit, the first signal for a base ahead, on a
// boundary and in the past, the instants across daylight-saving changes in a real zone, long
// periods in 64 bits, the refusal of periods a timer cannot run, and the real timer thread
// writing its signals to a real input queue without rewriting a block whose request is
// unanswered, once after a jump of the clock and on its schedule after a set back.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/calendar/date_text.h"
#include "engine/checks/periodic_events.h"
#include "engine/state/engine_state.h"
#include "include/api_records.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "include/stored_records.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/clock.h"
#include "platform/named_sem.h"
#include "tests/engine_threads/threads_fixture.h"
#include "tests/support/test_kit.h"

namespace threads_test {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicPeriod, UnitsCountsAndRefusals) {
    struct Case {
        int32_t count;
        char unit;
        int64_t seconds;
    };
    // A refused count or unit is expected as 0 seconds: a count of zero or below, an unknown
    // letter, or a unit in lower case. The largest count of weeks gives about 1.3e15 seconds, so
    // the LL suffix keeps the expected product itself out of 32-bit arithmetic.
    const Case cases[] = {
        {1, 'S', 1},          {5, 'M', 300},        {1, 'H', 3600},     {60, 'D', 5184000},
        {2, 'W', 1209600},    {2147483647, 'W', 2147483647LL * 604800},
        {0, 'H', 0},          {-3, 'D', 0},         {1, 'X', 0},        {1, 's', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeriodSeconds(c.count, c.unit), c.seconds) << c.count << c.unit;
    }
}

// The process's time zone for one test, given back at its end.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Seconds since the epoch of a local date and time in the process's zone.
int64_t Local(int year, int month, int day, int hours, int minutes, int seconds = 0) {
    DATETIME reading = Reading(year, month, day, hours, minutes, seconds);
    reading.timezone = -1;
    return EpochOfDateTime(reading);
}

PeriodicSchedule Every(int32_t count, char unit, int year, int month, int day, int hours, int minutes) {
    return PeriodicSchedule{CalendarDate{month, day, year}, TimeOfDay{hours, minutes, 0}, count, unit};
}

// The first signal of a timer started at a time: the base ahead or at the start, else the next
// instant after it, a whole period on when the start lies on one.
TEST(PeriodicSchedule, FirstSignalFromTheBaseAndThePeriod) {
    const TimeZone utc("UTC");
    const PeriodicSchedule hourly = Every(1, 'H', 1996, 1, 1, 8, 0);
    struct Case {
        const char* name;
        PeriodicSchedule schedule;
        int64_t start, first;
    };
    const Case cases[] = {
        {"10:20 with an 08:00 base and a 1-hour period: 11:00", hourly, Local(1996, 1, 1, 10, 20),
         Local(1996, 1, 1, 11, 0)},
        {"exactly on a boundary: a whole period later", hourly, Local(1996, 1, 1, 10, 0), Local(1996, 1, 1, 11, 0)},
        {"at the base itself: at once", hourly, Local(1996, 1, 1, 8, 0), Local(1996, 1, 1, 8, 0)},
        {"a base one day ahead: exactly at the base", hourly, Local(1995, 12, 31, 8, 0), Local(1996, 1, 1, 8, 0)},
        {"one second before a boundary", hourly, Local(1996, 1, 1, 8, 59, 59), Local(1996, 1, 1, 9, 0)},
        {"two weeks, just after the second boundary", Every(2, 'W', 1996, 1, 1, 8, 0), Local(1996, 1, 29, 8, 0, 1),
         Local(1996, 2, 12, 8, 0)},
        {"60 days, a day after the base", Every(60, 'D', 1996, 1, 1, 8, 0), Local(1996, 1, 2, 8, 0),
         Local(1996, 3, 1, 8, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstPeriodicInstant(c.schedule, c.start), c.first) << c.name;
    }
    // A count of weeks that no calendar reaches has no instant after the base.
    EXPECT_EQ(PeriodicInstantAfter(Every(2147483647, 'W', 1996, 1, 1, 8, 0), Local(1996, 1, 2, 0, 0)), INT64_MAX);
}

// In a real zone (Europe/Berlin, whose clocks go on an hour on the last Sunday of March and
// back on the last Sunday of October) a 15-minute event stays on the local quarter hours, one
// signal every 15 minutes of elapsed time; a daily event keeps its local time of day, so its
// day across a change lasts 23 or 25 hours.
TEST(PeriodicSchedule, StaysOnTheWallClockAcrossDaylightSavingChanges) {
    const TimeZone berlin("Europe/Berlin");
    const PeriodicSchedule quarter = Every(15, 'M', 2026, 1, 1, 8, 0);
    const PeriodicSchedule daily = Every(1, 'D', 2026, 1, 1, 8, 0);
    struct Case {
        const char* name;
        PeriodicSchedule schedule;
        int64_t after;
        DATETIME next;          // local
        int64_t elapsed;        // from `after`
    };
    const int64_t spring = Local(2026, 3, 29, 1, 45);     // CET, 15 minutes before the change
    const int64_t autumn = Local(2026, 10, 25, 1, 45);    // CEST, 75 minutes before the change
    const Case cases[] = {
        {"spring: 01:45 CET is followed by 03:00 CEST", quarter, spring, Reading(2026, 3, 29, 3, 0, 0), 900},
        {"autumn: 02:45 CEST is followed by 02:00 CET", quarter, autumn + 3600, Reading(2026, 10, 25, 2, 0, 0), 900},
        {"autumn: then 02:15 CET", quarter, autumn + 4500, Reading(2026, 10, 25, 2, 15, 0), 900},
        {"daily across spring: 23 hours", daily, Local(2026, 3, 28, 8, 0), Reading(2026, 3, 29, 8, 0, 0), 23 * 3600},
        {"daily across autumn: 25 hours", daily, Local(2026, 10, 24, 8, 0), Reading(2026, 10, 25, 8, 0, 0), 25 * 3600},
        {"weekly across spring", Every(1, 'W', 2026, 3, 23, 8, 0), Local(2026, 3, 23, 8, 0),
         Reading(2026, 3, 30, 8, 0, 0), 7 * 86400 - 3600},
    };
    for (const Case& c : cases) {
        const int64_t next = PeriodicInstantAfter(c.schedule, c.after);
        const DATETIME local = DateTimeFromEpoch(next);
        EXPECT_EQ(next - c.after, c.elapsed) << c.name;
        EXPECT_EQ(local.day, c.next.day) << c.name;
        EXPECT_EQ(local.hours, c.next.hours) << c.name;
        EXPECT_EQ(local.minutes, c.next.minutes) << c.name;
        EXPECT_EQ(PeriodicInstantAtOrBefore(c.schedule, next), next) << c.name;
        EXPECT_EQ(PeriodicInstantAtOrBefore(c.schedule, next - 1), c.after) << c.name;
    }
}

// The real timer thread with a wall clock that runs on, `kSecondMs` milliseconds to its second
// (as long as a period second of the timers here), from 12:00:00 of the fixture's day; a test
// steps it as a set of the clock would, nudging the timers as the clock check does when it
// finds the clock stepped.
class PeriodicThread : public ThreadsTest {
protected:
    static constexpr int64_t kSecondMs = 5;

    void SetUp() override {
        ThreadsTest::SetUp();
        runtime_ = dir_ + "/run";
        ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
        setenv("QEL_RUNTIME_DIR", runtime_.c_str(), 1);
        ASSERT_EQ(mainSem_.create(kMainSemName), 0);
        std::string why;
        ASSERT_EQ(queue_.create(mainSem_, &why), 0) << why;
        gInputQueue = &queue_;
        SetPeriodicSecondForTesting(std::chrono::milliseconds(kSecondMs));
        RunClockFrom(EpochOfDateTime(clock_));
    }
    void TearDown() override {
        EndPeriodicEventThreads();
        EXPECT_TRUE(WaitForPeriodicEventThreads(30000));
        gInputQueue = nullptr;
        queue_.close();
        SetPeriodicSecondForTesting(0ms);
        ThreadsTest::TearDown();
    }
    // The clock goes on from this time (seconds since the epoch).
    void RunClockFrom(int64_t epoch) {
        std::lock_guard<std::mutex> hold(pace_->lock);
        pace_->since = std::chrono::steady_clock::now();
        pace_->wallMsAtSince = epoch * 1000;
        SetClockForTesting([pace = pace_] {
            std::lock_guard<std::mutex> hold(pace->lock);
            const int64_t steadyMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - pace->since)
                                         .count();
            const int64_t wallMs = pace->wallMsAtSince + steadyMs * 1000 / kSecondMs;
            return DateTimeFromEpoch(wallMs / 1000, static_cast<int>(wallMs % 1000 / 10));
        });
    }
    // Steps the clock to a local time of the fixture's day and tells the timers.
    void StepClockTo(int hours, int minutes, int seconds = 0) {
        RunClockFrom(Local(clock_.year, clock_.month, clock_.day, hours, minutes, seconds));
        NudgePeriodicEventThreads();
    }
    static int64_t SecondOfDay() {
        const DATETIME now = QueryDateTime();
        return now.hours * 3600 + now.minutes * 60 + now.seconds;
    }
    // The threads of this process.
    static std::set<pid_t> Threads() {
        std::set<pid_t> threads;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            threads.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
        }
        return threads;
    }
    // Waits until the threads started since `before` are asleep, on two looks in a row.
    static bool NewThreadsAsleep(const std::set<pid_t>& before) {
        bool asleepBefore = false;
        return qeltest::WaitUntil(
            [&] {
                bool asleep = false;
                for (const pid_t thread : Threads()) {
                    if (before.count(thread) != 0) continue;
                    asleep = qeltest::ThreadState(thread) == 'S';
                    if (!asleep) break;
                }
                const bool twice = asleep && asleepBefore;
                asleepBefore = asleep;
                return twice;
            },
            30s);
    }
    EventNode* Periodic(int32_t count, char unit) {
        EventNode* event = AddEvent(7, "TICKER", EVENT_PERIODIC);
        event->rec.baseDate = CalendarDate{clock_.month, clock_.day, clock_.year};
        event->rec.baseTime = TimeOfDay{0, 0, 0};
        event->rec.periodCount = count;
        event->rec.periodUnit = unit;
        return event;
    }
    struct Pace {
        std::mutex lock;
        std::chrono::steady_clock::time_point since;
        int64_t wallMsAtSince = 0;
    };
    std::shared_ptr<Pace> pace_ = std::make_shared<Pace>();
    std::string runtime_;
    NamedEventSem mainSem_;
    InputQueue queue_;
};

TEST_F(PeriodicThread, RefusesPeriodsATimerCannotRun) {
    // A zero count, a negative count and an unknown unit, one of each.
    for (const auto& [count, unit] : {std::pair{0, 'S'}, std::pair{-1, 'M'}, std::pair{3, 'Q'}}) {
        EventNode* event = Periodic(count, unit);
        EXPECT_EQ(StartPeriodicEventThread(event), PERIODIC_BAD_PERIOD);
        // A refusal must leave no thread id behind, or the event would look as if its timer were
        // running.
        EXPECT_EQ(event->timerThreadId, NO_TIMER_THREAD);
    }
    EXPECT_EQ(PeriodicEventThreadCount(), 0);
}

TEST_F(PeriodicThread, SignalsEveryPeriodAndNeverRewritesAnUnansweredBlock) {
    EventNode* event = Periodic(1, 'S');   // 5 ms here
    ASSERT_EQ(StartPeriodicEventThread(event), 0);
    EXPECT_NE(event->timerThreadId, NO_TIMER_THREAD);

    QueueElement first;
    ASSERT_EQ(queue_.read(first, 30000), 0);
    ASSERT_TRUE(first.block);
    EXPECT_EQ(first.requestWord, 0u);
    EXPECT_EQ(first.priority, 0u);
    EXPECT_EQ(first.block->requestCode, REQ_SIGNAL);
    EXPECT_EQ(first.block->data.signal.kind, SIGNAL_EVENT);
    EXPECT_STREQ(first.block->data.signal.firstName, "TICKER");
    EXPECT_STREQ(first.block->data.signal.secondName, "");
    EXPECT_EQ(first.block->result, RC_PENDING);

    // Unanswered: many periods pass and nothing more is written.
    QueueElement none;
    EXPECT_EQ(queue_.read(none, 200), IPC_TIMEOUT);
    ASSERT_EQ(queue_.answer(first, 0), 0);
    QueueElement second;
    ASSERT_EQ(queue_.read(second, 30000), 0);
    ASSERT_TRUE(second.block);
    EXPECT_STREQ(second.block->data.signal.firstName, "TICKER");
    queue_.answer(second, 0);
}

TEST_F(PeriodicThread, StoppedWhileItsSignalIsUnansweredLeavesTheBlockToTheQueue) {
    EventNode* event = Periodic(1, 'S');
    ASSERT_EQ(StartPeriodicEventThread(event), 0);
    // Waits until the signal is really queued, since a stop before that would leave nothing to
    // test.
    ASSERT_TRUE(qeltest::WaitUntil([&] { return queue_.size() == 1; }, 30s));
    StopPeriodicEventThread(event);
    EXPECT_EQ(event->timerThreadId, NO_TIMER_THREAD);
    EXPECT_EQ(PeriodicEventThreadCount(), 0);
    // The request server serves the signal after its thread has gone.
    QueueElement element;
    ASSERT_EQ(queue_.read(element, 30000), 0);
    ASSERT_TRUE(element.block);
    EXPECT_STREQ(element.block->data.signal.firstName, "TICKER");
    // The answer still succeeds, so the block must outlive the thread that wrote it.
    EXPECT_EQ(queue_.answer(element, 0), 0);
}

TEST_F(PeriodicThread, RestartReplacesTheThreadAndALongWaitStopsAtOnce) {
    EventNode* event = Periodic(8, 'W');   // base today at 00:00: the first signal weeks away
    // A year at 20 ms a second is still about seven days, far beyond the 30-second limit below, so
    // the thread can end in time only if its wait is interrupted.
    event->rec.baseDate.year += 1;
    ASSERT_EQ(StartPeriodicEventThread(event), 0);
    const int32_t firstId = event->timerThreadId;
    ASSERT_EQ(RestartPeriodicEventThread(event), 0);
    EXPECT_NE(event->timerThreadId, firstId);
    // The replaced thread no longer counts, so a restart never leaves two timers for one event.
    EXPECT_EQ(PeriodicEventThreadCount(), 1);
    EndPeriodicEventThreads();
    EXPECT_TRUE(WaitForPeriodicEventThreads(30000)) << "the wait of weeks did not stop";
    // Neither the restart nor the end may cut the wait short by sending a signal.
    EXPECT_EQ(queue_.size(), 0u);
}

// A 15-minute event from 08:00 whose clock jumps from 07:50 to 08:20: one signal at once for
// the instants passed (08:00 and 08:15), then the next at 08:30:00, on the quarter hour. After a
// set back to 08:29 the 08:30 instant is not signalled again: the next comes at 08:45. The
// wall clock runs 200 times as fast here, so a minute of it allows for a late wake-up of 300 ms.
TEST_F(PeriodicThread, AfterAJumpForwardSignalsOnceAndStaysOnItsQuarterHours) {
    StepClockTo(7, 50);
    EventNode* event = Periodic(15, 'M');
    event->rec.baseTime = TimeOfDay{8, 0, 0};
    const std::set<pid_t> before = Threads();
    ASSERT_EQ(StartPeriodicEventThread(event), 0);
    // The timer has planned its first signal (08:00) on the clock before the jump.
    ASSERT_TRUE(NewThreadsAsleep(before));
    StepClockTo(8, 20);
    const auto nextSignalAt = [&] {
        QueueElement element;
        EXPECT_EQ(queue_.read(element, 30000), 0);
        const int64_t at = SecondOfDay();
        if (element.block) {
            EXPECT_STREQ(element.block->data.signal.firstName, "TICKER");
            EXPECT_EQ(queue_.answer(element, 0), 0);
        }
        return at;
    };
    const auto within = [](int64_t at, int hours, int minutes) {
        const int64_t instant = hours * 3600 + minutes * 60;
        return at >= instant && at < instant + 60;
    };
    const int64_t caughtUp = nextSignalAt();
    EXPECT_TRUE(within(caughtUp, 8, 20)) << caughtUp;
    const int64_t quarter = nextSignalAt();
    EXPECT_TRUE(within(quarter, 8, 30)) << quarter;
    StepClockTo(8, 29);
    const int64_t afterSetBack = nextSignalAt();
    EXPECT_TRUE(within(afterSetBack, 8, 45)) << afterSetBack;
}

}  // namespace
}  // namespace threads_test
