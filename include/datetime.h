// DATETIME: the operating system's reading of the clock, as stored in records and passed to
// the calendar functions. Its 12-byte layout is part of the data file (waiting tasks).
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
