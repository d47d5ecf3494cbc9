// The clock check thread and its tick.
#include "engine/checks/clock_check.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/calendar/business_days.h"
#include "engine/calendar/date_text.h"
#include "engine/checks/check_timer.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/schedule/evaluation.h"
#include "engine/start/termination.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "platform/clock.h"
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

}  // namespace

int32_t ClockMovedBack() {
    return ReadingIsBefore(gCurrentClockReading, gPreviousClockReading);
}

void RunClockTick() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    gPreviousClockReading = gCurrentClockReading;
    // Reading the clock has no failure, so there is nothing to check.
    gCurrentClockReading = QueryDateTime();
    const DATETIME& previous = gPreviousClockReading;
    const DATETIME& current = gCurrentClockReading;
    const int64_t previousSeconds = SecondsOfDay(previous);
    const int64_t currentSeconds = SecondsOfDay(current);
    const int64_t expected = (static_cast<int64_t>(gClockCheck) + 1) * 30;

    if (ClockMovedBack() == 1) {
        LogTimeCheckDifference(SecondsBetween(current, previous), expected);
        WriteLogLine(QelString(kMsgClockReset).c_str());
        LogReadingLine(kMsgPreviousReading, previous);
        LogReadingLine(kMsgCurrentReading, current);
        // This tick checks the time windows against the current reading alone (TimeWindowAdmits
        // sees the readings in reverse); a midnight flag left from an earlier tick must not
        // carry over to it.
        gCheckWindowSpansMidnight = false;
    } else {
        // The check window keeps the times of day, so a jump forward still catches up every
        // window it passed today; the warning gives the jump's real length.
        gCheckWindowSpansMidnight = currentSeconds < previousSeconds;
        const int64_t elapsed = SecondsBetween(previous, current);
        if (elapsed < expected - kEarlyTolerance || elapsed > expected + kLateTolerance) {
            LogTimeCheckDifference(elapsed, expected);
        }
    }

    std::snprintf(gStatusLines[kClockStatusLine] + kClockStatusColumn, kStatusLineSize - kClockStatusColumn, "%s",
                  Stamp(current).c_str());
    RepaintStatusConsole();

    ComputeSpecialDays();
    EvaluateTasks();
    ExpireIndependentSessions();
}

void ClockCheckThread(StopSignal& /*stop*/) {
    CheckCycle cycle;
    cycle.own = gClockSem;
    cycle.delay = gClockDelaySem;
    cycle.intervalIndex = &gClockCheck;
    cycle.mutex = &gClockMutex;
    cycle.resetDelayBeforeStart = true;
    cycle.startLine = 134;
    cycle.waitLine = 141;
    cycle.work = RunClockTick;
    RunCheckCycle(cycle);
}
