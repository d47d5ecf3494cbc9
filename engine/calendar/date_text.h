// Date and time texts: formatting clock readings and run-rule dates and times, checking,
// comparing and shifting USA dates, the date and time styles of the replacement variables,
// and the international forms accepted in requests. None of these functions keeps state.
//
// Every function that reads a text takes the size of the field it sits in and reads no further,
// so a field whose terminator is missing is read as a text of the field's full size. Every
// function that writes a text takes the size of its buffer and never writes past it. The
// international flag (the INTL option) is passed by the caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "include/date_defaults.h"
#include "include/datetime.h"

// Year forms of FormatDateTime and FormatUsaDate; any other value formats like no year.
inline constexpr int32_t DATE_MODE_NO_YEAR = 0;
inline constexpr int32_t DATE_MODE_SHORT_YEAR = 2;
inline constexpr int32_t DATE_MODE_LONG_YEAR = 4;

// Date and time styles of the replacement variables.
inline constexpr int32_t DATE_STYLE_ISO = 0;  // YYYY-MM-DD, HH.MM.SS
inline constexpr int32_t DATE_STYLE_USA = 1;  // MM/DD/YYYY, HH:MM AM
inline constexpr int32_t DATE_STYLE_EUR = 2;  // DD.MM.YYYY, HH.MM.SS
inline constexpr int32_t DATE_STYLE_JIS = 3;  // YYYY-MM-DD, HH:MM:SS

// Result codes of the date and time functions.
inline constexpr int32_t DATE_BAD_LAYOUT = -1;        // a separator or digit is not where it belongs
inline constexpr int32_t DATE_NO_SUCH_DATE = -2;      // the layout is right but the day does not exist
inline constexpr int32_t DATE_BAD_LENGTH = -3;        // neither of the lengths the layout allows
inline constexpr int32_t TIME_BAD_LAYOUT = -4;
inline constexpr int32_t TIME_OUT_OF_RANGE = -5;      // hours, minutes or seconds out of range
inline constexpr int32_t DATE_BUFFER_TOO_SMALL = -6;  // the result does not fit the buffer
inline constexpr int32_t DATE_BAD_ARGUMENT = -7;      // an unknown style, an empty fill text
inline constexpr int32_t DATE_OUT_OF_RANGE = -8;      // a year outside 1970-2037 for calendar arithmetic

// Answers of CompareDates and CompareTimeOfDay.
inline constexpr int32_t COMPARE_EQUAL = 0;
inline constexpr int32_t COMPARE_LATER = 1;    // the first (or the reading) is later
inline constexpr int32_t COMPARE_EARLIER = 2;  // the first (or the reading) is earlier

// Buffer sizes, terminator included.
inline constexpr size_t kStampBufferSize = 20;  // MM/DD/YYYY HH:MM:SS
inline constexpr size_t kDateTextSize = 11;     // MM/DD/YYYY
inline constexpr size_t kTimeTextSize = 9;      // HH:MM:SS

// The days of a month (1-12) of a year: 28 to 31, February by the leap-year rule; 31 for a
// month outside 1-12.
inline int32_t DaysInMonth(int64_t year, int32_t month) {
    switch (month) {
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

// Calendar arithmetic on a broken-down time (std::tm; its time-zone fields are not used).
// For years 1970 to 2037 (after the month has been carried into the year) the record is
// normalised, its weekday and day of year are filled in, its daylight flag is cleared and
// *seconds receives its point in time on one local-time scale without daylight saving
// (seconds since 01/01/1970 00:00:00); the result is 0. Outside that range only a month
// outside 0-11 is brought into range, the rest of the record is left as it is and the result
// is DATE_OUT_OF_RANGE. The zone setting of the process plays no part. A null record gives
// DATE_BAD_ARGUMENT.
[[nodiscard]] int32_t MakeCalendarTime(std::tm* record, int64_t* seconds);

// The point in time of a clock reading, or of a run-rule date and time, on the same scale as
// MakeCalendarTime: 0, or DATE_OUT_OF_RANGE for a year outside 1970-2037.
[[nodiscard]] int32_t CalendarSecondsOfReading(const DATETIME& reading, int64_t* seconds);
[[nodiscard]] int32_t CalendarSecondsOf(const CalendarDate& date, const TimeOfDay& time, int64_t* seconds);

// The stamp of a clock reading: MM/DD[/YY|/YYYY] HH:MM:SS, or with the international flag
// DD.MM[.YY|.YYYY] HH.MM.SS. 0, or DATE_BUFFER_TOO_SMALL (the buffer then holds an empty text).
int32_t FormatDateTime(const DATETIME& reading, char* buffer, size_t size, int32_t mode, bool international);

// MM/DD/YYYY HH:MM:SS of a broken-down time (month + 1, years + 1900).
int32_t FormatTmDateTime(const std::tm& record, char* buffer, size_t size);

// MM/DD, MM/DD/YY or MM/DD/YYYY by mode.
int32_t FormatUsaDate(const CalendarDate& date, char* buffer, size_t size, int32_t mode);

// HH:MM:SS.
int32_t FormatTimeOfDay(const TimeOfDay& time, char* buffer, size_t size);

// Compares the hours, minutes and seconds of a reading with a time of day:
// COMPARE_EQUAL, COMPARE_LATER (the reading is later) or COMPARE_EARLIER.
int32_t CompareTimeOfDay(const DATETIME& reading, const TimeOfDay& time);

// 1 when reading a lies before reading b, comparing year, month, day, hours, minutes and
// seconds in that order; else 0.
int32_t ReadingIsBefore(const DATETIME& a, const DATETIME& b);

// Checks a USA date MM/DD/YYYY or MM/DD/YY (YY is years since 1900) and fills *record with it
// at 00:00:00. Result: the weekday 0-6 (0 for years outside 1970-2037, where only the layout
// and the month are checked), DATE_BAD_LENGTH, DATE_BAD_LAYOUT or DATE_NO_SUCH_DATE.
// *length receives the length of the text (at most 11: longer texts are not measured further).
// Either output may be null.
[[nodiscard]] int32_t ParseUsaDate(const char* text, size_t fieldSize, std::tm* record, int32_t* length);

// ParseUsaDate without its outputs: the weekday or the negative code.
int32_t DayOfWeekOfDate(const char* text, size_t fieldSize);

// Moves a USA date by a number of days and writes it back in the same layout (four-digit year
// for 10 characters, the last two digits for 8). Result: the new date's weekday (0 outside
// 1970-2037), or the negative code of ParseUsaDate; DATE_NO_SUCH_DATE when the new year cannot
// be written (before year 0 or after 9999). On any negative result the text is unchanged.
[[nodiscard]] int32_t ShiftDate(char* text, size_t fieldSize, int16_t days);

// COMPARE_EQUAL (same day), COMPARE_LATER (the first is later) or COMPARE_EARLIER, by year,
// month and day (also outside 1970-2037); a negative ParseUsaDate code of the first, then the
// second text is returned.
int32_t CompareDates(const char* first, size_t firstSize, const char* second, size_t secondSize);

// Checks HH:MM or HH:MM:SS: 0, DATE_BAD_LENGTH, TIME_BAD_LAYOUT or TIME_OUT_OF_RANGE.
[[nodiscard]] int32_t ValidateTime(const char* text, size_t fieldSize);

// Rewrites a date in place from one style to another: USA MM/DD/YYYY, EUR DD.MM.YYYY, ISO and
// JIS YYYY-MM-DD, each also with a two-digit year. The text must have the layout of the source
// style (no calendar check). Result: 1 done (also when both styles are the same),
// DATE_BAD_LENGTH, DATE_BAD_LAYOUT, or DATE_BAD_ARGUMENT for an unknown style.
[[nodiscard]] int32_t ConvertDateFormat(char* text, size_t fieldSize, int32_t fromStyle, int32_t toStyle);

// Rewrites a time in place from one style to another. Sources: JIS HH:MM:SS or HH:MM, ISO and
// EUR HH.MM.SS or HH.MM. Targets: those, and USA, which puts the hours on a 12-hour clock
// (13-23 become 01-11, 00 stays 00) and, for the 8-character form, replaces the seconds by a
// blank and "AM" (hours 00-11) or "PM" (12-23). Result: 1 done, DATE_BAD_LENGTH,
// DATE_BAD_LAYOUT (also an hour above 23 for the USA target), or DATE_BAD_ARGUMENT for an
// unknown style or the USA style as source (its 12-hour texts cannot be turned back).
[[nodiscard]] int32_t ConvertTimeFormat(char* text, size_t fieldSize, int32_t fromStyle, int32_t toStyle);

// The current local time of day (from the system clock) as HH:MM (length 5) or HH:MM:SS
// (length 8): 0, DATE_BAD_LENGTH for any other length, or DATE_BUFFER_TOO_SMALL.
int32_t GetCurrentTimeString(char* buffer, size_t size, int32_t length);

// Pads a text on the left with the first character of fill until it is width characters long;
// a text of width characters or more is left alone. The buffer must hold width + 1 bytes.
// 0, DATE_BUFFER_TOO_SMALL, or DATE_BAD_ARGUMENT for an empty fill text.
int32_t PadLeft(char* buffer, size_t size, size_t width, const char* fill);

// International texts in requests (the INTL option). A date whose third character is '.' is
// read as DD.MM.YYYY: characters 0-1 and 3-4 are exchanged and '/' is written at 2 and 5. A
// time whose third character is '.' is read as HH.MM.SS or HH.MM and gets ':' at 2 and 5.
// Position 5 is written only when the text reaches it, and a date shorter than five characters
// is left as it is, so a terminator is never overwritten. Result: 1 when the text was
// rewritten, 0 when it was left as it is (the USA forms stay valid).
int32_t ConvertInternationalDate(char* text, size_t fieldSize);
int32_t ConvertInternationalTime(char* text, size_t fieldSize);

// Reads a stamp written by FormatDateTime with the given mode and international flag back into
// a clock reading (hundredths 0, time zone -1, weekday from the calendar). A two-digit year is
// taken in the century of baseYear (96 with base 2026 is 2096); a stamp without a year gets
// baseYear. 0, or DATE_BAD_LENGTH, DATE_BAD_LAYOUT, DATE_NO_SUCH_DATE, TIME_OUT_OF_RANGE.
[[nodiscard]] int32_t ParseDateTimeStamp(const char* text, size_t fieldSize, int32_t mode, bool international,
                                         int32_t baseYear, DATETIME* reading);

// The same functions on fixed-size fields, which pass their own size.
template <size_t N>
int32_t FormatDateTime(const DATETIME& reading, char (&buffer)[N], int32_t mode, bool international) {
    return FormatDateTime(reading, buffer, N, mode, international);
}
template <size_t N>
int32_t FormatTmDateTime(const std::tm& record, char (&buffer)[N]) {
    return FormatTmDateTime(record, buffer, N);
}
template <size_t N>
int32_t FormatUsaDate(const CalendarDate& date, char (&buffer)[N], int32_t mode) {
    return FormatUsaDate(date, buffer, N, mode);
}
template <size_t N>
int32_t FormatTimeOfDay(const TimeOfDay& time, char (&buffer)[N]) {
    return FormatTimeOfDay(time, buffer, N);
}
template <size_t N>
[[nodiscard]] int32_t ParseUsaDate(const char (&text)[N], std::tm* record, int32_t* length) {
    return ParseUsaDate(text, N, record, length);
}
template <size_t N>
int32_t DayOfWeekOfDate(const char (&text)[N]) {
    return DayOfWeekOfDate(text, N);
}
template <size_t N>
[[nodiscard]] int32_t ShiftDate(char (&text)[N], int16_t days) {
    return ShiftDate(text, N, days);
}
template <size_t N, size_t M>
int32_t CompareDates(const char (&first)[N], const char (&second)[M]) {
    return CompareDates(first, N, second, M);
}
template <size_t N>
[[nodiscard]] int32_t ValidateTime(const char (&text)[N]) {
    return ValidateTime(text, N);
}
template <size_t N>
[[nodiscard]] int32_t ConvertDateFormat(char (&text)[N], int32_t fromStyle, int32_t toStyle) {
    return ConvertDateFormat(text, N, fromStyle, toStyle);
}
template <size_t N>
[[nodiscard]] int32_t ConvertTimeFormat(char (&text)[N], int32_t fromStyle, int32_t toStyle) {
    return ConvertTimeFormat(text, N, fromStyle, toStyle);
}
template <size_t N>
int32_t GetCurrentTimeString(char (&buffer)[N], int32_t length) {
    return GetCurrentTimeString(buffer, N, length);
}
template <size_t N>
int32_t ConvertInternationalDate(char (&text)[N]) {
    return ConvertInternationalDate(text, N);
}
template <size_t N>
int32_t ConvertInternationalTime(char (&text)[N]) {
    return ConvertInternationalTime(text, N);
}
template <size_t N>
[[nodiscard]] int32_t ParseDateTimeStamp(const char (&text)[N], int32_t mode, bool international, int32_t baseYear,
                                         DATETIME* reading) {
    return ParseDateTimeStamp(text, N, mode, international, baseYear, reading);
}
