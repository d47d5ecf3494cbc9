// Where each day code, month bit and option bit lies in the packed run calendar, checked
// against the bytes that the calendar tables give.
#include "include/run_calendar.h"

#include "golden.h"

namespace {

// A new task or job queue: bytes 0-8 all 0xFF (the unused bits 6-7 of byte 1 included), byte 9
// 0x3F, byte 10 0, byte 11 0xFF, byte 12 0x0F.
TEST(RunCalendar, DefaultsOfANewTaskOrJobQueue) {
    // Two bits per day put 3 (run) in each weekday and month day. Byte 9 is 0x3F because bits 0-5
    // hold days 29 to 31, while bits 6-7, the last-day code, stay 0. The earliest time, 00:00:00
    // at 40, needs no patch.
    const EligibilityBlock b = DefaultEligibilityBlock();
    const Bytes want = Image(64, {
        {0, Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0xFF, 0x0F})},
        {16, Le32(1)}, {20, Le32(1)}, {24, Le32(1993)},
        {28, Le32(12)}, {32, Le32(31)}, {36, Le32(2037)},
        {52, Le32(23)}, {56, Le32(59)}, {60, Le32(59)},
    });
    ExpectBytes(BytesOf(b), want);
}

TEST(RunCalendar, EachDayLiesInItsPair) {
    enum Kind { Weekday, MonthDay, LastDay, Month };
    struct Case {
        Kind kind;
        int index;
        uint8_t code;
        int byte;
        uint8_t value;
    };
    // Weekdays count from 0 and month days from 1. Day 15 is pair 14: byte 2 + 14 / 4 = 5, shift 2
    // * (14 % 4) = 4, so code 3 becomes 0x30. Months take one bit each, from byte 11 on.
    const Case cases[] = {
        {Weekday, 0, DAY_RUN, 0, 0x03},           // Sunday, bits 0-1
        {Weekday, 3, DAY_HOLIDAY, 0, 0x40},       // Wednesday, bits 6-7
        {Weekday, 4, DAY_NON_HOLIDAY, 1, 0x02},   // Thursday, byte 1 bits 0-1
        {Weekday, 6, DAY_RUN, 1, 0x30},           // Saturday, bits 4-5
        {MonthDay, 1, DAY_HOLIDAY, 2, 0x01},
        {MonthDay, 8, DAY_NON_HOLIDAY, 3, 0x80},
        {MonthDay, 15, DAY_RUN, 5, 0x30},
        {MonthDay, 29, DAY_RUN, 9, 0x03},
        {MonthDay, 31, DAY_NON_HOLIDAY, 9, 0x20},
        {LastDay, 0, DAY_HOLIDAY, 9, 0x40},
        {LastDay, 0, DAY_NON_HOLIDAY, 9, 0x80},
        {Month, 1, 1, 11, 0x01},
        {Month, 8, 1, 11, 0x80},
        {Month, 9, 1, 12, 0x01},
        {Month, 12, 1, 12, 0x08},
    };
    // Starting from a zero calendar and comparing all 13 bytes shows that a setter touches no
    // other byte; the getter must then return the same code.
    for (const Case& c : cases) {
        RunCalendar cal{};
        switch (c.kind) {
        case Weekday: cal.setWeekdayCode(c.index, c.code); break;
        case MonthDay: cal.setMonthDayCode(c.index, c.code); break;
        case LastDay: cal.setLastDayCode(c.code); break;
        case Month: cal.setMonthAllowed(c.index, true); break;
        }
        Bytes want(13, 0);
        want[c.byte] = c.value;
        // ExpectBytes names only the byte offset, so the trace tells which case failed.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << c.index);
        ExpectBytes(BytesOf(cal), want);
        switch (c.kind) {
        case Weekday: EXPECT_EQ(cal.weekdayCode(c.index), c.code); break;
        case MonthDay: EXPECT_EQ(cal.monthDayCode(c.index), c.code); break;
        case LastDay: EXPECT_EQ(cal.lastDayCode(), c.code); break;
        case Month: EXPECT_TRUE(cal.monthAllowed(c.index)); break;
        }
    }
}

TEST(RunCalendar, SettingOneDayKeepsItsNeighbours) {
    RunCalendar cal = DefaultEligibilityBlock().calendar;
    // OR keeps the month bits that share this byte: 0x0F becomes 0x8F, and clearing December
    // (0x08) below leaves 0x87.
    cal.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
    // Byte 9 goes from 0x3F to 0x0F when day 31 is cleared, then to 0xCF when the last-day pair is
    // set. Day 30, in bits 2-3, must survive both.
    cal.setMonthDayCode(31, DAY_DONT_RUN);
    cal.setLastDayCode(DAY_RUN);
    cal.setMonthAllowed(12, false);
    EXPECT_EQ(cal.bytes[9], 0xCF);
    EXPECT_EQ(cal.bytes[12], 0x87);
    EXPECT_EQ(cal.options(), TASK_INDEPENDENT_SESSION);
    EXPECT_EQ(cal.monthDayCode(30), DAY_RUN);
}

TEST(RunCalendar, CodeLetters) {
    // Letters are case-sensitive, and an unknown letter or the terminator gives -1.
    const std::pair<char, int> letters[] = {{'R', DAY_RUN}, {'H', DAY_HOLIDAY}, {'N', DAY_NON_HOLIDAY},
                                            {'D', DAY_DONT_RUN}, {'r', -1}, {'X', -1}, {'\0', -1}};
    for (auto [letter, code] : letters) {
        EXPECT_EQ(DayCodeFromLetter(letter), code) << letter;
        // Only real codes are converted back; the cast would turn -1 into 255.
        if (code >= 0) {
            EXPECT_EQ(DayCodeLetter(static_cast<uint8_t>(code)), letter);
        }
    }
}

}  // namespace
