// The run rules that every task and job queue carries: the 13 packed bytes of a RunCalendar
// (a 2-bit day code per weekday and month day, special-day bits, month bits, task option bits)
// and the 64-byte EligibilityBlock stored in task and job-queue records. The text form used by
// the request protocol is in run_calendar_text.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "include/date_defaults.h"
#include "include/datetime.h"
#include "include/run_calendar_text.h"

// Day codes: the low bit admits the day when it is a holiday, the high bit when it is not.
inline constexpr uint8_t DAY_DONT_RUN = 0;
inline constexpr uint8_t DAY_HOLIDAY = 1;
inline constexpr uint8_t DAY_NON_HOLIDAY = 2;
inline constexpr uint8_t DAY_RUN = 3;

inline constexpr char DAY_LETTER_RUN = 'R';
inline constexpr char DAY_LETTER_HOLIDAY = 'H';
inline constexpr char DAY_LETTER_NON_HOLIDAY = 'N';
inline constexpr char DAY_LETTER_DONT_RUN = 'D';

// The day code of an upper-case code letter, or -1 for any other character.
constexpr int DayCodeFromLetter(char letter) {
    switch (letter) {
    case DAY_LETTER_RUN: return DAY_RUN;
    case DAY_LETTER_HOLIDAY: return DAY_HOLIDAY;
    case DAY_LETTER_NON_HOLIDAY: return DAY_NON_HOLIDAY;
    case DAY_LETTER_DONT_RUN: return DAY_DONT_RUN;
    default: return -1;
    }
}

// The letter of a day code (only its two low bits count).
constexpr char DayCodeLetter(uint8_t code) {
    constexpr char kLetters[4] = {DAY_LETTER_DONT_RUN, DAY_LETTER_HOLIDAY, DAY_LETTER_NON_HOLIDAY,
                                  DAY_LETTER_RUN};
    return kLetters[code & 3];
}

// Byte 9, bits 6-7: the day code of the last day of the month.
inline constexpr int SPECIAL_RULE_L_BYTE = 9;
inline constexpr int SPECIAL_RULE_L_SHIFT = 6;
inline constexpr uint8_t SPECIAL_RULE_L = 0xC0;

// Byte 10: the business-day special days, single on/off bits.
inline constexpr int SPECIAL_RULE_BYTE = 10;
inline constexpr uint8_t SPECIAL_RULE_LB = 0x01;
inline constexpr uint8_t SPECIAL_RULE_FB = 0x04;
inline constexpr uint8_t SPECIAL_RULE_15B = 0x10;
inline constexpr uint8_t SPECIAL_RULE_15A = 0x40;

// Byte 11 holds January to August (bit n = month n+1), bits 0-3 of byte 12 September to December.
inline constexpr int MONTHS_LOW_BYTE = 11;
inline constexpr int MONTHS_HIGH_BYTE = 12;
inline constexpr uint8_t MONTHS_HIGH_MASK = 0x0F;

// Bits 4-7 of byte 12: the options of a task (the midnight span also of a job queue).
inline constexpr int OPTION_BYTE = 12;
inline constexpr uint8_t TASK_BACKGROUND = 0x10;
inline constexpr uint8_t TASK_CMD_FILE = 0x20;
inline constexpr uint8_t TASK_WINDOW_SPANS_MIDNIGHT = 0x40;
inline constexpr uint8_t TASK_INDEPENDENT_SESSION = 0x80;

// The window byte of a task's EligibilityBlock (always 0 in a job queue).
inline constexpr uint8_t TASK_START_DEFAULT = 0x00;
inline constexpr uint8_t TASK_START_MINIMIZED = 0x01;
inline constexpr uint8_t TASK_START_MAXIMIZED = 0x02;

// The 13 packed bytes. Pairs are packed from the low bits upwards, the first day of a byte in
// bits 0-1: weekdays Sunday..Saturday in bytes 0-1, month days 1..31 in bytes 2-9, then the
// last-day pair in bits 6-7 of byte 9.
struct RunCalendar {
    static constexpr int kSize = 13;
    uint8_t bytes[kSize];

    // weekday 0 (Sunday) to 6 (Saturday)
    constexpr uint8_t weekdayCode(int weekday) const { return pair(weekday / 4, weekday % 4); }
    constexpr void setWeekdayCode(int weekday, uint8_t code) { setPair(weekday / 4, weekday % 4, code); }

    // day 1 to 31
    constexpr uint8_t monthDayCode(int day) const { return pair(2 + (day - 1) / 4, (day - 1) % 4); }
    constexpr void setMonthDayCode(int day, uint8_t code) { setPair(2 + (day - 1) / 4, (day - 1) % 4, code); }

    constexpr uint8_t lastDayCode() const { return pair(SPECIAL_RULE_L_BYTE, 3); }
    constexpr void setLastDayCode(uint8_t code) { setPair(SPECIAL_RULE_L_BYTE, 3, code); }

    // month 1 to 12
    constexpr bool monthAllowed(int month) const {
        return (bytes[monthByte(month)] & monthBit(month)) != 0;
    }
    constexpr void setMonthAllowed(int month, bool allowed) {
        const int b = monthByte(month);
        bytes[b] = static_cast<uint8_t>(allowed ? bytes[b] | monthBit(month) : bytes[b] & ~monthBit(month));
    }

    constexpr uint8_t options() const { return bytes[OPTION_BYTE] & 0xF0; }

private:
    constexpr uint8_t pair(int byte, int slot) const {
        return static_cast<uint8_t>((bytes[byte] >> (2 * slot)) & 3);
    }
    constexpr void setPair(int byte, int slot, uint8_t code) {
        const int shift = 2 * slot;
        bytes[byte] = static_cast<uint8_t>((bytes[byte] & ~(3 << shift)) | ((code & 3) << shift));
    }
    static constexpr int monthByte(int month) { return month <= 8 ? MONTHS_LOW_BYTE : MONTHS_HIGH_BYTE; }
    static constexpr int monthBit(int month) { return 1 << ((month - 1) % 8); }
};
static_assert(sizeof(RunCalendar) == 13);
static_assert(alignof(RunCalendar) == 1);
static_assert(std::is_standard_layout_v<RunCalendar> && std::is_trivially_copyable_v<RunCalendar>);

// The 64-byte block of run rules at byte 908 of a TaskRecord and byte 128 of a JobQueueRecord.
// Every writer keeps TASK_WINDOW_SPANS_MIDNIGHT set exactly when the earliest time of day is
// later than the latest.
struct EligibilityBlock {
    RunCalendar calendar;
    uint8_t window;           // TASK_START_MINIMIZED, TASK_START_MAXIMIZED or 0
    uint8_t reserved[2];      // written as zero
    CalendarDate earliestDate;
    CalendarDate latestDate;
    TimeOfDay earliestTime;
    TimeOfDay latestTime;
};
static_assert(sizeof(EligibilityBlock) == 64);
static_assert(offsetof(EligibilityBlock, calendar) == 0);
static_assert(offsetof(EligibilityBlock, window) == 13);
static_assert(offsetof(EligibilityBlock, reserved) == 14);
static_assert(offsetof(EligibilityBlock, earliestDate) == 16);
static_assert(offsetof(EligibilityBlock, latestDate) == 28);
static_assert(offsetof(EligibilityBlock, earliestTime) == 40);
static_assert(offsetof(EligibilityBlock, latestTime) == 52);
static_assert(std::has_unique_object_representations_v<EligibilityBlock>);

// The bytes that a waiting task copies from its task's block: the calendar and the window byte.
inline constexpr int ELIGIBILITY_COPY_SIZE = 14;

// The run rules of a new task or job queue: every weekday, month day and month, the last day
// and the business days off, no option, 1/1/1993 to the default latest date (12/31/2037),
// 00:00:00 to 23:59:59.
constexpr EligibilityBlock DefaultEligibilityBlock() {
    EligibilityBlock b{};
    for (int i = 0; i <= 8; ++i) b.calendar.bytes[i] = 0xFF;
    b.calendar.bytes[9] = 0x3F;
    b.calendar.bytes[10] = 0x00;
    b.calendar.bytes[11] = 0xFF;
    b.calendar.bytes[12] = 0x0F;
    b.earliestDate = {1, 1, 1993};
    b.latestDate = kDefaultLatestCalendarDate;
    b.earliestTime = {0, 0, 0};
    b.latestTime = {23, 59, 59};
    return b;
}
