// The clock check thread and its tick.
#include "engine/checks/clock_check.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/calendar/business_days.h"
#include "engine/calendar/date_text.h"
#include "engine/checks/check_timer.h"
#include "engine/checks/periodic_events.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/schedule/eligibility.h"
#include "engine/schedule/evaluation.h"
#include "engine/start/termination.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "platform/clock.h"
#include "platform/clock_set_watch.h"
#include "platform/event_sem.h"
#include "resources/string_table.h"

namespace {

constexpr int kMsgTimeCheckDifference = 16011;
constexpr int kMsgClockReset = 16014;
constexpr int kMsgPreviousReading = 16015;
constexpr int kMsgCurrentReading = 16016;
constexpr int kClockStatusLine = 1;
constexpr int kClockStatusColumn = 20;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kEarlyTolerance = 5;
constexpr int64_t kLateTolerance = 15;
// How far the wall clock may move otherwise than the steady clock before the move counts as a
// step of the clock.
constexpr int64_t kStepToleranceMs = 1500;

using Steady = std::chrono::steady_clock;

int64_t MsBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

int64_t SecondsOfDay(const DATETIME& reading) {
    return reading.hours * 3600 + reading.minutes * 60 + reading.seconds;
}

std::string Stamp(const DATETIME& reading) {
    char stamp[kStampBufferSize];
    if (FormatDateTime(reading, stamp, sizeof stamp, DATE_MODE_LONG_YEAR, gIntlDates) != 0) {
        stamp[0] = '\0';
    }
    return stamp;
}

void LogTimeCheckDifference(int64_t elapsed, int64_t expected) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "%s %lld Seconds. Expecting %lld Seconds.",
                  QelString(kMsgTimeCheckDifference).c_str(), static_cast<long long>(elapsed),
                  static_cast<long long>(expected));
    WriteLogLine(line);
}

void LogReadingLine(int messageNumber, const DATETIME& reading) {
    const std::string line = QelString(messageNumber) + " " + Stamp(reading);
    WriteLogLine(line.c_str());
}

// The seconds from one reading to a later one. Both readings' calendar seconds give the true
// distance, also over days or when the date went back too; without them the distance of the
// times of day stands in, through midnight when the later time of day is the smaller.
int64_t SecondsBetween(const DATETIME& earlier, const DATETIME& later) {
    int64_t earlierSeconds = 0;
    int64_t laterSeconds = 0;
    if (CalendarSecondsOfReading(earlier, &earlierSeconds) == 0 &&
        CalendarSecondsOfReading(later, &laterSeconds) == 0) {
        return laterSeconds - earlierSeconds;
    }
    const int64_t seconds = SecondsOfDay(later) - SecondsOfDay(earlier);
    return seconds < 0 ? seconds + kSecondsPerDay : seconds;
}

// What the ticks have covered without a gap, from just after gCoveredFrom up to and including
// gCoveredTo, the high-water mark: the latest reading a tick covered. Known from the first tick
// on, which covers from the start. Under the engine lock.
bool gCoverageKnown = false;
DATETIME gCoveredFrom{};
DATETIME gCoveredTo{};

int64_t CalendarSeconds(const DATETIME& reading) {
    int64_t seconds = 0;
    return CalendarSecondsOfReading(reading, &seconds) == 0 ? seconds : 0;
}

// What a tick looks at, and the mark moved on by it. Past the mark a tick covers from the mark
// to its reading. At or behind it (the clock was set back) it looks at the current time alone,
// leaving out what the ticks covered whole, and at the time before the covered span that it
// passes going forward, which no tick covered; the mark stays until the clock passes it. A set
// back of a day or more starts afresh: the earlier days are new.
TickWindow CoverTick(const DATETIME& previous, const DATETIME& current) {
    if (!gCoverageKnown) {
        gCoveredFrom = gCoveredTo = previous;
        gCoverageKnown = true;
    }
    const int64_t now = CalendarSeconds(current);
    const int64_t mark = CalendarSeconds(gCoveredTo);
    TickWindow tick;
    tick.current = current;
    if (now > mark) {
        tick.hasFresh = true;
        tick.fresh = SpanBetween(gCoveredTo, current);
        gCoveredTo = current;
        return tick;
    }
    tick.behind = true;
    if (mark - now >= kSecondsPerDay) {
        gCoveredFrom = gCoveredTo = current;
        tick.coveredFrom = tick.coveredTo = now;
        return tick;
    }
    const int64_t coveredFrom = CalendarSeconds(gCoveredFrom);
    tick.coveredFrom = coveredFrom;
    tick.coveredTo = mark;
    const int64_t before = CalendarSeconds(previous);
    if (now > before && before < coveredFrom) {
        tick.hasFresh = true;
        tick.fresh = SpanBetween(previous, now < coveredFrom ? current : gCoveredFrom);
    }
    return tick;
}

// A reading in milliseconds on the calendar-seconds scale.
int64_t WallMs(const DATETIME& reading, int32_t milliseconds) {
    return CalendarSeconds(reading) * 1000 + milliseconds;
}

}  // namespace

void ForgetCoveredTime() {
    gCoverageKnown = false;
    gCoveredFrom = gCoveredTo = DATETIME{};
}

int32_t ClockMovedBack() {
    return ReadingIsBefore(gCurrentClockReading, gPreviousClockReading);
}

int64_t NextTickInstant(const DATETIME& reading, int64_t intervalSeconds) {
    int64_t calendar = 0;
    if (CalendarSecondsOfReading(reading, &calendar) != 0) {
        return 0;
    }
    const int64_t ofDay = SecondsOfDay(reading);
    const int64_t interval = intervalSeconds > 0 ? intervalSeconds : 30;
    // The reading lies at or after the multiple ofDay / interval, so the next one is later
    // even when the reading stands exactly on a multiple.
    const int64_t next = std::min((ofDay / interval + 1) * interval, kSecondsPerDay);
    return calendar - ofDay + next;
}

void RunClockTick() {
    RunClockTick((static_cast<int64_t>(gClockCheck) + 1) * 30);
}

void RunClockTick(int64_t expectedSeconds) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    gPreviousClockReading = gCurrentClockReading;
    // Reading the clock has no failure, so there is nothing to check.
    gCurrentClockReading = QueryDateTime();
    const DATETIME& previous = gPreviousClockReading;
    const DATETIME& current = gCurrentClockReading;
    const int64_t expected = expectedSeconds;

    if (ClockMovedBack() == 1) {
        LogTimeCheckDifference(SecondsBetween(current, previous), std::max<int64_t>(expected, 0));
        WriteLogLine(QelString(kMsgClockReset).c_str());
        LogReadingLine(kMsgPreviousReading, previous);
        LogReadingLine(kMsgCurrentReading, current);
    } else {
        const int64_t elapsed = SecondsBetween(previous, current);
        if (expected >= 0 && (elapsed < expected - kEarlyTolerance || elapsed > expected + kLateTolerance)) {
            LogTimeCheckDifference(elapsed, expected);
        }
    }

    // The check window keeps the times of day, so a jump forward still catches up every window
    // it passed (the whole day after a day or more); a tick behind the mark looks at no window
    // through midnight, whatever flag an earlier tick left.
    const TickWindow tick = CoverTick(previous, current);
    gCheckWindowSpansMidnight = tick.hasFresh && !tick.behind && tick.fresh.spansMidnight;
    SetTickWindow(tick);

    std::snprintf(gStatusLines[kClockStatusLine] + kClockStatusColumn, kStatusLineSize - kClockStatusColumn, "%s",
                  Stamp(current).c_str());
    RepaintStatusConsole();

    ComputeSpecialDays();
    EvaluateTasks();
    ExpireIndependentSessions();
}

void ClockCheckThread(StopSignal& /*stop*/) {
    EventSem* own = gClockSem;
    EventSem* delay = gClockDelaySem;
    if (own == nullptr || delay == nullptr) {
        return;
    }
    // A set of the system clock wakes the thread at once, so that it plans its next instant on
    // the new clock, and the periodic events look at the clock again. Without the watch a set
    // is still found at the thread's next wake-up, by the steady clock.
    ClockSetWatch watch;
    static_cast<void>(watch.start([own] {
        own->post();
        NudgePeriodicEventThreads();
    }));
    bool firstTick = true;
    Steady::time_point previousTick{};
    while (!gShuttingDown) {
        // An interval changed on the Timers page counts from the next instant planned; the one
        // planned already keeps the interval it was planned with.
        if (delay->query() > 0) {
            delay->reset();
        }
        const int64_t interval = (static_cast<int64_t>(gClockCheck) + 1) * 30;
        int32_t milliseconds = 0;
        DATETIME now = QueryDateTimeMs(&milliseconds);
        int64_t wall = WallMs(now, milliseconds);
        int64_t instant = NextTickInstant(now, interval) * 1000;
        while (wall < instant) {
            const Steady::time_point armed = Steady::now();
            const int64_t armedWall = wall;
            const int waited = own->wait(static_cast<int32_t>(std::min<int64_t>(SteadyMsOfWallMs(instant - wall), INT32_MAX)));
            if (gShuttingDown || waited == SEM_CLOSED) {
                return;
            }
            if (waited == SEM_WAIT_OK) {
                own->reset();
            }
            const Steady::time_point woke = Steady::now();
            now = QueryDateTimeMs(&milliseconds);
            wall = WallMs(now, milliseconds);
            // A wall clock that moved otherwise than the steady clock was stepped: the periodic
            // events plan afresh, and this wait aims at the new clock's next instant (the same
            // one when the wait only ended early).
            const int64_t drift = wall - armedWall - WallMsOfSteadyMs(MsBetween(armed, woke));
            if (drift > kStepToleranceMs || drift < -kStepToleranceMs) {
                NudgePeriodicEventThreads();
            }
            if (wall < instant) {
                instant = NextTickInstant(now, interval) * 1000;
            }
        }
        const Steady::time_point tick = Steady::now();
        // The first tick comes after a part of an interval: there is no distance to expect.
        const int64_t expected = firstTick ? -1 : (WallMsOfSteadyMs(MsBetween(previousTick, tick)) + 500) / 1000;
        {
            std::lock_guard<MutexSem> hold(gClockMutex);
            RunClockTick(expected);
        }
        firstTick = false;
        previousTick = tick;
    }
}
