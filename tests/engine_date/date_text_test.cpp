// Calendar arithmetic, stamps, USA dates and times: the system's own examples as tables, each
// run under UTC and under a zone with daylight saving.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "engine/calendar/date_text.h"
#include "platform/clock.h"
#include "tests/engine_date/zone_fixture.h"

namespace {

// Builds a clock reading from plain numbers without checking them. Fields not given, the weekday
// among them, stay zero, so a weekday found later must have been computed by the code under test.
DATETIME Reading(int year, int month, int day, int hours, int minutes, int seconds) {
    DATETIME dt{};
    dt.year = static_cast<uint16_t>(year);
    dt.month = static_cast<uint8_t>(month);
    dt.day = static_cast<uint8_t>(day);
    dt.hours = static_cast<uint8_t>(hours);
    dt.minutes = static_cast<uint8_t>(minutes);
    dt.seconds = static_cast<uint8_t>(seconds);
    return dt;
}

}  // namespace

using CalendarArithmetic = InEachZone;
using Stamps = InEachZone;
using UsaDates = InEachZone;
using Times = InEachZone;
QEL_IN_EACH_ZONE(CalendarArithmetic);
QEL_IN_EACH_ZONE(Stamps);
QEL_IN_EACH_ZONE(UsaDates);
QEL_IN_EACH_ZONE(Times);

// Every day of 1970-2037 gets the weekday and day of year of the proleptic calendar, and its
// point in time has no daylight-saving jumps.
TEST_P(CalendarArithmetic, EveryDayOfTheRangeMatchesTheCalendar) {
    // The loop has no end condition of its own; it stops once the reference calendar passes 2037,
    // after 24837 days.
    for (int64_t day = 0;; ++day) {
        // Noon of the day in UTC, far from midnight, so that a shift by a zone's offset of a few
        // hours would show in the seconds and not be hidden by a date boundary.
        const time_t t = static_cast<time_t>(day * 86400 + 43200);
        std::tm expected{};
        gmtime_r(&t, &expected);
        if (expected.tm_year > 137) break;
        std::tm record{};
        record.tm_year = 70;
        // The whole day count goes into the day of January 1970 and the function has to carry it.
        // For day 31 this is January 32, which must come out as February 1.
        record.tm_mday = static_cast<int>(day) + 1;
        record.tm_hour = 12;
        int64_t seconds = -1;
        // Stops at the first wrong day, since one error would otherwise be reported for thousands
        // of days.
        ASSERT_EQ(MakeCalendarTime(&record, &seconds), 0) << day;
        // The result must equal the UTC seconds in both zones, so the local zone has no part in
        // the calculation.
        ASSERT_EQ(seconds, static_cast<int64_t>(t)) << day;
        ASSERT_EQ(record.tm_year, expected.tm_year) << day;
        ASSERT_EQ(record.tm_mon, expected.tm_mon) << day;
        ASSERT_EQ(record.tm_mday, expected.tm_mday) << day;
        ASSERT_EQ(record.tm_wday, expected.tm_wday) << day;
        ASSERT_EQ(record.tm_yday, expected.tm_yday) << day;
    }
}

TEST_P(CalendarArithmetic, NormalisesInsideAndOnlyCarriesMonthsOutside) {
    // Inputs may lie outside their usual limits; the wanted values are the record after
    // normalisation.
    struct Case {
        int year, month, mday, hour, min, sec;  // as given (years since 1900, month 0-11)
        int32_t rc;
        int wantYear, wantMonth, wantMday, wantHour, wantWday, wantYday;
    };
    // Months are carried into the year before the range is checked, so month 12 of year 69 becomes
    // January 1970 and is accepted. Days and seconds are carried after the check, so the last
    // minute of 2037 with 60 seconds may run into 2038. Outside the range only the month moves:
    // year 60 with month 14 becomes year 61 with month 2, while day 31 stays as given.
    const Case cases[] = {
        {124, 13, 1, 0, 0, 0, 0, 125, 1, 1, 0, 6, 31},        // month 13 of 2024: February 2025
        {125, 0, 0, 0, 0, 0, 0, 124, 11, 31, 0, 2, 365},      // day 0: the last day of 2024
        {125, 2, 9, 2, 30, 0, 0, 125, 2, 9, 2, 0, 67},        // 02:30 of a spring-forward day exists
        {125, 0, 1, 0, 0, 86400, 0, 125, 0, 2, 0, 4, 1},      // a day of seconds
        {137, 11, 31, 23, 59, 60, 0, 138, 0, 1, 0, 5, 0},     // past the range's end, normalised
        {60, 14, 31, 5, 0, 0, DATE_OUT_OF_RANGE, 61, 2, 31, 5, 0, 0},  // 1960: month carried only
        {-1900, 11, 25, 0, 0, 0, DATE_OUT_OF_RANGE, -1900, 11, 25, 0, 0, 0},
        {69, 12, 1, 0, 0, 0, 0, 70, 0, 1, 0, 4, 0},           // 13th month of 1969 is in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month << "/" << c.mday);
        // Weekday and day of year start at zero, so the zeros wanted for refused dates show that
        // these fields were not computed.
        std::tm record{};
        record.tm_year = c.year;
        record.tm_mon = c.month;
        record.tm_mday = c.mday;
        record.tm_hour = c.hour;
        record.tm_min = c.min;
        record.tm_sec = c.sec;
        // The caller may pass no place for the seconds when only the normalised record is wanted.
        EXPECT_EQ(MakeCalendarTime(&record, nullptr), c.rc);
        EXPECT_EQ(record.tm_year, c.wantYear);
        EXPECT_EQ(record.tm_mon, c.wantMonth);
        EXPECT_EQ(record.tm_mday, c.wantMday);
        EXPECT_EQ(record.tm_hour, c.wantHour);
        EXPECT_EQ(record.tm_wday, c.wantWday);
        EXPECT_EQ(record.tm_yday, c.wantYday);
        EXPECT_EQ(record.tm_isdst, 0);
    }
}

// Differences of points in time ignore daylight saving: the spring-forward night has its two
// hours from 01:00 to 03:00 in every zone.
TEST_P(CalendarArithmetic, SecondsOfReadingsAndRunRules) {
    int64_t before = 0;
    int64_t after = 0;
    ASSERT_EQ(CalendarSecondsOfReading(Reading(2025, 3, 9, 1, 0, 0), &before), 0);
    // The date and time pair must give the same scale as the clock reading above, so that results
    // of the two functions can be subtracted. The date is written month, day, year.
    ASSERT_EQ(CalendarSecondsOf(CalendarDate{3, 9, 2025}, TimeOfDay{3, 0, 0}, &after), 0);
    // Three o'clock minus one o'clock is two hours, or 7200 seconds, although a local clock skips
    // one of them that night.
    EXPECT_EQ(after - before, 7200);
    ASSERT_EQ(CalendarSecondsOf(CalendarDate{1, 1, 1970}, TimeOfDay{0, 0, 1}, &before), 0);
    // The count starts at zero on January 1, 1970 at midnight.
    EXPECT_EQ(before, 1);
    ASSERT_EQ(CalendarSecondsOf(kDefaultLatestCalendarDate, TimeOfDay{23, 59, 59}, &after), 0);
    // The last second of the range: 24837 days of 86400 seconds, less one.
    EXPECT_EQ(after, 2145916799);
    // One second later the range is left, so the upper limit is exact.
    EXPECT_EQ(CalendarSecondsOf(CalendarDate{1, 1, 2038}, TimeOfDay{0, 0, 0}, &after), DATE_OUT_OF_RANGE);
    EXPECT_EQ(CalendarSecondsOfReading(Reading(1969, 12, 31, 0, 0, 0), &after), DATE_OUT_OF_RANGE);
}

// Each stamp is formatted and then parsed back with the same mode and form, so the two functions
// are held to the same layouts.
TEST_P(Stamps, FormatDateTimeByModeAndForm) {
    struct Case {
        int32_t mode;
        bool international;
        const char* expected;
    };
    const Case cases[] = {
        {DATE_MODE_NO_YEAR, false, "03/07 09:05:03"},
        {DATE_MODE_SHORT_YEAR, false, "03/07/97 09:05:03"},
        {DATE_MODE_LONG_YEAR, false, "03/07/1997 09:05:03"},
        {3, false, "03/07 09:05:03"},  // an unknown mode formats like no year
        {DATE_MODE_NO_YEAR, true, "07.03 09.05.03"},
        {DATE_MODE_SHORT_YEAR, true, "07.03.97 09.05.03"},
        {DATE_MODE_LONG_YEAR, true, "07.03.1997 09.05.03"},
    };
    const DATETIME reading = Reading(1997, 3, 7, 9, 5, 3);
    for (const Case& c : cases) {
        char stamp[kStampBufferSize];
        EXPECT_EQ(FormatDateTime(reading, stamp, c.mode, c.international), 0);
        EXPECT_STREQ(stamp, c.expected);

        DATETIME back{};
        // The year passed in completes what the stamp leaves out: the whole year without a year
        // field, the century with a two-digit one. With 1997 every mode therefore leads back to
        // the same reading.
        ASSERT_EQ(ParseDateTimeStamp(stamp, c.mode, c.international, 1997, &back), 0) << c.expected;
        EXPECT_EQ(back.year, 1997);
        EXPECT_EQ(back.month, 3);
        EXPECT_EQ(back.day, 7);
        EXPECT_EQ(back.hours, 9);
        EXPECT_EQ(back.minutes, 5);
        EXPECT_EQ(back.seconds, 3);
        // The stamp holds no weekday, so the parser has to work it out from the date; March 7,
        // 1997 was a Friday, which is 5.
        EXPECT_EQ(back.weekday, 5);
    }
    // Year 2000 keeps its two zeros in the short form.
    char stamp[kStampBufferSize];
    ASSERT_EQ(FormatDateTime(Reading(2000, 12, 31, 23, 59, 59), stamp, DATE_MODE_SHORT_YEAR, false), 0);
    EXPECT_STREQ(stamp, "12/31/00 23:59:59");
}

// A buffer must hold the text and its terminator; a text that does not fit is refused as a whole
// and not cut, since a shortened date could still look like a valid one.
TEST_P(Stamps, TooSmallABufferGetsAnEmptyTextAndAnError) {
    char small[19];  // one short of the long-year stamp and its terminator
    // Filled with a letter so that the empty text below can only come from the function under
    // test.
    memset(small, 'x', sizeof small);
    EXPECT_EQ(FormatDateTime(Reading(1997, 3, 7, 9, 5, 3), small, DATE_MODE_LONG_YEAR, false), DATE_BUFFER_TOO_SMALL);
    EXPECT_STREQ(small, "");
    // The ten characters of the date would fit, but not the terminator.
    char date[10];
    EXPECT_EQ(FormatUsaDate(CalendarDate{12, 31, 2037}, date, DATE_MODE_LONG_YEAR), DATE_BUFFER_TOO_SMALL);
    char time[8];
    EXPECT_EQ(FormatTimeOfDay(TimeOfDay{23, 59, 59}, time), DATE_BUFFER_TOO_SMALL);
}

TEST_P(Stamps, RecordFormats) {
    char text[kStampBufferSize];
    EXPECT_EQ(FormatUsaDate(CalendarDate{3, 5, 1996}, text, DATE_MODE_LONG_YEAR), 0);
    EXPECT_STREQ(text, "03/05/1996");
    EXPECT_EQ(FormatUsaDate(CalendarDate{3, 5, 1996}, text, DATE_MODE_SHORT_YEAR), 0);
    EXPECT_STREQ(text, "03/05/96");
    EXPECT_EQ(FormatUsaDate(CalendarDate{3, 5, 1996}, text, DATE_MODE_NO_YEAR), 0);
    EXPECT_STREQ(text, "03/05");
    // The latest date exists both as a record and as a text constant, and this keeps the two in
    // step.
    EXPECT_EQ(FormatUsaDate(kDefaultLatestCalendarDate, text, DATE_MODE_LONG_YEAR), 0);
    EXPECT_STREQ(text, kDefaultLatestDate);
    EXPECT_EQ(FormatTimeOfDay(TimeOfDay{6, 5, 0}, text), 0);
    EXPECT_STREQ(text, "06:05:00");

    std::tm record{};
    // The C library record counts years from 1900 and months from 0, so 97 and 2 must be written
    // as 1997 and 03.
    record.tm_year = 97;
    record.tm_mon = 2;
    record.tm_mday = 7;
    record.tm_hour = 9;
    record.tm_min = 5;
    record.tm_sec = 3;
    EXPECT_EQ(FormatTmDateTime(record, text), 0);
    EXPECT_STREQ(text, "03/07/1997 09:05:03");
}

// Covers stamps whose date or time part is refused, with the code of the check that refused it.
TEST_P(Stamps, StampsReadBackAndRefuseWhatTheyDoNotHold) {
    struct Case {
        const char* text;
        int32_t mode;
        bool international;
        int32_t rc;
        int year, month, day, hours;
    };
    // A two-digit year takes its century from the year passed in, so with 2026 the text 96 means
    // 2096. This differs from the plain USA dates tested below, where two digits count from 1900.
    const Case cases[] = {
        {"25.12.96 10.00.00", DATE_MODE_SHORT_YEAR, true, 0, 2096, 12, 25, 10},  // the current century
        {"12/25/96 10:00:00", DATE_MODE_SHORT_YEAR, false, 0, 2096, 12, 25, 10},
        {"02/29 00:00:00", DATE_MODE_NO_YEAR, false, DATE_NO_SUCH_DATE, 0, 0, 0, 0},  // 2026 has none
        {"12/25/96 10.00.00", DATE_MODE_SHORT_YEAR, false, DATE_BAD_LAYOUT, 0, 0, 0, 0},
        {"12/25/1996 10:00:00", DATE_MODE_SHORT_YEAR, false, DATE_BAD_LENGTH, 0, 0, 0, 0},
        {"02/30/26 10:00:00", DATE_MODE_SHORT_YEAR, false, DATE_NO_SUCH_DATE, 0, 0, 0, 0},
        {"12/25/26 24:00:00", DATE_MODE_SHORT_YEAR, false, TIME_OUT_OF_RANGE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DATETIME reading{};
        EXPECT_EQ(ParseDateTimeStamp(c.text, strlen(c.text) + 1, c.mode, c.international, 2026, &reading), c.rc);
        // After a refusal the reading is not compared, so the zeros in those rows only fill the
        // table.
        if (c.rc != 0) continue;
        EXPECT_EQ(reading.year, c.year);
        EXPECT_EQ(reading.month, c.month);
        EXPECT_EQ(reading.day, c.day);
        EXPECT_EQ(reading.hours, c.hours);
    }
}

// A valid date inside 1970-2037 returns its weekday, with 0 for Sunday. A date outside that range
// also returns 0, so 0 alone does not tell a Sunday from a date without a known weekday.
TEST_P(UsaDates, ParseResultsAndWeekdays) {
    struct Case {
        const char* text;
        int32_t rc;
        int32_t length;
    };
    // Whether the day exists in its month is checked only inside the range: 02/30/2025 is refused,
    // but 02/30/1960 passes. Lengths are checked first, so 2/29/2024 with its nine characters
    // fails before its layout is looked at.
    const Case cases[] = {
        {"02/29/2023", DATE_NO_SUCH_DATE, 10},
        {"02/29/2024", 4, 10},  // Thursday
        {"2/29/2024", DATE_BAD_LENGTH, 9},
        {"02-29-2024", DATE_BAD_LAYOUT, 10},
        {"12/25/0000", 0, 10},  // a holiday of every year: the layout alone is checked
        {"00/00/0000", DATE_NO_SUCH_DATE, 10},
        {"13/01/1997", DATE_NO_SUCH_DATE, 10},
        {"02/30/1960", 0, 10},
        {"02/30/2025", DATE_NO_SUCH_DATE, 10},
        {"01/01/1970", 4, 10},
        {"12/31/2037", 4, 10},
        {"03/09/2025", 0, 10},  // a spring-forward Sunday
        {"11/02/2025", 0, 10},  // a fall-back Sunday
        {"12/31/2025", 3, 10},
        {"01/01/98", 4, 8},  // two digits are years since 1900
        {"02/29/24", 0, 8},  // 1924: outside the range
        {"02/29/20245", DATE_BAD_LENGTH, 11},
        {"", DATE_BAD_LENGTH, 0},
        {"1a/01/1997", DATE_BAD_LAYOUT, 10},
        {"01/01/199 ", DATE_BAD_LAYOUT, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::tm record{};
        // Starts at a value no text can have, because the length must be stored for refused texts
        // too.
        int32_t length = -1;
        EXPECT_EQ(ParseUsaDate(c.text, strlen(c.text) + 1, &record, &length), c.rc);
        EXPECT_EQ(length, c.length);
        // The weekday function must agree with the parser on every text, error codes included.
        EXPECT_EQ(DayOfWeekOfDate(c.text, strlen(c.text) + 1), c.rc);
    }

    std::tm record{};
    int32_t length = 0;
    ASSERT_EQ(ParseUsaDate("02/29/2024", &record, &length), 4);
    EXPECT_EQ(record.tm_mon, 1);
    EXPECT_EQ(record.tm_mday, 29);
    // The year is kept as years since 1900, so 2024 is 124.
    EXPECT_EQ(record.tm_year, 124);
    // Day of year counts from 0: 31 days of January and 28 of February come before February 29.
    EXPECT_EQ(record.tm_yday, 59);
    EXPECT_EQ(record.tm_hour, 0);
    EXPECT_EQ(record.tm_isdst, 0);
}

// A holiday record holds its date in ten characters without a terminator; the text is read
// within those ten, whatever follows.
TEST_P(UsaDates, FieldWithoutTerminatorIsReadWithinItsSize) {
    // The name directly follows the date, so reading on past the date would find more digits and
    // give a text of the wrong length.
    struct Holiday {
        char date[10];
        char name[8];
    } holiday;
    memcpy(holiday.date, "02/29/2024", 10);
    memcpy(holiday.name, "12345678", 8);
    EXPECT_EQ(DayOfWeekOfDate(holiday.date), 4);
    EXPECT_EQ(CompareDates(holiday.date, "02/28/2024"), COMPARE_LATER);

    // The shift returns the weekday of the new date, here Friday, March 1.
    EXPECT_EQ(ShiftDate(holiday.date, 1), 5);
    EXPECT_EQ(std::string(holiday.date, 10), "03/01/2024");
    // The shifted date fills its ten characters again, and a terminator behind it would have
    // erased the first character of the name.
    EXPECT_EQ(std::string(holiday.name, 8), "12345678");

    // A field that is too short for a date cannot become one by reading past it.
    struct {
        char date[8];
        char next[2];
    } shortField;
    // Together the two fields would spell 02/29/2024, a valid Thursday, so a read across the
    // border would return 4 instead of 0.
    memcpy(shortField.date, "02/29/20", 8);
    memcpy(shortField.next, "24", 2);
    EXPECT_EQ(DayOfWeekOfDate(shortField.date), 0);  // 02/29/20 is 1920, not 02/29/2024
}

// The result is the weekday of the shifted date and the text is rewritten in place with its own
// year width, so 01/01/98 less one day is 12/31/97 with result 3. Outside the range the text still
// moves but the weekday is 0. A refused shift leaves the text as it was.
TEST_P(UsaDates, ShiftAcrossYearEndsAndLeapDays) {
    struct Case {
        const char* text;
        int16_t days;
        int32_t rc;
        const char* expected;
    };
    const Case cases[] = {
        {"01/01/98", -1, 3, "12/31/97"},
        {"12/31/2025", 1, 4, "01/01/2026"},
        {"03/01/2024", -1, 4, "02/29/2024"},
        {"02/28/2024", 1, 4, "02/29/2024"},
        {"02/28/2023", 1, 3, "03/01/2023"},
        {"03/09/2025", 1, 1, "03/10/2025"},  // across the spring-forward night
        {"11/02/2025", -1, 6, "11/01/2025"},
        {"12/31/2037", 1, 0, "01/01/2038"},  // past the range: no weekday
        {"01/01/1970", 365, 5, "01/01/1971"},
        {"12/25/0000", 7, 0, "01/01/0001"},
        {"02/29/2023", 1, DATE_NO_SUCH_DATE, "02/29/2023"},
        {"2/29/2024", 1, DATE_BAD_LENGTH, "2/29/2024"},
        {"02-29-2024", 1, DATE_BAD_LAYOUT, "02-29-2024"},
        {"01/01/0000", -1, DATE_NO_SUCH_DATE, "01/01/0000"},  // no year before 0000 to write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[kDateTextSize] = {};
        strcpy(text, c.text);
        EXPECT_EQ(ShiftDate(text, c.days), c.rc);
        EXPECT_STREQ(text, c.expected);
    }
}

// The result describes the first date relative to the second. Year, month and day decide in that
// order, so 02/99/1960 is earlier than 03/01/1960 whatever its day. Two-digit years count from
// 1900, which makes 01/01/98 equal to 01/01/1998.
TEST_P(UsaDates, Compare) {
    struct Case {
        const char* first;
        const char* second;
        int32_t rc;
    };
    const Case cases[] = {
        {"01/01/2025", "12/31/2024", COMPARE_LATER},
        {"12/31/2024", "01/01/2025", COMPARE_EARLIER},
        {"02/29/2024", "02/29/2024", COMPARE_EQUAL},
        {"01/01/98", "01/01/1998", COMPARE_EQUAL},
        {"01/01/1960", "12/31/1960", COMPARE_EARLIER},  // outside the range by month and day too
        {"12/25/0000", "01/01/1993", COMPARE_EARLIER},
        {"02/99/1960", "03/01/1960", COMPARE_EARLIER},  // checked for its layout only
        {kDefaultLatestDate, "12/31/2025", COMPARE_LATER},
        {"02/29/2023", "2/01/2024", DATE_NO_SUCH_DATE},  // the first text's code comes first
        {"02/28/2023", "2/01/2024", DATE_BAD_LENGTH},
        {"02/28/2023", "02.01.2024", DATE_BAD_LAYOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        // Each text comes with its own size, since a short and a long form may be compared with
        // each other.
        EXPECT_EQ(CompareDates(c.first, strlen(c.first) + 1, c.second, strlen(c.second) + 1), c.rc);
    }
}

// Only five or eight characters are accepted, as HH:MM or HH:MM:SS. Length comes first, then
// digits and colons, then the limits of 23, 59 and 59, so 12.00 is a layout error and 24:00 a
// range error.
TEST_P(Times, Validate) {
    struct Case {
        const char* text;
        int32_t rc;
    };
    const Case cases[] = {
        {"23:59", 0},
        {"00:00:00", 0},
        {"23:59:59", 0},
        {"24:00", TIME_OUT_OF_RANGE},
        {"12:60:00", TIME_OUT_OF_RANGE},
        {"12:00:60", TIME_OUT_OF_RANGE},
        {"12.00", TIME_BAD_LAYOUT},
        {"12:00.00", TIME_BAD_LAYOUT},
        {"1a:00", TIME_BAD_LAYOUT},
        {"12:0", DATE_BAD_LENGTH},
        {"1:00:00", DATE_BAD_LENGTH},
        {"12:00:000", DATE_BAD_LENGTH},
        {"", DATE_BAD_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValidateTime(c.text, strlen(c.text) + 1), c.rc);
    }
    // Five characters of a time field without its terminator are read as HH:MM.
    const char field[5] = {'0', '6', ':', '3', '0'};
    // The size comes from the array, so the check stops after the fifth character.
    EXPECT_EQ(ValidateTime(field), 0);
}

// The result tells where the reading lies relative to the given time.
TEST_P(Times, CompareWithAReading) {
    const DATETIME reading = Reading(2025, 3, 9, 12, 15, 30);
    EXPECT_EQ(CompareTimeOfDay(reading, TimeOfDay{12, 15, 30}), COMPARE_EQUAL);
    EXPECT_EQ(CompareTimeOfDay(reading, TimeOfDay{12, 15, 29}), COMPARE_LATER);
    // The minutes decide before the seconds: 12:15:30 is earlier than 12:16:00 although its
    // seconds are higher.
    EXPECT_EQ(CompareTimeOfDay(reading, TimeOfDay{12, 16, 0}), COMPARE_EARLIER);
    EXPECT_EQ(CompareTimeOfDay(reading, TimeOfDay{0, 0, 0}), COMPARE_LATER);
}

TEST_P(Times, CurrentTimeStringFromTheClock) {
    // The clock stands still at this reading until it is replaced again, which makes the expected
    // texts exact.
    SetClockForTesting([] { return Reading(2025, 3, 9, 18, 5, 9); });
    char text[kTimeTextSize];
    // The number asks for a text length: 5 gives hours and minutes, 8 adds the seconds, and 6 is
    // refused below.
    EXPECT_EQ(GetCurrentTimeString(text, 5), 0);
    EXPECT_STREQ(text, "18:05");
    EXPECT_EQ(GetCurrentTimeString(text, 8), 0);
    EXPECT_STREQ(text, "18:05:09");
    EXPECT_EQ(GetCurrentTimeString(text, 6), DATE_BAD_LENGTH);
    char small[8];
    // Eight characters need a ninth byte for the terminator.
    EXPECT_EQ(GetCurrentTimeString(small, 8), DATE_BUFFER_TOO_SMALL);
    // An empty function brings back the real clock; without this, later tests in the same process
    // would still see the fixed reading.
    SetClockForTesting({});

    EXPECT_EQ(GetCurrentTimeString(text, 8), 0);
    // The real time cannot be known in advance, so only its form is checked.
    EXPECT_EQ(ValidateTime(text), 0);
}

// The width is a minimum: 123 stays whole at width 2. Only the first character of the fill text is
// used, so *x pads 5 to ***5. An empty fill is refused.
TEST_P(Times, PadLeft) {
    struct Case {
        const char* text;
        size_t width;
        const char* fill;
        int32_t rc;
        const char* expected;
    };
    const Case cases[] = {
        {"7", 2, "0", 0, "07"},
        {"123", 2, "0", 0, "123"},
        {"", 2, "0", 0, "00"},
        {"5", 4, "*x", 0, "***5"},
        {"7", 2, "", DATE_BAD_ARGUMENT, "7"},
        {"7", 8, "0", DATE_BUFFER_TOO_SMALL, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // With eight bytes the widest possible text is seven characters, so asking for width 8
        // must fail and leave the text unchanged.
        char buffer[8] = {};
        strcpy(buffer, c.text);
        EXPECT_EQ(PadLeft(buffer, sizeof buffer, c.width, c.fill), c.rc);
        EXPECT_STREQ(buffer, c.expected);
    }
}
