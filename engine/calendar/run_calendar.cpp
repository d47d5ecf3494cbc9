// Checking, packing and repacking run calendar texts, and the midnight rule of time windows.
#include "engine/calendar/run_calendar.h"

#include <cstring>
#include <string_view>

#include "include/fixed_text.h"

namespace {

// Checks run calendar texts and stores them as bits in a block's calendar bytes. The part flags
// choose which texts take part; packing and repacking first check a private copy, and only a text
// that passes reaches the block. Bits are set by OR alone, so replacing old values depends on
// clearing them first, which repacking does between the check and the packing. Day letters become
// two-bit pairs, four to a byte, while months and business days take one bit each. The midnight
// bit is derived separately from the block's two times.
constexpr std::string_view kMonthGroups[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::string_view kAllMonths = "ALL";

// The bits of each part in the 13 calendar bytes.
constexpr uint8_t kWeekdayMask[RunCalendar::kSize] = {0xFF, 0x3F};
// 31 pairs take 62 bits: bytes 2 to 8 hold 28 days and the low six bits of byte 9 the last three.
// The top two bits of byte 9 belong to the special days, so this mask must leave them out.
constexpr uint8_t kMonthDayMask[RunCalendar::kSize] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F};
constexpr uint8_t kSpecialDayMask[RunCalendar::kSize] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, SPECIAL_RULE_L,
    SPECIAL_RULE_LB | SPECIAL_RULE_FB | SPECIAL_RULE_15B | SPECIAL_RULE_15A};
constexpr uint8_t kMonthMask[RunCalendar::kSize] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, MONTHS_HIGH_MASK};

// The business-day bits of byte 10, in the order of special-day letters 2 to 5.
constexpr uint8_t kBusinessDayRules[4] = {SPECIAL_RULE_LB, SPECIAL_RULE_FB, SPECIAL_RULE_15B, SPECIAL_RULE_15A};

// Changes only a-z and does not depend on the locale; every other byte passes through and is left
// for the group comparison to reject.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A text of day-code letters: exactly `length` letters, each R, H, N or D (D or R only from
// `onOffFrom` on, for the business days).
int32_t CheckCodes(std::string_view codes, size_t length, size_t onOffFrom = SIZE_MAX) {
    // The length is tested before any letter, so a text with both faults reports the length.
    if (codes.size() != length) return RC_INVALID_STRING_LENGTH;
    for (size_t i = 0; i < codes.size(); ++i) {
        const char c = codes[i];
        // Special days pass 1 here: their first letter may be any day code, the other four only
        // run or don't run, because each of those has a single bit. With the default the strict
        // branch is never reached.
        const bool allowed = i >= onOffFrom ? (c == DAY_LETTER_RUN || c == DAY_LETTER_DONT_RUN)
                                            : DayCodeFromLetter(c) >= 0;
        if (!allowed) return RC_INVALID_STRING_VALUE;
    }
    return 0;
}

// The month number 1-12 of a group, 0 for "ALL", -1 for anything else.
int MonthOfGroup(std::string_view group) {
    // The comparison is case-sensitive, so callers pass text that has already been upper-cased.
    if (group == kAllMonths) return 0;
    for (int m = 0; m < 12; ++m) {
        if (group == kMonthGroups[m]) return m + 1;
    }
    return -1;
}

int32_t CheckMonths(char (&months)[sizeof(RunCalendarText::months)]) {
    const std::string_view text = FieldText(months);
    if (text.size() < RUN_CALENDAR_MONTHS_MIN || text.size() > RUN_CALENDAR_MONTHS_MAX || text.size() % 3 != 0) {
        return RC_INVALID_STRING_LENGTH;
    }
    // The view looks into this same array, so the group check below sees the upper-cased letters.
    // A text that then fails on its value stays upper-cased.
    for (size_t i = 0; i < text.size(); ++i) months[i] = UpperAscii(months[i]);
    for (size_t i = 0; i < text.size(); i += 3) {
        // "ALL" counts as a valid group (0) and may stand beside month names; repeated months pass
        // too, since they only set the same bit again.
        if (MonthOfGroup(text.substr(i, 3)) < 0) return RC_INVALID_STRING_VALUE;
    }
    return 0;
}

void SetPairs(uint8_t* bytes, int firstByte, std::string_view codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
        const int code = DayCodeFromLetter(codes[i]);
        if (code <= 0) continue;
        // Code i goes to byte i / 4 at bit 2 * (i % 4). The last month day, i = 30 with firstByte
        // 2, lands in byte 9 at bits 4-5.
        bytes[firstByte + i / 4] |= static_cast<uint8_t>(code << (2 * (i % 4)));
    }
}

// Sets the bits of a text that has passed the check.
void SetPartBits(const RunCalendarText& text, uint8_t* bytes, uint32_t parts) {
    if (parts & CALENDAR_PART_WEEKDAYS) SetPairs(bytes, 0, FieldText(text.weekdayCodes));
    if (parts & CALENDAR_PART_MONTH_DAYS) SetPairs(bytes, 2, FieldText(text.monthDayCodes));
    if (parts & CALENDAR_PART_SPECIAL_DAYS) {
        const std::string_view special = FieldText(text.specialDayCodes);
        // Indexing without a length test relies on the check having proved that all five letters
        // are there.
        const int last = DayCodeFromLetter(special[0]);
        if (last > 0) bytes[SPECIAL_RULE_L_BYTE] |= static_cast<uint8_t>(last << SPECIAL_RULE_L_SHIFT);
        for (size_t i = 0; i < 4; ++i) {
            // Don't run sets nothing, so it takes effect only if the bit was zero or cleared
            // beforehand.
            if (special[i + 1] == DAY_LETTER_RUN) bytes[SPECIAL_RULE_BYTE] |= kBusinessDayRules[i];
        }
    }
    if (parts & CALENDAR_PART_MONTHS) {
        const std::string_view months = FieldText(text.months);
        for (size_t i = 0; i + 3 <= months.size(); i += 3) {
            const int month = MonthOfGroup(months.substr(i, 3));
            if (month == 0) {
                bytes[MONTHS_LOW_BYTE] = 0xFF;
                // The high byte also holds bits that are not months, so it is ORed with the mask,
                // whereas the low byte is all months and can be assigned whole.
                bytes[MONTHS_HIGH_BYTE] |= MONTHS_HIGH_MASK;
            } else if (month > 0) {
                const int byte = month <= 8 ? MONTHS_LOW_BYTE : MONTHS_HIGH_BYTE;
                // May (5) gives bit 4 of the low byte, 0x10; October (10) gives bit 9 % 8 = 1 of
                // the high byte, 0x02.
                bytes[byte] |= static_cast<uint8_t>(1 << ((month - 1) % 8));
            }
        }
    }
}

// A checked copy of the text: the months upper-cased, or the code of its first fault.
int32_t CheckedCopy(const RunCalendarText& text, uint32_t parts, RunCalendarText* copy) {
    *copy = text;
    return CheckRunCalendarText(copy, parts);
}

// Both kinds of change words name their calendar words alike.
template <typename ChangeFlags>
uint32_t CalendarPartsOfChange(const ChangeFlags& flags) {
    return (flags.months != 0 ? CALENDAR_PART_MONTHS : 0) | (flags.weekdayCodes != 0 ? CALENDAR_PART_WEEKDAYS : 0) |
           (flags.monthDayCodes != 0 ? CALENDAR_PART_MONTH_DAYS : 0) |
           (flags.specialDayCodes != 0 ? CALENDAR_PART_SPECIAL_DAYS : 0);
}

}  // namespace

uint32_t CalendarPartsOfTaskChange(const TaskChangeFlags& flags) { return CalendarPartsOfChange(flags); }

uint32_t CalendarPartsOfJobQueueChange(const JobQueueChangeFlags& flags) { return CalendarPartsOfChange(flags); }

// Months come last, and they are the only part the check rewrites, so a fault in an earlier part
// leaves the caller's text untouched. With no part selected the result is 0.
int32_t CheckRunCalendarText(RunCalendarText* text, uint32_t parts) {
    if (text == nullptr) return RC_INVALID_STRING_LENGTH;
    int32_t rc = 0;
    if (parts & CALENDAR_PART_WEEKDAYS) {
        rc = CheckCodes(FieldText(text->weekdayCodes), RUN_CALENDAR_WEEKDAY_CODES);
        if (rc != 0) return rc;
    }
    if (parts & CALENDAR_PART_MONTH_DAYS) {
        rc = CheckCodes(FieldText(text->monthDayCodes), RUN_CALENDAR_MONTH_DAY_CODES);
        if (rc != 0) return rc;
    }
    if (parts & CALENDAR_PART_SPECIAL_DAYS) {
        rc = CheckCodes(FieldText(text->specialDayCodes), RUN_CALENDAR_SPECIAL_DAY_CODES, 1);
        if (rc != 0) return rc;
    }
    if (parts & CALENDAR_PART_MONTHS) return CheckMonths(text->months);
    return 0;
}

int32_t ValidateRunCalendar(RunCalendarText* text, ApiRequest* request, uint32_t parts) {
    const int32_t rc = CheckRunCalendarText(text, parts);
    // The request may be null; the return value alone then carries the code.
    if (rc != 0 && request != nullptr) request->result = rc;
    return rc;
}

int32_t PackRunCalendar(const RunCalendarText& text, EligibilityBlock* block, uint32_t parts) {
    if (block == nullptr) return RC_INVALID_STRING_LENGTH;
    RunCalendarText checked;
    // The check upper-cases the months, which the bit setting needs, and the copy keeps the
    // caller's const text as it was.
    const int32_t rc = CheckedCopy(text, parts, &checked);
    if (rc != 0) return rc;
    SetPartBits(checked, block->calendar.bytes, parts);
    return 0;
}

void ClearRunCalendarParts(EligibilityBlock* block, uint32_t parts) {
    if (block == nullptr) return;
    const uint8_t* masks[] = {
        (parts & CALENDAR_PART_WEEKDAYS) ? kWeekdayMask : nullptr,
        (parts & CALENDAR_PART_MONTH_DAYS) ? kMonthDayMask : nullptr,
        (parts & CALENDAR_PART_SPECIAL_DAYS) ? kSpecialDayMask : nullptr,
        (parts & CALENDAR_PART_MONTHS) ? kMonthMask : nullptr,
    };
    for (const uint8_t* mask : masks) {
        if (mask == nullptr) continue;
        // Inverting the mask keeps every bit the part does not own: clearing month days in byte 9
        // ANDs with 0xC0, which preserves the L pair.
        for (int i = 0; i < RunCalendar::kSize; ++i) block->calendar.bytes[i] &= static_cast<uint8_t>(~mask[i]);
    }
}

int32_t RepackRunCalendar(const RunCalendarText& text, EligibilityBlock* block, uint32_t parts) {
    if (block == nullptr) return RC_INVALID_STRING_LENGTH;
    RunCalendarText checked;
    const int32_t rc = CheckedCopy(text, parts, &checked);
    if (rc != 0) return rc;
    // Clearing must wait until the check has passed, or a faulty text would wipe the old calendar;
    // it must precede the packing, or old and new bits would mix.
    ClearRunCalendarParts(block, parts);
    SetPartBits(checked, block->calendar.bytes, parts);
    return 0;
}

bool WindowSpansMidnight(const TimeOfDay& earliest, const TimeOfDay& latest) {
    // The first unit that differs decides. 22:00:00 to 06:00:00 gives 22 > 6, true; 08:15:00 to
    // 08:30:00 has equal hours, then 15 > 30, false.
    if (earliest.hours != latest.hours) return earliest.hours > latest.hours;
    if (earliest.minutes != latest.minutes) return earliest.minutes > latest.minutes;
    return earliest.seconds > latest.seconds;
}

void UpdateWindowSpansMidnight(EligibilityBlock* block) {
    if (block == nullptr) return;
    uint8_t& options = block->calendar.bytes[OPTION_BYTE];
    if (WindowSpansMidnight(block->earliestTime, block->latestTime)) {
        options |= TASK_WINDOW_SPANS_MIDNIGHT;
    } else {
        // Clearing matters when a window that ran through midnight is changed to one within a day;
        // the other option bits in the byte stay.
        options &= static_cast<uint8_t>(~TASK_WINDOW_SPANS_MIDNIGHT);
    }
}
