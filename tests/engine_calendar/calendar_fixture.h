// Run calendar texts built from their four parts, and the 13 calendar bytes shown as hex, so
// that a failing case names the bytes it got.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "include/run_calendar.h"

inline const std::string kAllRun31(31, 'R');

// A text from its parts; a part longer than its field fills the field without a terminator.
inline RunCalendarText CalendarText(const std::string& months, const std::string& weekdays,
                                    const std::string& monthDays, const std::string& specialDays) {
    RunCalendarText t;
    memset(&t, 0, sizeof t);
    memcpy(t.months, months.data(), std::min(months.size(), sizeof t.months));
    memcpy(t.weekdayCodes, weekdays.data(), std::min(weekdays.size(), sizeof t.weekdayCodes));
    memcpy(t.monthDayCodes, monthDays.data(), std::min(monthDays.size(), sizeof t.monthDayCodes));
    memcpy(t.specialDayCodes, specialDays.data(), std::min(specialDays.size(), sizeof t.specialDayCodes));
    return t;
}

// The library's defaults: "ALL", "RRRRRRR", 31 times "R", "DDDDD".
inline RunCalendarText DefaultCalendarText() { return CalendarText("ALL", "RRRRRRR", kAllRun31, "DDDDD"); }

inline std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes[i]);
        out += b;
    }
    return out;
}

inline std::string CalendarHex(const EligibilityBlock& block) { return Hex(block.calendar.bytes, RunCalendar::kSize); }
