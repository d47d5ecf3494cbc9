// Holidays, business days and the special days of the month, with BUS DAYS and the holiday
// list set by each test: the system's own 2025 cases around the 15th and the month's ends,
// February of 2024, 2000 and 2100, yearly and exact-date holidays, a Saturday business day and
// the invalid-date answers.
#include "engine/calendar/business_days.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/calendar/date_text.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"

namespace {

constexpr uint8_t kMondayToFriday = 0x3E;
constexpr uint8_t kMondayToSaturday = 0x7E;

DATETIME Day(int year, int month, int day, int hours = 0) {
    DATETIME d{};
    d.year = static_cast<uint16_t>(year);
    d.month = static_cast<uint8_t>(month);
    d.day = static_cast<uint8_t>(day);
    d.hours = static_cast<uint8_t>(hours);
    d.timezone = -1;
    return d;
}

std::string MaskText(uint8_t mask) {
    std::string s;
    const std::pair<uint8_t, const char*> names[] = {{SPECIAL_DAY_FB, "FB"},   {SPECIAL_DAY_LB, "LB"},
                                                     {SPECIAL_DAY_15B, "15B"}, {SPECIAL_DAY_15A, "15A"},
                                                     {SPECIAL_DAY_L, "L"}};
    for (const auto& [bit, name] : names) {
        if (mask & bit) s += s.empty() ? name : std::string(" ") + name;
    }
    return s.empty() ? "-" : s;
}

class BusinessDays : public testing::Test {
protected:
    void SetUp() override {
        savedBusDays_ = gBusDays;
        savedIntl_ = gIntlDates;
        gBusDays = kMondayToFriday;
        gHolidayList = nullptr;
    }
    void TearDown() override {
        gHolidayList = nullptr;
        gBusDays = savedBusDays_;
        gIntlDates = savedIntl_;
    }

    void AddHoliday(const char* date, const char* name = "Holiday") {
        auto node = std::make_unique<HolidayNode>();
        SetPaddedText(node->rec.date, date);
        SetPaddedText(node->rec.name, name);
        AddHolidayAtHead(node.get());
        holidays_.push_back(std::move(node));
    }

    // The mask as the clock check leaves it for the reading of that day.
    std::string SpecialDays(const DATETIME& today) {
        gCurrentClockReading = today;
        gSpecialDayMask = 0xFF;
        ComputeSpecialDays();
        return MaskText(gSpecialDayMask.load());
    }

private:
    std::vector<std::unique_ptr<HolidayNode>> holidays_;
    uint8_t savedBusDays_ = 0;
    bool savedIntl_ = false;
};

struct SpecialCase {
    DATETIME today;
    const char* mask;
};

void ExpectSpecialDays(const std::vector<SpecialCase>& cases, const std::function<std::string(const DATETIME&)>& of) {
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.today.month) << "/" << int(c.today.day) << "/" << c.today.year);
        EXPECT_EQ(of(c.today), c.mask);
    }
}

TEST_F(BusinessDays, SpecialDaysOfMondayToFridayWithoutHolidays) {
    ExpectSpecialDays(
        {
            {Day(2025, 9, 1), "FB"},          // Monday the 1st
            {Day(2025, 9, 2), "-"},
            {Day(2025, 10, 1), "FB"},         // Wednesday the 1st
            {Day(2025, 10, 2), "-"},
            {Day(2025, 11, 1), "-"},          // Saturday the 1st: no business day, not the last
            {Day(2025, 11, 3), "FB"},         // Monday after a weekend that began the month
            {Day(2025, 10, 31), "LB L"},      // Friday the 31st
            {Day(2025, 11, 30), "L"},         // Sunday the 30th
            {Day(2025, 11, 28), "LB"},        // Friday before a weekend that ends the month
            {Day(2025, 11, 27), "-"},
            {Day(2025, 3, 14), "15B"},        // Friday the 14th
            {Day(2025, 3, 15), "-"},          // Saturday the 15th
            {Day(2025, 3, 13), "-"},
            {Day(2025, 3, 17), "15A"},        // Monday, the 16th a Sunday
            {Day(2025, 3, 18), "-"},
            {Day(2025, 10, 14), "15B"},       // Tuesday 14, Wednesday 15, Thursday 16
            {Day(2025, 10, 15), "15B 15A"},
            {Day(2025, 10, 16), "15A"},
            {Day(2025, 2, 28, 23), "LB L"},   // the time of the reading plays no part
            {Day(2024, 2, 29), "LB L"},       // 2024 is a leap year
            {Day(2024, 2, 28), "-"},
            {Day(2026, 2, 27), "LB"},         // Friday; February 2026 ends on a Saturday
            {Day(2026, 2, 28), "L"},
            {Day(2000, 2, 29), "LB L"},       // 2000 is a leap year, a Tuesday
            {Day(2000, 2, 28), "-"},
            // 2100 is no leap year, and outside the calendar's years: no business days
            // there, only L.
            {Day(2100, 2, 28), "L"},
            {Day(2100, 2, 29), "-"},
            {Day(2025, 13, 1), "-"},
            {Day(2025, 4, 31), "-"},
            {Day(2025, 4, 0), "-"},
        },
        [this](const DATETIME& d) { return SpecialDays(d); });
}

TEST_F(BusinessDays, HolidaysMoveTheSpecialDays) {
    AddHoliday("12/25/0000", "Christmas");   // every year
    AddHoliday("01/01/2026", "New Year");    // this year only
    AddHoliday("10/31/2025");
    AddHoliday("10/14/2025");
    AddHoliday("03/17/2025");
    ExpectSpecialDays(
        {
            {Day(2026, 1, 1), "-"},           // Thursday, a holiday
            {Day(2026, 1, 2), "FB"},          // the first business day moves to Friday
            {Day(2027, 1, 1), "FB"},          // the exact-date holiday is of 2026 only
            {Day(2025, 10, 31), "L"},         // a holiday Friday keeps only the last day
            {Day(2025, 10, 30), "LB"},        // and moves the last business day to Thursday
            {Day(2025, 10, 13), "15B"},       // the 14th is a holiday
            {Day(2025, 10, 14), "-"},
            {Day(2025, 10, 15), "15B 15A"},
            {Day(2025, 3, 17), "-"},          // Monday, a holiday
            {Day(2025, 3, 18), "15A"},
            {Day(2025, 12, 25), "-"},
            {Day(2030, 12, 24), "-"},         // Tuesday
            {Day(2030, 12, 31), "LB L"},
        },
        [this](const DATETIME& d) { return SpecialDays(d); });
    EXPECT_EQ(CheckBusinessDay("12/25/2025"), NOT_A_BUSINESS_DAY);
    EXPECT_EQ(CheckBusinessDay("12/25/2031"), NOT_A_BUSINESS_DAY);
    EXPECT_EQ(CheckBusinessDay("12/24/2025"), 3);
    EXPECT_EQ(CheckBusinessDay("01/01/2026"), NOT_A_BUSINESS_DAY);
    EXPECT_EQ(CheckBusinessDay("01/01/2027"), 5);
}

TEST_F(BusinessDays, ASaturdayBusinessDay) {
    gBusDays = kMondayToSaturday;
    ExpectSpecialDays(
        {
            {Day(2025, 11, 1), "FB"},         // Saturday the 1st
            {Day(2025, 11, 3), "-"},
            {Day(2025, 3, 15), "15B 15A"},    // Saturday the 15th
            {Day(2025, 3, 14), "15B"},        // Friday: the search before the 15th is empty
            {Day(2025, 5, 31), "LB L"},       // Saturday the 31st
            {Day(2025, 5, 30), "-"},
            {Day(2025, 11, 29), "LB"},        // Saturday before the last day, a Sunday
            {Day(2025, 11, 30), "L"},
        },
        [this](const DATETIME& d) { return SpecialDays(d); });
    EXPECT_EQ(CheckBusinessDay("11/01/2025"), 6);
    gBusDays = 0;
    EXPECT_EQ(SpecialDays(Day(2025, 10, 31)), "L");
}

TEST_F(BusinessDays, CheckBusinessDayAnswers) {
    AddHoliday("07/04/0000");
    const struct {
        const char* text;
        int32_t rc;
    } cases[] = {
        {"01/02/2026", 5},
        {"01/05/2026", 1},
        {"01/03/2026", NOT_A_BUSINESS_DAY},   // Saturday
        {"01/04/2026", NOT_A_BUSINESS_DAY},   // Sunday
        {"07/04/2025", NOT_A_BUSINESS_DAY},   // Friday, a yearly holiday
        {"01/01/1970", 4},
        {"12/31/2037", 4},
        {"1/2/2026", RC_INVALID_DATE},        // 9 characters
        {"02/30/2026", RC_INVALID_DATE},
        {"13/01/2026", RC_INVALID_DATE},
        {"02-03-2026", RC_INVALID_DATE},
        {"01/02/26", RC_INVALID_DATE},
        {"01/02/20266", RC_INVALID_DATE},
        {"", RC_INVALID_DATE},
        {"07/04/0000", RC_INVALID_DATE},      // no weekday outside the calendar's years
        {"12/31/1969", RC_INVALID_DATE},
        {"01/01/2038", RC_INVALID_DATE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char field[16] = {};
        strcpy(field, c.text);
        EXPECT_EQ(CheckBusinessDay(field), c.rc);
    }

    // A date that arrives without its terminator is read within its field.
    const char exact[10] = {'0', '1', '/', '0', '2', '/', '2', '0', '2', '6'};
    EXPECT_EQ(CheckBusinessDay(exact), 5);
    struct {
        char date[10];
        char next[2];
    } packed = {{'0', '1', '/', '0', '2', '/', '2', '0', '2', '6'}, {'7', '\0'}};
    EXPECT_EQ(CheckBusinessDay(packed.date, sizeof packed), RC_INVALID_DATE);
}

TEST_F(BusinessDays, HolidaysByDateOrByMonthAndDay) {
    AddHoliday("02/29/0000", "Leap day");
    AddHoliday("05/01/2025", "May Day");
    AddHoliday("12/24/1999", "Old");
    const struct {
        DATETIME reading;
        int32_t holiday;
    } cases[] = {
        {Day(2025, 5, 1, 13), 1}, {Day(2026, 5, 1), 0},  {Day(2024, 2, 29), 1}, {Day(2028, 2, 29), 1},
        {Day(2024, 2, 28), 0},    {Day(1999, 12, 24), 1}, {Day(2000, 12, 24), 0}, {Day(2025, 1, 5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.reading.month) << "/" << int(c.reading.day) << "/" << c.reading.year);
        EXPECT_EQ(IsHoliday(c.reading), c.holiday);
        gIntlDates = true;   // holidays are kept and compared in the USA form whatever INTL says
        EXPECT_EQ(IsHoliday(c.reading), c.holiday);
        gIntlDates = false;
    }
    gHolidayList = nullptr;
    EXPECT_EQ(IsHoliday(Day(2025, 5, 1)), 0);
}

TEST_F(BusinessDays, BusinessWeekdaysFollowBusDays) {
    const int16_t weekdays[] = {-1, 0, 1, 5, 6, 7, 255};
    const int32_t mondayToFriday[] = {0, 0, 1, 1, 0, 0, 0};
    const int32_t every[] = {0, 1, 1, 1, 1, 0, 0};
    for (size_t i = 0; i < std::size(weekdays); ++i) {
        gBusDays = kMondayToFriday;
        EXPECT_EQ(IsBusinessWeekday(weekdays[i]), mondayToFriday[i]) << weekdays[i];
        gBusDays = 0xFF;
        EXPECT_EQ(IsBusinessWeekday(weekdays[i]), every[i]) << weekdays[i];
    }
}

TEST(ParseDateToDateTime, FillsTheDateAndClearsTheRest) {
    DATETIME d;
    memset(&d, 0x55, sizeof d);
    ASSERT_EQ(ParseDateToDateTime("12/25/2025", &d, 4), 0);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 25);
    EXPECT_EQ(d.year, 2025);
    EXPECT_EQ(d.hours + d.minutes + d.seconds + d.hundredths + d.weekday, 0);
    EXPECT_EQ(d.timezone, -1);

    ASSERT_EQ(ParseDateToDateTime("12/25/2025", &d, 2), 0);
    EXPECT_EQ(d.year, 20);
    ASSERT_EQ(ParseDateToDateTime("07/04/0000", &d, 3), 0);   // any other count reads four digits
    EXPECT_EQ(d.year, 0);

    const DATETIME before = d;
    EXPECT_EQ(ParseDateToDateTime("12-25-2025", &d, 4), DATE_BAD_LAYOUT);
    EXPECT_EQ(ParseDateToDateTime("12/25/20", &d, 4), DATE_BAD_LAYOUT);
    const char cut[8] = {'1', '2', '/', '2', '5', '/', '2', '0'};
    EXPECT_EQ(ParseDateToDateTime(cut, &d, 4), DATE_BAD_LAYOUT);
    EXPECT_EQ(memcmp(&d, &before, sizeof d), 0);
}

}  // namespace
