// Periodic events: the period of count and unit, the first wait for a base ahead, on a
// boundary and in the past, long periods in 64 bits, the refusal of periods a timer cannot
// run, and the real timer thread writing its signals to a real input queue without rewriting a
// block whose request is unanswered.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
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
#include "platform/named_sem.h"
#include "tests/engine_threads/threads_fixture.h"
#include "tests/support/test_kit.h"

namespace threads_test {
namespace {

using namespace std::chrono_literals;

// A conversion that fails is reported but does not end the test, which goes on with the value left
// here, 0 if the call did not touch it. The date is filled in the order month, day, year.
int64_t Seconds(int year, int month, int day, int hours, int minutes, int seconds) {
    int64_t value = 0;
    EXPECT_EQ(CalendarSecondsOf(CalendarDate{month, day, year}, TimeOfDay{hours, minutes, seconds}, &value), 0);
    return value;
}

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

TEST(PeriodicFirstWait, FromTheBaseAndThePeriod) {
    const int64_t hour = 3600;
    const int64_t base = Seconds(1996, 1, 1, 8, 0, 0);
    struct Case {
        const char* name;
        int64_t now, base, period, wait;
    };
    // At 10:20 the base is 8400 seconds back; 8400 modulo 3600 is 1200, which leaves 2400 seconds,
    // or 40 minutes. A remainder of 0 past the base means a whole period, yet at the base itself
    // the wait is 0, so the first signal is due at once. A base ahead is simply waited for,
    // whatever the period.
    const Case cases[] = {
        {"10:20 with an 08:00 base and a 1-hour period: 11:00", Seconds(1996, 1, 1, 10, 20, 0), base, hour, 40 * 60},
        {"exactly on a boundary: a whole period later", Seconds(1996, 1, 1, 10, 0, 0), base, hour, hour},
        {"at the base itself", base, base, hour, 0},
        {"a base one day ahead: exactly at the base", base - 86400, base, hour, 86400},
        {"two weeks after a base, period two weeks", base + 2 * 1209600 + 1, base, 1209600, 1209600 - 1},
        {"60 days, started a day after the base", base + 86400, base, 60 * 86400LL, 59 * 86400LL},
        {"one second before a boundary", Seconds(1996, 1, 1, 8, 59, 59), base, hour, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstWaitSeconds(c.now, c.base, c.period), c.wait) << c.name;
    }
    // A 60-day wait is longer than the largest single sleep of 2^32-1 ms and is still whole.
    EXPECT_GT(FirstWaitSeconds(base + 86400, base, 60 * 86400LL) * 1000, int64_t{0xFFFFFFFF});
}

class PeriodicThread : public ThreadsTest {
protected:
    // The runtime directory lies inside the fixture's own directory and is named in the
    // environment before the semaphore and the queue are created. The queue needs the semaphore,
    // and gInputQueue is set last, once the queue can take elements.
    void SetUp() override {
        ThreadsTest::SetUp();
        runtime_ = dir_ + "/run";
        ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
        setenv("QEL_RUNTIME_DIR", runtime_.c_str(), 1);
        ASSERT_EQ(mainSem_.create(kMainSemName), 0);
        std::string why;
        ASSERT_EQ(queue_.create(mainSem_, &why), 0) << why;
        gInputQueue = &queue_;
        // One second of a period now lasts 20 ms, so a period of 1 'S' signals about fifty times a
        // second.
        SetPeriodicSecondForTesting(20ms);
    }
    // The threads write to the queue, so they are ended and waited for before the global pointer
    // is cleared and the queue closed. The wait is an EXPECT, so a thread that hangs still lets
    // the rest of the cleanup run.
    void TearDown() override {
        EndPeriodicEventThreads();
        EXPECT_TRUE(WaitForPeriodicEventThreads(30000));
        gInputQueue = nullptr;
        queue_.close();
        SetPeriodicSecondForTesting(0ms);
        ThreadsTest::TearDown();
    }
    // Only fills the record; no thread runs until a test starts one, so a test may still change
    // the base. The base is midnight of the fixture clock's date.
    EventNode* Periodic(int32_t count, char unit) {
        EventNode* event = AddEvent(7, "TICKER", EVENT_PERIODIC);
        event->rec.baseDate = CalendarDate{clock_.month, clock_.day, clock_.year};
        event->rec.baseTime = TimeOfDay{0, 0, 0};
        event->rec.periodCount = count;
        event->rec.periodUnit = unit;
        return event;
    }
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
    EventNode* event = Periodic(1, 'S');   // 20 ms here; the clock stands on a boundary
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
    // The result stays pending until the block is answered below; reading it from the queue is not
    // an answer.
    EXPECT_EQ(first.block->result, RC_PENDING);

    // Unanswered: many periods pass and nothing more is written.
    QueueElement none;
    // 200 ms is ten periods of 20 ms, so a thread that ignored the pending block would have
    // written again by now.
    EXPECT_EQ(queue_.read(none, 200), IPC_TIMEOUT);
    // The answer frees the thread to signal again; without it the next read would run into its
    // limit.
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

}  // namespace
}  // namespace threads_test
