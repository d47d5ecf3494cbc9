// The clock tick with a clock the test moves: the tolerance of the interval, a clock set back,
// the midnight flag of the check window, status line 1, and the thread's timer with an interval
// change that takes effect one tick later.
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/check_timer.h"
#include "engine/clock_check.h"
#include "engine/engine_state.h"
#include "engine/settings.h"
#include "platform/event_sem.h"
#include "platform/stop_signal.h"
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

TEST_F(ClockTick, ClockSetBackLogsFourLinesAndClearsTheMidnightFlag) {
    SetClock(Reading(2026, 3, 10, 23, 59, 40));
    TickAfter(60);   // 00:00:40 the next day: through midnight
    EXPECT_TRUE(gCheckWindowSpansMidnight);
    const size_t before = LogTexts().size();
    SetClock(Reading(2026, 3, 10, 23, 0, 40));   // an hour and a minute back
    RunClockTick();
    EXPECT_EQ(gCheckWindowSpansMidnight, false);
    EXPECT_EQ(ClockMovedBack(), 1);
    const std::vector<std::string> texts = LogTexts();
    ASSERT_EQ(texts.size(), before + 4);
    EXPECT_EQ(texts[before], "Warning: Time Check Difference. 3600 Seconds. Expecting 60 Seconds.");
    EXPECT_EQ(texts[before + 1], "Warning: The computers internal clock was probably reset.");
    EXPECT_EQ(texts[before + 2], "Previous clock reading was: 03/11/2026 00:00:40");
    EXPECT_EQ(texts[before + 3], "Current clock reading is  : 03/10/2026 23:00:40");
    // The check window is the one the readings give.
    EXPECT_EQ(gPreviousClockReading.day, 11);
    EXPECT_EQ(gCurrentClockReading.hours, 23);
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

// The real thread on a short interval step: ticks arrive every (index + 1) steps, and a change
// of the index posted on DELAY takes effect after one more tick at the old interval.
class ClockThread : public ThreadsTest {
protected:
    void SetUp() override {
        ThreadsTest::SetUp();
        SetCheckIntervalStepForTesting(40ms);
        clockSem_ = std::make_unique<EventSem>("\\SEM32\\QEL\\CLOCK", false);
        delaySem_ = std::make_unique<EventSem>("\\SEM32\\QEL\\CLOCK\\DELAY", true);
        gClockSem = clockSem_.get();
        gClockDelaySem = delaySem_.get();
        gShuttingDown = false;
    }
    void TearDown() override {
        gShuttingDown = true;
        clockSem_->post();
        EXPECT_TRUE(thread_.join(2s));
        gShuttingDown = false;
        gClockSem = gClockDelaySem = nullptr;
        SetCheckIntervalStepForTesting(0ms);
        ThreadsTest::TearDown();
    }
    // Waits for the status line to show a new tick; returns the steady time it came.
    std::chrono::steady_clock::time_point NextTick() {
        const std::string seen = gStatusLines[1] + 20;
        AdvanceClock(60);
        const bool came = qeltest::WaitUntil(
            [&] {
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                return std::string(gStatusLines[1] + 20) != seen;
            },
            5000ms);
        EXPECT_TRUE(came);
        return std::chrono::steady_clock::now();
    }
    std::unique_ptr<EventSem> clockSem_, delaySem_;
    WorkerThread thread_;
};

TEST_F(ClockThread, IntervalChangeTakesEffectAfterOneMoreTick) {
    gClockCheck = 1;   // 80 ms here
    gCurrentClockReading = clock_;
    ASSERT_EQ(thread_.start(ClockCheckThread), THREAD_STARTED);
    NextTick();
    const auto second = NextTick();
    std::this_thread::sleep_for(15ms);   // the thread is back at its wait
    gClockCheck = 9;   // 400 ms here
    delaySem_->post();
    const auto third = NextTick();
    const auto fourth = NextTick();
    EXPECT_LT(third - second, 300ms);
    EXPECT_GE(fourth - third, 350ms);
    // The tick at the old interval was expected at the new one.
    EXPECT_TRUE(Logged("Warning: Time Check Difference. 60 Seconds. Expecting 300 Seconds."));
}

TEST_F(ClockThread, StopWakesTheThread) {
    gClockCheck = 19;   // 800 ms here, longer than the stop may take
    ASSERT_EQ(thread_.start(ClockCheckThread), THREAD_STARTED);
    std::this_thread::sleep_for(20ms);
    const auto asked = std::chrono::steady_clock::now();
    gShuttingDown = true;
    clockSem_->post();
    EXPECT_TRUE(thread_.join(2s));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    EXPECT_TRUE(LogTexts().empty());
}

}  // namespace
}  // namespace threads_test
