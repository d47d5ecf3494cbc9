// Holidays, business days and the special days of the month: whether a date is a holiday or
// a business day (BUS DAYS and the holiday list), and which of the five special days today is,
// rebuilt on every clock check into gSpecialDayMask for the task and job-queue evaluation.
// Every function that reads the holiday list expects the caller to hold the engine lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "include/datetime.h"

// The bits of gSpecialDayMask: today is ...
inline constexpr uint8_t SPECIAL_DAY_FB = 0x01;   // the first business day of the month
inline constexpr uint8_t SPECIAL_DAY_LB = 0x02;   // the last business day of the month
inline constexpr uint8_t SPECIAL_DAY_15A = 0x04;  // the first business day after the 15th (or the 15th)
inline constexpr uint8_t SPECIAL_DAY_15B = 0x08;  // the last business day before the 15th (or the 15th)
inline constexpr uint8_t SPECIAL_DAY_L = 0x10;    // the last day of the month, business day or not

// CheckBusinessDay's answer for a valid date that is no business day.
inline constexpr int32_t NOT_A_BUSINESS_DAY = 7;

// Today's special days. Written once per clock check, as a whole, by ComputeSpecialDays; read
// without a lock by the job-queue evaluation, which then sees the mask of a completed tick.
extern std::atomic<uint8_t> gSpecialDayMask;

// 1 when the reading's date is a holiday of gHolidayList (its ten date characters, or its
// month and day for a holiday of year 0000), else 0.
int32_t IsHoliday(const DATETIME& reading);

// 1 when the weekday (0 Sunday to 6 Saturday) is set in BUS DAYS (gBusDays), else 0; any value
// outside 0-6 gives 0.
int32_t IsBusinessWeekday(int16_t weekday);

// Fills a reading from an MM/DD/YYYY text: month from characters 0-1, day from 3-4, the year
// from the two (yearDigits 2) or four (any other value) digits after the second '/'; time
// 00:00:00.00, time zone -1, weekday 0. The text is read within its field; 0, or
// DATE_BAD_LAYOUT (the reading is left as it is) when a separator or digit is missing.
[[nodiscard]] int32_t ParseDateToDateTime(const char* text, size_t fieldSize, DATETIME* reading, int32_t yearDigits);

// For an MM/DD/YYYY text (read within its field): the weekday 0-6 when the date is a business
// day, NOT_A_BUSINESS_DAY when its weekday is not in BUS DAYS or it is a holiday, RC_INVALID_DATE
// (-76) when it is not exactly 10 characters, is no date, or lies outside the years 1970-2037,
// whose weekdays the calendar arithmetic cannot tell.
[[nodiscard]] int32_t CheckBusinessDay(const char* text, size_t fieldSize);

// The special days of a date (SPECIAL_DAY_* bits), by its day, month and year.
uint8_t SpecialDaysOf(const DATETIME& today);

// Rebuilds gSpecialDayMask from gCurrentClockReading; the clock check calls it on every tick
// before it evaluates the tasks.
void ComputeSpecialDays();

template <size_t N>
[[nodiscard]] int32_t ParseDateToDateTime(const char (&text)[N], DATETIME* reading, int32_t yearDigits) {
    return ParseDateToDateTime(text, N, reading, yearDigits);
}
template <size_t N>
[[nodiscard]] int32_t CheckBusinessDay(const char (&text)[N]) {
    return CheckBusinessDay(text, N);
}
