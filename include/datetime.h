// DATETIME: the operating system's reading of the clock, as stored in records and passed to
// the calendar functions (its 12-byte layout is part of the data file: waiting tasks), and the
// numeric date and time of day kept inside run rules.
#pragma once
#include <cstddef>
#include <cstdint>

struct DATETIME {
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint8_t hundredths;
    uint8_t day;
    uint8_t month;
    uint16_t year;
    int16_t timezone;   // minutes from UTC, -1 when unknown
    uint8_t weekday;    // 0 Sunday .. 6 Saturday
    uint8_t reserved;   // padding, written as zero
};
static_assert(sizeof(DATETIME) == 12);
static_assert(offsetof(DATETIME, hours) == 0);
static_assert(offsetof(DATETIME, minutes) == 1);
static_assert(offsetof(DATETIME, seconds) == 2);
static_assert(offsetof(DATETIME, hundredths) == 3);
static_assert(offsetof(DATETIME, day) == 4);
static_assert(offsetof(DATETIME, month) == 5);
static_assert(offsetof(DATETIME, year) == 6);
static_assert(offsetof(DATETIME, timezone) == 8);
static_assert(offsetof(DATETIME, weekday) == 10);

// A calendar date inside run rules: month 1-12, day 1-31, four-digit year.
struct CalendarDate {
    int32_t month;
    int32_t day;
    int32_t year;
};
static_assert(sizeof(CalendarDate) == 12);
static_assert(offsetof(CalendarDate, month) == 0);
static_assert(offsetof(CalendarDate, day) == 4);
static_assert(offsetof(CalendarDate, year) == 8);

// A time of day inside run rules: hours 0-23, minutes 0-59, seconds 0-59.
struct TimeOfDay {
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
};
static_assert(sizeof(TimeOfDay) == 12);
static_assert(offsetof(TimeOfDay, hours) == 0);
static_assert(offsetof(TimeOfDay, minutes) == 4);
static_assert(offsetof(TimeOfDay, seconds) == 8);
