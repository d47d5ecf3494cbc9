// The run calendar texts of task and job-queue requests: the checks in their fixed order, the
// packed bytes, the repack of a modify that keeps every bit it does not own, and the midnight
// bit of the time window.
#include "engine/calendar/run_calendar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/fixed_text.h"
#include "tests/engine_calendar/calendar_fixture.h"

namespace {

// Builds four-part calendar texts with CalendarText, feeds them to the check, the pack and the
// repack, and compares the 13 calendar bytes as hex. A repack works on a block that already holds
// a calendar, where bits of other owners share bytes with the parts. Faulty texts must leave the
// block as it was. The last tests cover the change words that choose the parts of a repack, and
// the midnight bit of the time window.
const std::string kD31(31, 'D');

struct ValidationCase {
    const char* what;
    RunCalendarText text;
    uint32_t parts;
    int32_t rc;
    const char* monthsAfter;   // the months field after the check
};

// The order is weekdays, month days, special days, months, and within a part the length comes
// before the codes. RRXRRRR with the month days RR therefore answers with the weekdays' value
// fault. The months are upper-cased after their length passes and before their groups are looked
// up: janx stays as it is, janjax is refused but left as JANJAX.
TEST(ValidateRunCalendar, FirstFaultInTheFixedOrderWins) {
    const std::string tooLongMonths(39, 'A');   // fills all 37 bytes of the field, no terminator
    const ValidationCase cases[] = {
        {"defaults", DefaultCalendarText(), CALENDAR_PART_ALL, 0, "ALL"},
        {"never on a weekday", CalendarText("ALL", "DDDDDDD", kAllRun31, "DDDDD"), CALENDAR_PART_ALL, 0, "ALL"},
        {"lower-case months are stored upper-case", CalendarText("jan", "RRRRRRR", kAllRun31, "DDDDD"),
         CALENDAR_PART_ALL, 0, "JAN"},
        {"mixed case and repeats", CalendarText("FebfEBallDEC", "HNRDRDR", kAllRun31, "NRDRD"), CALENDAR_PART_ALL, 0,
         "FEBFEBALLDEC"},
        {"36 characters", CalendarText("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC", "RRRRRRR", kAllRun31, "DDDDD"),
         CALENDAR_PART_ALL, 0, "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC"},
        {"lower-case weekday codes", CalendarText("ALL", "rrrrrrr", kAllRun31, "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_VALUE, "ALL"},
        {"6 weekday codes", CalendarText("ALL", "RRRRRR", kAllRun31, "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "ALL"},
        {"weekdays without a terminator", CalendarText("ALL", "RRRRRRRR", kAllRun31, "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "ALL"},
        {"6 weekdays before bad month days", CalendarText("ALL", "RRRRRR", "XYZ", "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "ALL"},
        {"bad weekday before short month days", CalendarText("ALL", "RRXRRRR", "RR", "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_VALUE, "ALL"},
        {"months are not upper-cased after an earlier fault", CalendarText("jan", "RRRRRR", kAllRun31, "DDDDD"),
         CALENDAR_PART_ALL, RC_INVALID_STRING_LENGTH, "jan"},
        {"30 month-day codes", CalendarText("ALL", "RRRRRRR", std::string(30, 'R'), "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "ALL"},
        {"month days without a terminator", CalendarText("ALL", "RRRRRRR", std::string(32, 'R'), "DDDDD"),
         CALENDAR_PART_ALL, RC_INVALID_STRING_LENGTH, "ALL"},
        {"bad month day before bad special days", CalendarText("ALL", "RRRRRRR", kAllRun31.substr(0, 30) + "X", "X"),
         CALENDAR_PART_ALL, RC_INVALID_STRING_VALUE, "ALL"},
        {"L may be H", CalendarText("ALL", "RRRRRRR", kAllRun31, "HDDDD"), CALENDAR_PART_ALL, 0, "ALL"},
        {"LB may not be H", CalendarText("ALL", "RRRRRRR", kAllRun31, "DHDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_VALUE, "ALL"},
        {"15A may not be N", CalendarText("ALL", "RRRRRRR", kAllRun31, "RRRRN"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_VALUE, "ALL"},
        {"4 special-day codes", CalendarText("ALL", "RRRRRRR", kAllRun31, "DDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "ALL"},
        {"special days without a terminator", CalendarText("ALL", "RRRRRRR", kAllRun31, "DDDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "ALL"},
        {"bad special days before bad months", CalendarText("JA", "RRRRRRR", kAllRun31, "DDDDX"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_VALUE, "JA"},
        {"2 month characters", CalendarText("JA", "RRRRRRR", kAllRun31, "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "JA"},
        {"4 month characters, not looked at", CalendarText("janx", "RRRRRRR", kAllRun31, "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, "janx"},
        {"39 month characters", CalendarText(tooLongMonths, "RRRRRRR", kAllRun31, "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_LENGTH, nullptr},
        {"empty months", CalendarText("", "RRRRRRR", kAllRun31, "DDDDD"), CALENDAR_PART_ALL, RC_INVALID_STRING_LENGTH,
         ""},
        {"group JAX", CalendarText("janjax", "RRRRRRR", kAllRun31, "DDDDD"), CALENDAR_PART_ALL,
         RC_INVALID_STRING_VALUE, "JANJAX"},
        // A modify checks only the parts whose change words are set.
        {"modify of the months only", CalendarText("may", "", "", ""), CALENDAR_PART_MONTHS, 0, "MAY"},
        {"modify of the weekdays only", CalendarText("", "RDRDRDR", "", ""), CALENDAR_PART_WEEKDAYS, 0, ""},
        {"modify of the special days only", CalendarText("", "", "", "RDDDD"), CALENDAR_PART_SPECIAL_DAYS, 0, ""},
        {"modify still in the fixed order", CalendarText("jax", "RDRDRDR", "RR", ""),
         CALENDAR_PART_MONTHS | CALENDAR_PART_MONTH_DAYS, RC_INVALID_STRING_LENGTH, "jax"},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.what);
        ApiRequest request{};
        request.result = RC_PENDING;
        // The check upper-cases the months in place, so it gets a copy and c.text stays for the
        // comparison below.
        RunCalendarText text = c.text;
        EXPECT_EQ(ValidateRunCalendar(&text, &request, c.parts), c.rc);
        // A fault is stored in the request as well as returned; success leaves the result pending.
        EXPECT_EQ(request.result, c.rc == 0 ? RC_PENDING : c.rc);
        if (c.monthsAfter != nullptr) {
            EXPECT_EQ(std::string(FieldText(text.months)), c.monthsAfter);
        }
        // Nothing but the months is ever rewritten.
        EXPECT_EQ(memcmp(text.weekdayCodes, c.text.weekdayCodes, sizeof text - sizeof text.months), 0);
    }
}

struct PackCase {
    const char* what;
    RunCalendarText text;
    const char* bytes;
};

TEST(PackRunCalendar, BytesOfDefaultsAndMixedTexts) {
    // A day code takes two bits, lowest pair first: D 0, H 1, N 2, R 3. The weekdays DRHNRRD give
    // 0C + 10 + 80 = 9C for the first four and 0F for the rest. Month days start at byte 2, where
    // HNDR gives 01 + 08 + C0 = C9. Byte 9 ends with the L code in its top pair: N for day 31 is
    // 20, N for L is 80, together A0.
    const PackCase cases[] = {
        {"defaults", DefaultCalendarText(), "FF 3F FF FF FF FF FF FF FF 3F 00 FF 0F"},
        {"ALLJAN packs like ALL", CalendarText("ALLJAN", "RRRRRRR", kAllRun31, "DDDDD"),
         "FF 3F FF FF FF FF FF FF FF 3F 00 FF 0F"},
        {"each code in its pair",
         CalendarText("JANjunDEC", "DRHNRRD", "HNDR" + std::string(26, 'D') + "N", "NRDRD"),
         "9C 0F C9 00 00 00 00 00 00 A0 11 21 08"},
        {"non-holidays, the autumn months, every business day",
         CalendarText("SEPOCTNOVDEC", "DDDDDDD", std::string(31, 'N'), "HRRRR"),
         "00 00 AA AA AA AA AA AA AA 6A 55 00 0F"},
        {"repeated groups", CalendarText("AUGAUGSEP", "RDDDDDD", kD31, "DDDDD"),
         "03 00 00 00 00 00 00 00 00 00 00 80 01"},
    };
    // The other four special days have byte 10, one pair each with R as 1: RDRD gives 01 + 10 =
    // 11. A month is one bit from byte 11 on, January lowest: JAN and JUN give 01 + 20 = 21. A
    // month named twice sets the same bit, so AUGAUGSEP gives 80 01.
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.what);
        EligibilityBlock block{};
        EXPECT_EQ(PackRunCalendar(c.text, &block), 0);
        EXPECT_EQ(CalendarHex(block), c.bytes);
    }
}

TEST(PackRunCalendar, OnlySetsBitsAndPacksNothingFromAFaultyText) {
    EligibilityBlock block{};
    block.calendar.bytes[OPTION_BYTE] = TASK_BACKGROUND;
    // Seven weekday codes fill 14 of 16 bits, so the top pair of byte 1 belongs to no weekday. It
    // and the option bit must survive the pack.
    block.calendar.bytes[1] = 0xC0;
    ASSERT_EQ(PackRunCalendar(CalendarText("FEB", "DDDDDDD", kD31, "DDDDD"), &block), 0);
    EXPECT_EQ(CalendarHex(block), "00 C0 00 00 00 00 00 00 00 00 00 02 10");

    EligibilityBlock untouched{};
    // The only fault is the last special-day code, H for 15A, and still no weekday or month bit is
    // written: the text is checked before the first byte changes.
    EXPECT_EQ(PackRunCalendar(CalendarText("FEB", "RRRRRRR", kAllRun31, "DRDDH"), &untouched), RC_INVALID_STRING_VALUE);
    EXPECT_EQ(CalendarHex(untouched), "00 00 00 00 00 00 00 00 00 00 00 00 00");
}

struct RepackCase {
    const char* what;
    RunCalendarText text;
    uint32_t parts;
    const char* bytes;
};

TEST(RepackRunCalendar, KeepsEveryBitItDoesNotOwn) {
    // From all FF, a cleared bit shows what a part owns. The weekdays leave the top pair of byte
    // 1, the month days leave the L pair in byte 9, the months leave the upper half of byte 12. In
    // byte 10 the special days own just the low bit of each pair, so DDDD gives AA and DRDR gives
    // 02 + 0C + 20 + C0 = EE.
    const RepackCase cases[] = {
        {"weekdays", CalendarText("", "DDDDDDD", "", ""), CALENDAR_PART_WEEKDAYS,
         "00 C0 FF FF FF FF FF FF FF FF FF FF FF"},
        {"month days", CalendarText("", "", kD31, ""), CALENDAR_PART_MONTH_DAYS,
         "FF FF 00 00 00 00 00 00 00 C0 FF FF FF"},
        {"special days", CalendarText("", "", "", "DDDDD"), CALENDAR_PART_SPECIAL_DAYS,
         "FF FF FF FF FF FF FF FF FF 3F AA FF FF"},
        {"special days, some set", CalendarText("", "", "", "NDRDR"), CALENDAR_PART_SPECIAL_DAYS,
         "FF FF FF FF FF FF FF FF FF BF EE FF FF"},
        {"months", CalendarText("feb", "", "", ""), CALENDAR_PART_MONTHS, "FF FF FF FF FF FF FF FF FF FF FF 02 F0"},
        {"months and weekdays", CalendarText("MAROCT", "RDDDDDD", "", ""),
         CALENDAR_PART_MONTHS | CALENDAR_PART_WEEKDAYS, "03 C0 FF FF FF FF FF FF FF FF FF 04 F2"},
        {"everything", DefaultCalendarText(), CALENDAR_PART_ALL, "FF FF FF FF FF FF FF FF FF 3F AA FF FF"},
        {"nothing", CalendarText("", "", "", ""), 0, "FF FF FF FF FF FF FF FF FF FF FF FF FF"},
    };
    for (const RepackCase& c : cases) {
        SCOPED_TRACE(c.what);
        EligibilityBlock block{};
        memset(block.calendar.bytes, 0xFF, RunCalendar::kSize);
        EXPECT_EQ(RepackRunCalendar(c.text, &block, c.parts), 0);
        EXPECT_EQ(CalendarHex(block), c.bytes);
    }
}

TEST(RepackRunCalendar, ATaskKeepsItsOptionsAndLastDayAndAFaultChangesNothing) {
    EligibilityBlock block = DefaultEligibilityBlock();
    block.calendar.setLastDayCode(DAY_HOLIDAY);
    block.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION | TASK_CMD_FILE | TASK_WINDOW_SPANS_MIDNIGHT;
    block.calendar.bytes[SPECIAL_RULE_BYTE] = SPECIAL_RULE_15A;
    const EligibilityBlock before = block;

    ASSERT_EQ(RepackRunCalendar(CalendarText("JUL", "DRRRRRD", "", ""), &block,
                                CALENDAR_PART_MONTHS | CALENDAR_PART_WEEKDAYS),
              0);
    // DRRRRRD gives FC and 0F, and the kept top pair makes the second byte CF. The L code H stays
    // in 7F and the 15A rule in the first 40; JUL is the second 40. The last byte loses September
    // to December but keeps the three options as E0.
    EXPECT_EQ(CalendarHex(block), "FC CF FF FF FF FF FF FF FF 7F 40 40 E0");
    // The calendar is the block's first kSize bytes, so the compare from window on covers the
    // rest.
    EXPECT_EQ(memcmp(&block.window, &before.window, sizeof block - RunCalendar::kSize), 0);

    const EligibilityBlock repacked = block;
    // The month days are named too and are empty. Their length fault stops the repack before AUG
    // is written, so JUL stays.
    EXPECT_EQ(RepackRunCalendar(CalendarText("AUG", "DRRRRRD", "", ""), &block,
                                CALENDAR_PART_MONTHS | CALENDAR_PART_MONTH_DAYS),
              RC_INVALID_STRING_LENGTH);
    EXPECT_EQ(memcmp(&block, &repacked, sizeof block), 0);
}

TEST(RunCalendarParts, FromTheChangeWordsOfModifyRequests) {
    TaskChangeFlags task{};
    EXPECT_EQ(CalendarPartsOfTaskChange(task), 0u);
    task.months = 1;
    // A change word counts when it is not zero, whatever its value: -1 here, 7 for the queue
    // below.
    task.specialDayCodes = -1;
    task.program = 1;
    task.background = 1;
    EXPECT_EQ(CalendarPartsOfTaskChange(task), CALENDAR_PART_MONTHS | CALENDAR_PART_SPECIAL_DAYS);
    task.weekdayCodes = task.monthDayCodes = 1;
    EXPECT_EQ(CalendarPartsOfTaskChange(task), CALENDAR_PART_ALL);

    JobQueueChangeFlags queue{};
    queue.unused = 1;
    queue.description = 1;
    EXPECT_EQ(CalendarPartsOfJobQueueChange(queue), 0u);
    queue.weekdayCodes = 1;
    queue.monthDayCodes = 7;
    EXPECT_EQ(CalendarPartsOfJobQueueChange(queue), CALENDAR_PART_WEEKDAYS | CALENDAR_PART_MONTH_DAYS);
}

// Hours decide first, then minutes, then seconds: 8:01:00 to 8:00:59 spans although its seconds
// are fewer. Equal times do not span.
TEST(WindowSpansMidnight, SetExactlyWhenTheEarliestTimeIsLater) {
    struct Case {
        TimeOfDay earliest;
        TimeOfDay latest;
        bool spans;
    };
    const Case cases[] = {
        {{22, 0, 0}, {2, 0, 0}, true},
        {{8, 0, 0}, {8, 0, 0}, false},
        {{0, 0, 0}, {23, 59, 59}, false},
        {{23, 59, 59}, {0, 0, 0}, true},
        {{8, 0, 1}, {8, 0, 0}, true},
        {{8, 1, 0}, {8, 0, 59}, true},
        {{8, 0, 59}, {8, 1, 0}, false},
        {{7, 59, 59}, {8, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.earliest.hours << ":" << c.earliest.minutes << ":" << c.earliest.seconds
                                        << " to " << c.latest.hours << ":" << c.latest.minutes << ":"
                                        << c.latest.seconds);
        EXPECT_EQ(WindowSpansMidnight(c.earliest, c.latest), c.spans);
        // The bit follows the times whatever it was before; the other option bits stay.
        for (const uint8_t before : {uint8_t{0x0F}, uint8_t{0xFF}}) {
            EligibilityBlock block = DefaultEligibilityBlock();
            block.calendar.bytes[OPTION_BYTE] = before;
            block.earliestTime = c.earliest;
            block.latestTime = c.latest;
            UpdateWindowSpansMidnight(&block);
            // 0x0F starts with the midnight bit clear and 0xFF with it set, so each case meets the
            // bit both ways. The low four bits are months and must stay.
            const uint8_t others = before & static_cast<uint8_t>(~TASK_WINDOW_SPANS_MIDNIGHT);
            EXPECT_EQ(block.calendar.bytes[OPTION_BYTE], others | (c.spans ? TASK_WINDOW_SPANS_MIDNIGHT : 0));
        }
    }
}

TEST(WindowSpansMidnight, TheDefaultsOfANewRecordDoNotSpan) {
    const EligibilityBlock fresh = DefaultEligibilityBlock();
    EligibilityBlock block = fresh;
    // The whole block is compared, so the new record's bit must already agree with its default
    // times.
    UpdateWindowSpansMidnight(&block);
    EXPECT_EQ(memcmp(&block, &fresh, sizeof block), 0);
}

}  // namespace
