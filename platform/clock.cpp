// Wall-clock readings through one function, replaceable in tests.
#include "platform/clock.h"

#include <ctime>
#include <mutex>

namespace {
// Guards gTestClock and stays held while the test clock runs, so a test clock must not itself call
// QueryDateTime() or SetClockForTesting(): the mutex is not recursive.
std::mutex gClockLock;
std::function<DATETIME()> gTestClock;
}  // namespace

DATETIME DateTimeFromEpoch(long long seconds, int hundredths) {
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    DATETIME dt{};
    dt.hours = static_cast<uint8_t>(local.tm_hour);
    dt.minutes = static_cast<uint8_t>(local.tm_min);
    // A leap second can give tm_sec 60; it is held at 59.
    dt.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    dt.hundredths = static_cast<uint8_t>(hundredths);
    dt.day = static_cast<uint8_t>(local.tm_mday);
    dt.month = static_cast<uint8_t>(local.tm_mon + 1);
    dt.year = static_cast<uint16_t>(local.tm_year + 1900);
    // tm_gmtoff counts seconds east of UTC, timezone minutes west: one hour east, 3600, becomes
    // -60.
    dt.timezone = static_cast<int16_t>(-local.tm_gmtoff / 60);
    dt.weekday = static_cast<uint8_t>(local.tm_wday);
    return dt;
}

long long EpochOfDateTime(const DATETIME& reading) {
    struct tm local {};
    local.tm_year = reading.year - 1900;
    local.tm_mon = reading.month - 1;
    local.tm_mday = reading.day;
    local.tm_hour = reading.hours;
    local.tm_min = reading.minutes;
    local.tm_sec = reading.seconds;
    // -1: "not known", as the hand-made readings of tests leave it.
    if (reading.timezone != -1) {
        // timegm takes the fields as UTC, so the offset is added back: 12:00 with timezone -60
        // gives 11:00 UTC.
        return static_cast<long long>(timegm(&local)) + reading.timezone * 60LL;
    }
    // Negative lets mktime decide whether summer time applies; the zero from initialisation would
    // assert standard time.
    local.tm_isdst = -1;
    return static_cast<long long>(mktime(&local));
}

DATETIME QueryDateTime() {
    int32_t milliseconds = 0;
    return QueryDateTimeMs(&milliseconds);
}

DATETIME QueryDateTimeMs(int32_t* milliseconds) {
    {
        std::lock_guard<std::mutex> hold(gClockLock);
        if (gTestClock) {
            const DATETIME reading = gTestClock();
            *milliseconds = reading.hundredths * 10;
            return reading;
        }
    }
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    *milliseconds = static_cast<int32_t>(now.tv_nsec / 1000000);
    // Both fractions come from one reading, so they agree: 987654321 ns gives 987 milliseconds and
    // 98 hundredths.
    return DateTimeFromEpoch(now.tv_sec, static_cast<int>(now.tv_nsec / 10000000));
}

void SetClockForTesting(std::function<DATETIME()> clock) {
    std::lock_guard<std::mutex> hold(gClockLock);
    gTestClock = std::move(clock);
}
