// Calendar arithmetic and the USA date, time and stamp texts: formatting, parsing, checking,
// comparing and shifting.
#include "engine/calendar/date_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/calendar/date_chars.h"
#include "platform/clock.h"

using date_chars::BoundedLength;
using date_chars::FourDigits;
using date_chars::IsDigit;
using date_chars::TwoDigits;

namespace {

// C++ division rounds toward zero; this rounds down, so that times before 1970 fall on the right
// day: second -1 belongs to day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
// For a positive divisor the result lies in 0 to b - 1, also for a negative a: FloorMod(-1, 12) is
// 11.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days from 01/01/1970 to a date of the proleptic Gregorian calendar (month 1-12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March here, which puts the leap day at the very end; January and
    // February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 03/01/0000 and 01/01/1970.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int64_t year;
    int32_t month;  // 1-12
    int32_t day;
};

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras; the two must be
// changed together.
CivilDate CivilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. Day 1460 is the leap day that ends year 3:
    // (1460 - 1) / 365 gives 3, where a plain division would give 4.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from 0 for March to 11 for February, hence the shift back to 1-12 below and the
    // extra year for January and February.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int32_t day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int32_t month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 01/01/1970 was a Thursday.
int32_t WeekdayFromDays(int64_t days) { return static_cast<int32_t>(FloorMod(days + 4, 7)); }

bool InCalendarRange(int64_t year) { return year >= kFirstCalendarYear && year <= kLastCalendarYear; }

// snprintf into a bounded buffer: 0, or DATE_BUFFER_TOO_SMALL with an empty text.
__attribute__((format(printf, 3, 4))) int32_t FormatInto(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0) return DATE_BUFFER_TOO_SMALL;
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(buffer, size, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would need, so a value of size or more means it
    // was cut. Emptying the buffer keeps a cut date from being taken for a whole one.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        buffer[0] = '\0';
        return DATE_BUFFER_TOO_SMALL;
    }
    return 0;
}

// Rounding down keeps the result in 0-99 even for a negative year.
int32_t LastTwoDigits(int64_t year) { return static_cast<int32_t>(FloorMod(year, 100)); }

// The digit and separator checks of a USA date of 8 or 10 characters.
bool HasUsaDateLayout(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const bool separator = i == 2 || i == 5;
        if (separator ? text[i] != '/' : !IsDigit(text[i])) return false;
    }
    return true;
}

}  // namespace

// Normalises the record in the manner of mktime but without any time zone or daylight saving: hour
// 25 of 01/31/2024 becomes 01:00 on 02/01/2024. When DATE_OUT_OF_RANGE is returned, only the month
// and year have been normalised and `seconds` is not written.
int32_t MakeCalendarTime(std::tm* record, int64_t* seconds) {
    if (record == nullptr) return DATE_BAD_ARGUMENT;
    // Folds surplus months into the year first: tm_mon 12 is January of the next year, -1 December
    // of the one before.
    const int64_t year = int64_t{record->tm_year} + FloorDiv(record->tm_mon, 12);
    const int32_t month = static_cast<int32_t>(FloorMod(record->tm_mon, 12));
    if (year < std::numeric_limits<int>::min() || year > std::numeric_limits<int>::max()) return DATE_BAD_ARGUMENT;
    record->tm_year = static_cast<int>(year);
    record->tm_mon = month;
    // The year is tested before days and times are carried over, so 12/32/2037 is still accepted
    // and comes back as 01/01/2038.
    if (!InCalendarRange(year + 1900)) return DATE_OUT_OF_RANGE;

    // The day is added as a plain count from the first of the month, so any tm_mday carries over
    // correctly; the 64-bit terms keep large fields from overflowing.
    const int64_t total = (DaysFromCivil(year + 1900, month + 1, 1) + record->tm_mday - 1) * 86400 +
                          int64_t{record->tm_hour} * 3600 + int64_t{record->tm_min} * 60 + record->tm_sec;
    const int64_t days = FloorDiv(total, 86400);
    const int64_t secondOfDay = FloorMod(total, 86400);
    const CivilDate date = CivilFromDays(days);
    record->tm_year = static_cast<int>(date.year - 1900);
    record->tm_mon = date.month - 1;
    record->tm_mday = date.day;
    record->tm_hour = static_cast<int>(secondOfDay / 3600);
    record->tm_min = static_cast<int>(secondOfDay / 60 % 60);
    record->tm_sec = static_cast<int>(secondOfDay % 60);
    record->tm_wday = WeekdayFromDays(days);
    record->tm_yday = static_cast<int>(days - DaysFromCivil(date.year, 1, 1));
    record->tm_isdst = 0;
    if (seconds != nullptr) *seconds = total;
    return 0;
}

// The fields are not checked but normalised by MakeCalendarTime, in a local record, so the caller
// does not see that a date such as 02/30 was moved to March.
int32_t CalendarSecondsOf(const CalendarDate& date, const TimeOfDay& time, int64_t* seconds) {
    std::tm record{};
    record.tm_year = date.year - 1900;
    record.tm_mon = date.month - 1;
    record.tm_mday = date.day;
    record.tm_hour = time.hours;
    record.tm_min = time.minutes;
    record.tm_sec = time.seconds;
    return MakeCalendarTime(&record, seconds);
}

// The reading's time zone plays no part; its fields are counted as they stand.
int32_t CalendarSecondsOfReading(const DATETIME& reading, int64_t* seconds) {
    return CalendarSecondsOf(CalendarDate{reading.month, reading.day, reading.year},
                             TimeOfDay{reading.hours, reading.minutes, reading.seconds}, seconds);
}

// The long year is printed without padding, so the date part has ten characters only for a
// four-digit year; IsHoliday tests the position of the blank for this reason. A mode other than
// the two year modes leaves the year out.
int32_t FormatDateTime(const DATETIME& reading, char* buffer, size_t size, int32_t mode, bool international) {
    const unsigned first = international ? reading.day : reading.month;
    const unsigned second = international ? reading.month : reading.day;
    const char dateSeparator = international ? '.' : '/';
    const char timeSeparator = international ? '.' : ':';
    // Holds the year together with its separator, so that leaving it empty leaves no stray
    // separator behind.
    char year[12] = "";
    if (mode == DATE_MODE_LONG_YEAR) {
        snprintf(year, sizeof year, "%c%u", dateSeparator, unsigned{reading.year});
    } else if (mode == DATE_MODE_SHORT_YEAR) {
        snprintf(year, sizeof year, "%c%02d", dateSeparator, LastTwoDigits(reading.year));
    }
    return FormatInto(buffer, size, "%02u%c%02u%s %02u%c%02u%c%02u", first, dateSeparator, second, year,
                      unsigned{reading.hours}, timeSeparator, unsigned{reading.minutes}, timeSeparator,
                      unsigned{reading.seconds});
}

// Prints the record as it is, without normalising. The fields are widened before 1 and 1900 are
// added, so extreme values cannot overflow.
int32_t FormatTmDateTime(const std::tm& record, char* buffer, size_t size) {
    return FormatInto(buffer, size, "%02lld/%02d/%lld %02d:%02d:%02d", static_cast<long long>(record.tm_mon) + 1,
                      record.tm_mday, static_cast<long long>(record.tm_year) + 1900, record.tm_hour, record.tm_min,
                      record.tm_sec);
}

// The long year is not padded to four digits, and any mode but the two year modes gives MM/DD.
int32_t FormatUsaDate(const CalendarDate& date, char* buffer, size_t size, int32_t mode) {
    if (mode == DATE_MODE_LONG_YEAR) return FormatInto(buffer, size, "%02d/%02d/%d", date.month, date.day, date.year);
    if (mode == DATE_MODE_SHORT_YEAR) {
        return FormatInto(buffer, size, "%02d/%02d/%02d", date.month, date.day, LastTwoDigits(date.year));
    }
    return FormatInto(buffer, size, "%02d/%02d", date.month, date.day);
}

int32_t FormatTimeOfDay(const TimeOfDay& time, char* buffer, size_t size) {
    return FormatInto(buffer, size, "%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
}

// Compares seconds since midnight and ignores the reading's date. Nothing is wrapped, so a time of
// 24:00:00 counts as later than 23:59:59.
int32_t CompareTimeOfDay(const DATETIME& reading, const TimeOfDay& time) {
    const int64_t left = int64_t{reading.hours} * 3600 + int64_t{reading.minutes} * 60 + reading.seconds;
    const int64_t right = int64_t{time.hours} * 3600 + int64_t{time.minutes} * 60 + time.seconds;
    if (left == right) return COMPARE_EQUAL;
    return left > right ? COMPARE_LATER : COMPARE_EARLIER;
}

// The first differing field, from the year down to the seconds, decides. Readings equal to the
// second give 0 in both directions.
int32_t ReadingIsBefore(const DATETIME& a, const DATETIME& b) {
    const int64_t left[] = {a.year, a.month, a.day, a.hours, a.minutes, a.seconds};
    const int64_t right[] = {b.year, b.month, b.day, b.hours, b.minutes, b.seconds};
    for (int i = 0; i < 6; ++i) {
        if (left[i] != right[i]) {
            return left[i] < right[i] ? 1 : 0;
        }
    }
    return 0;
}

// Returns the weekday or a negative code. For a year outside 1970-2037 the weekday reads 0, the
// same as Sunday, so a caller that needs it must check the year as CheckBusinessDay does. The
// length is set even on failure; the record is filled once the layout fits, also for
// DATE_NO_SUCH_DATE, and then holds the normalised date.
int32_t ParseUsaDate(const char* text, size_t fieldSize, std::tm* record, int32_t* length) {
    const size_t measured = BoundedLength(text, fieldSize, 11);
    if (length != nullptr) *length = static_cast<int32_t>(measured);
    if (measured != 8 && measured != 10) return DATE_BAD_LENGTH;
    if (!HasUsaDateLayout(text, measured)) return DATE_BAD_LAYOUT;

    std::tm parsed{};
    parsed.tm_mon = TwoDigits(text) - 1;
    parsed.tm_mday = TwoDigits(text + 3);
    // tm_year counts from 1900, so a two-digit year is always one of the 1900s: 99 is 1999, and 05
    // is 1905, below the calendar's range.
    parsed.tm_year = measured == 8 ? TwoDigits(text + 6) : FourDigits(text + 6) - 1900;
    const std::tm asRead = parsed;
    // Only the normalised record matters: a day that does not exist comes back as another one,
    // and outside 1970-2037 (DATE_OUT_OF_RANGE) the fields stay as read.
    (void)MakeCalendarTime(&parsed, nullptr);
    if (record != nullptr) *record = parsed;
    // 02/30/2024 comes back as 03/01/2024 and is caught by the difference. A month of 00 or 13 is
    // caught for any year, since months are folded before the range test.
    if (parsed.tm_mday != asRead.tm_mday || parsed.tm_mon != asRead.tm_mon || parsed.tm_year != asRead.tm_year) {
        return DATE_NO_SUCH_DATE;
    }
    return parsed.tm_wday;
}

int32_t DayOfWeekOfDate(const char* text, size_t fieldSize) {
    return ParseUsaDate(text, fieldSize, nullptr, nullptr);
}

// Rewrites the date in place at the length it came in, and leaves it as it was on any failure.
int32_t ShiftDate(char* text, size_t fieldSize, int16_t days) {
    std::tm parsed{};
    int32_t length = 0;
    const int32_t rc = ParseUsaDate(text, fieldSize, &parsed, &length);
    if (rc < 0) return rc;

    // The day arithmetic is exact for every year; only the weekday is limited to the range.
    const int64_t shifted =
        DaysFromCivil(int64_t{parsed.tm_year} + 1900, parsed.tm_mon + 1, 1) + parsed.tm_mday - 1 + days;
    const CivilDate date = CivilFromDays(shifted);
    // The layouts have room for a year of at most four digits and no sign.
    if (date.year < 0 || date.year > 9999) return DATE_NO_SUCH_DATE;

    char written[kDateTextSize];
    if (length == 10) {
        snprintf(written, sizeof written, "%02d/%02d/%04d", date.month, date.day, static_cast<int>(date.year));
    } else {
        // The century is lost here: 12/31/99 shifted by one day is written as 01/01/00.
        snprintf(written, sizeof written, "%02d/%02d/%02d", date.month, date.day, LastTwoDigits(date.year));
    }
    // Copies no terminator, so a field that is exactly filled by its date is not overrun.
    memcpy(text, written, static_cast<size_t>(length));
    return InCalendarRange(date.year) ? WeekdayFromDays(shifted) : 0;
}

// The texts may differ in length: 01/01/99 equals 01/01/1999. When both are bad, the code of the
// first is returned.
int32_t CompareDates(const char* first, size_t firstSize, const char* second, size_t secondSize) {
    std::tm a{};
    std::tm b{};
    const int32_t rcFirst = ParseUsaDate(first, firstSize, &a, nullptr);
    if (rcFirst < 0) return rcFirst;
    const int32_t rcSecond = ParseUsaDate(second, secondSize, &b, nullptr);
    if (rcSecond < 0) return rcSecond;
    // Outside the range a day of the month is checked for its two digits only, so up to 99.
    const int64_t left = (int64_t{a.tm_year} * 12 + a.tm_mon) * 100 + a.tm_mday;
    // The factor 100 exceeds the highest two-digit day, so a day can never outweigh a month.
    const int64_t right = (int64_t{b.tm_year} * 12 + b.tm_mon) * 100 + b.tm_mday;
    if (left == right) return COMPARE_EQUAL;
    return left > right ? COMPARE_LATER : COMPARE_EARLIER;
}

// A null text counts as empty and gives DATE_BAD_LENGTH. Neither 24:00 nor a leap second of 60 is
// accepted.
int32_t ValidateTime(const char* text, size_t fieldSize) {
    const size_t length = BoundedLength(text, fieldSize, 9);
    if (length != 5 && length != 8) return DATE_BAD_LENGTH;
    for (size_t i = 0; i < length; ++i) {
        const bool separator = i == 2 || i == 5;
        if (separator ? text[i] != ':' : !IsDigit(text[i])) return TIME_BAD_LAYOUT;
    }
    if (TwoDigits(text) > 23 || TwoDigits(text + 3) > 59) return TIME_OUT_OF_RANGE;
    if (length == 8 && TwoDigits(text + 6) > 59) return TIME_OUT_OF_RANGE;
    return 0;
}

int32_t GetCurrentTimeString(char* buffer, size_t size, int32_t length) {
    if (length != 5 && length != 8) return DATE_BAD_LENGTH;
    if (buffer == nullptr || size < static_cast<size_t>(length) + 1) return DATE_BUFFER_TOO_SMALL;
    // One reading supplies all the fields, so the text cannot mix the hour of one moment with the
    // minutes of the next.
    const DATETIME now = QueryDateTime();
    if (length == 5) return FormatInto(buffer, size, "%02u:%02u", unsigned{now.hours}, unsigned{now.minutes});
    return FormatInto(buffer, size, "%02u:%02u:%02u", unsigned{now.hours}, unsigned{now.minutes},
                      unsigned{now.seconds});
}

// Only the first character of `fill` is used: "7" padded to width 3 with "0" becomes "007". A text
// already as wide as asked is neither changed nor cut.
int32_t PadLeft(char* buffer, size_t size, size_t width, const char* fill) {
    if (buffer == nullptr || fill == nullptr || fill[0] == '\0') return DATE_BAD_ARGUMENT;
    const size_t length = strnlen(buffer, size);
    if (length >= width) return 0;
    // Also refuses a buffer without a terminator: its length equals size, which is then below
    // width + 1. The move below thus stays within the buffer.
    if (size < width + 1) return DATE_BUFFER_TOO_SMALL;
    const size_t shift = width - length;
    // The old and new places may overlap, hence memmove; the extra byte carries the terminator
    // along.
    memmove(buffer + shift, buffer, length + 1);
    memset(buffer, fill[0], shift);
    return 0;
}

// Reads back what FormatDateTime writes for the same mode and flag, provided that a long year has
// four digits. The reading is written only after every check has passed.
int32_t ParseDateTimeStamp(const char* text, size_t fieldSize, int32_t mode, bool international, int32_t baseYear,
                           DATETIME* reading) {
    if (reading == nullptr) return DATE_BAD_ARGUMENT;
    const size_t dateLength = mode == DATE_MODE_LONG_YEAR ? 10 : mode == DATE_MODE_SHORT_YEAR ? 8 : 5;
    // The nine are the blank and HH:MM:SS, which makes 19, 17 or 14 characters in all.
    const size_t expected = dateLength + 9;
    const size_t length = BoundedLength(text, fieldSize, expected + 1);
    if (length != expected) return DATE_BAD_LENGTH;

    const char dateSeparator = international ? '.' : '/';
    const char timeSeparator = international ? '.' : ':';
    for (size_t i = 0; i < length; ++i) {
        char wanted = 0;
        // In a stamp without a year, position 5 is the blank and not a second date separator; the
        // next line sets it.
        if (i == 2 || i == 5) wanted = i < dateLength ? dateSeparator : 0;
        if (i == dateLength) wanted = ' ';
        if (i == dateLength + 3 || i == dateLength + 6) wanted = timeSeparator;
        if (wanted != 0 ? text[i] != wanted : !IsDigit(text[i])) return DATE_BAD_LAYOUT;
    }

    const int32_t month = TwoDigits(text + (international ? 3 : 0));
    const int32_t day = TwoDigits(text + (international ? 0 : 3));
    int64_t year = baseYear;
    if (dateLength == 10) year = FourDigits(text + 6);
    // The century comes from baseYear without any sliding window: with 2024, the year 99 becomes
    // 2099. Without a year in the text, baseYear is taken whole and decides whether 02/29 exists.
    if (dateLength == 8) year = int64_t{baseYear} - FloorMod(baseYear, 100) + TwoDigits(text + 6);
    // Must come before the narrowing to 16 bits below, which would silently wrap a baseYear
    // outside that range.
    if (year < 0 || year > std::numeric_limits<uint16_t>::max()) return DATE_NO_SUCH_DATE;
    // The month is tested first, so DaysInMonth is only asked about months 1-12.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return DATE_NO_SUCH_DATE;

    const char* time = text + dateLength + 1;
    const int32_t hours = TwoDigits(time);
    const int32_t minutes = TwoDigits(time + 3);
    const int32_t seconds = TwoDigits(time + 6);
    if (hours > 23 || minutes > 59 || seconds > 59) return TIME_OUT_OF_RANGE;

    DATETIME parsed{};
    parsed.hours = static_cast<uint8_t>(hours);
    parsed.minutes = static_cast<uint8_t>(minutes);
    parsed.seconds = static_cast<uint8_t>(seconds);
    parsed.day = static_cast<uint8_t>(day);
    parsed.month = static_cast<uint8_t>(month);
    parsed.year = static_cast<uint16_t>(year);
    parsed.timezone = -1;
    // Taken straight from the day count, so unlike the result of ParseUsaDate it is also right
    // outside 1970-2037.
    parsed.weekday = static_cast<uint8_t>(WeekdayFromDays(DaysFromCivil(year, month, day)));
    *reading = parsed;
    return 0;
}
