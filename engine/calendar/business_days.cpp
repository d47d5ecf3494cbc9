// Holidays, business days and today's special days.
#include "engine/calendar/business_days.h"

#include <cstdio>
#include <cstring>

#include "engine/calendar/date_chars.h"
#include "engine/calendar/date_text.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/result_codes.h"

using date_chars::BoundedLength;
using date_chars::FourDigits;
using date_chars::IsDigit;
using date_chars::TwoDigits;

std::atomic<uint8_t> gSpecialDayMask{0};

namespace {

constexpr size_t kUsaDateLength = 10;   // MM/DD/YYYY
constexpr size_t kMonthDayLength = 5;   // MM/DD
constexpr char kEveryYear[] = "0000";

// The MM/DD/YYYY text of a day of the month; false when the year has no four-digit form or
// the month or day no two-digit one.
bool DateText(int32_t month, int32_t day, int32_t year, char (&text)[kDateTextSize]) {
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return true;
}

bool IsBusinessDayOfMonth(int32_t month, int32_t day, int32_t year) {
    char text[kDateTextSize];
    if (!DateText(month, day, year, text)) return false;
    const int32_t rc = CheckBusinessDay(text);
    return rc >= 0 && rc != NOT_A_BUSINESS_DAY;
}

// True when none of the days from `from` to `to` (in either direction, both included) is a
// business day; an empty range (from past to in the direction of the walk) has none.
bool NoBusinessDayBetween(int32_t month, int32_t year, int32_t from, int32_t to, int32_t step) {
    for (int32_t day = from; step > 0 ? day <= to : day >= to; day += step) {
        if (IsBusinessDayOfMonth(month, day, year)) return false;
    }
    return true;
}

}  // namespace

int32_t IsHoliday(const DATETIME& reading) {
    char stamp[kStampBufferSize];
    if (FormatDateTime(reading, stamp, DATE_MODE_LONG_YEAR, false) != 0) return 0;
    // A year of more than four digits has no MM/DD/YYYY form and can match no holiday.
    if (stamp[kUsaDateLength] != ' ') return 0;

    for (const HolidayNode* h = gHolidayList; h != nullptr; h = h->next) {
        const char* date = h->rec.date;
        static_assert(sizeof h->rec.date == kUsaDateLength);
        if (memcmp(date, stamp, kUsaDateLength) == 0) return 1;
        if (memcmp(date + 6, kEveryYear, 4) == 0 && memcmp(date, stamp, kMonthDayLength) == 0) return 1;
    }
    return 0;
}

int32_t IsBusinessWeekday(int16_t weekday) {
    if (weekday < 0 || weekday > 6) return 0;
    return (gBusDays >> weekday) & 1;
}

int32_t ParseDateToDateTime(const char* text, size_t fieldSize, DATETIME* reading, int32_t yearDigits) {
    if (reading == nullptr) return DATE_BAD_ARGUMENT;
    const size_t digits = yearDigits == 2 ? 2 : 4;
    const size_t length = 6 + digits;
    if (BoundedLength(text, fieldSize, length) < length) return DATE_BAD_LAYOUT;
    for (size_t i = 0; i < length; ++i) {
        const bool separator = i == 2 || i == 5;
        if (separator ? text[i] != '/' : !IsDigit(text[i])) return DATE_BAD_LAYOUT;
    }
    DATETIME parsed{};
    parsed.month = static_cast<uint8_t>(TwoDigits(text));
    parsed.day = static_cast<uint8_t>(TwoDigits(text + 3));
    parsed.year = static_cast<uint16_t>(digits == 2 ? TwoDigits(text + 6) : FourDigits(text + 6));
    parsed.timezone = -1;
    *reading = parsed;
    return 0;
}

int32_t CheckBusinessDay(const char* text, size_t fieldSize) {
    if (BoundedLength(text, fieldSize, kUsaDateLength + 1) != kUsaDateLength) return RC_INVALID_DATE;
    const int32_t weekday = DayOfWeekOfDate(text, fieldSize);
    if (weekday < 0) return RC_INVALID_DATE;
    // Outside the calendar's years the weekday is not known (it reads as 0).
    const int32_t year = FourDigits(text + 6);
    if (year < kFirstCalendarYear || year > kLastCalendarYear) return RC_INVALID_DATE;
    if (IsBusinessWeekday(static_cast<int16_t>(weekday)) == 0) return NOT_A_BUSINESS_DAY;

    DATETIME reading{};
    if (ParseDateToDateTime(text, fieldSize, &reading, 4) != 0) return RC_INVALID_DATE;
    if (IsHoliday(reading) == 1) return NOT_A_BUSINESS_DAY;
    return weekday;
}

uint8_t SpecialDaysOf(const DATETIME& today) {
    const int32_t month = today.month;
    const int32_t day = today.day;
    const int32_t year = today.year;
    if (month < 1 || month > 12) return 0;
    const int32_t lastDay = DaysInMonth(year, month);
    if (day < 1 || day > lastDay) return 0;

    uint8_t mask = 0;
    if (day == lastDay) mask |= SPECIAL_DAY_L;
    // On a day that is no business day only L can be set.
    if (!IsBusinessDayOfMonth(month, day, year)) return mask;

    if (NoBusinessDayBetween(month, year, 1, day - 1, +1)) mask |= SPECIAL_DAY_FB;
    if (NoBusinessDayBetween(month, year, lastDay, day + 1, -1)) mask |= SPECIAL_DAY_LB;
    // The 15th counts for both; the search before it stops at the 14th, the one after it
    // begins at the 16th.
    if (day == 15) return mask | SPECIAL_DAY_15B | SPECIAL_DAY_15A;
    if (day < 15 && NoBusinessDayBetween(month, year, 14, day + 1, -1)) mask |= SPECIAL_DAY_15B;
    if (day > 15 && NoBusinessDayBetween(month, year, 16, day - 1, +1)) mask |= SPECIAL_DAY_15A;
    return mask;
}

void ComputeSpecialDays() { gSpecialDayMask.store(SpecialDaysOf(gCurrentClockReading)); }
