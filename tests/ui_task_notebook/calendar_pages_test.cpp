// The calendar pages on their own, over a bare EligibilityBlock: round trips that keep every
// byte a page does not own, the slider code map, the day limit of the date fields, the
// midnight bit and the change notices.
#include <QSpinBox>

#include <cstring>
#include <memory>

#include "tests/ui_task_notebook/notebook_fixture.h"
#include "ui/notebooks/calendar_pages.h"

namespace tasknb_test {
namespace {

EligibilityBlock* BareBlock(uintptr_t record) {
    return reinterpret_cast<EligibilityBlock*>(record);
}

enum class PageKind { Months, DatesTimes, WeekDays, MonthDays, SpecialDays };

std::unique_ptr<CalendarPage> MakePage(PageKind kind, FakeNotebook* notebook = nullptr) {
    std::unique_ptr<CalendarPage> page;
    switch (kind) {
    case PageKind::Months: page = std::make_unique<MonthsPage>(&BareBlock); break;
    case PageKind::DatesTimes: page = std::make_unique<DatesTimesPage>(&BareBlock); break;
    case PageKind::WeekDays: page = std::make_unique<DayCodesPage>(DayCodesPage::Kind::WeekDays, &BareBlock); break;
    case PageKind::MonthDays: page = std::make_unique<DayCodesPage>(DayCodesPage::Kind::MonthDays, &BareBlock); break;
    default: page = std::make_unique<SpecialDaysPage>(&BareBlock); break;
    }
    if (notebook != nullptr) notebook->Attach(*page);
    return page;
}

void Send(MessageReceiver* page, uint32_t msg, uintptr_t mp1 = 0) {
    ASSERT_EQ(SendUserMessage(page->Handle(), UserMessage{msg, mp1, 0, {}}), 0);
}

EligibilityBlock Pattern(uint8_t seed) {
    EligibilityBlock b{};
    for (int i = 0; i < RunCalendar::kSize; ++i) b.calendar.bytes[i] = static_cast<uint8_t>(seed * (i + 7) + i * 37);
    // Byte 10 holds only the four business-day bits.
    b.calendar.bytes[SPECIAL_RULE_BYTE] &= SPECIAL_RULE_LB | SPECIAL_RULE_FB | SPECIAL_RULE_15B | SPECIAL_RULE_15A;
    b.window = static_cast<uint8_t>(seed & 3);
    b.earliestDate = {2, 29, 2024};
    b.latestDate = {static_cast<int32_t>(seed % 12 + 1), 28, 2037};
    b.earliestTime = {seed % 24, seed % 60, 59};
    b.latestTime = {(seed * 7) % 24, 0, 0};
    uint8_t& options = b.calendar.bytes[OPTION_BYTE];
    options = static_cast<uint8_t>(WindowSpansMidnight(b.earliestTime, b.latestTime)
                                       ? options | TASK_WINDOW_SPANS_MIDNIGHT
                                       : options & ~TASK_WINDOW_SPANS_MIDNIGHT);
    return b;
}

TEST(CalendarPageCodes, SliderPositionsAndCodes) {
    const struct {
        int position;
        uint8_t code;
    } kCases[] = {{0, DAY_DONT_RUN}, {1, DAY_RUN}, {2, DAY_HOLIDAY}, {3, DAY_NON_HOLIDAY}};
    for (const auto& c : kCases) {
        EXPECT_EQ(CodeOfSliderPosition(c.position), c.code) << c.position;
        EXPECT_EQ(SliderPositionOfCode(c.code), c.position) << c.position;
    }
}

TEST(CalendarPages, RoundTripsKeepEveryByte) {
    const PageKind kKinds[] = {PageKind::Months, PageKind::DatesTimes, PageKind::WeekDays, PageKind::MonthDays,
                               PageKind::SpecialDays};
    for (PageKind kind : kKinds) {
        auto page = MakePage(kind);
        for (uint8_t seed : {0x00, 0x13, 0x5A, 0xA5, 0xC3, 0xFF}) {
            const EligibilityBlock original = Pattern(seed);
            EligibilityBlock block = original;
            Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
            Send(page.get(), UM_STORE_PAGE);
            EXPECT_EQ(std::memcmp(&block, &original, sizeof block), 0) << static_cast<int>(kind) << " seed " << int(seed);
        }
    }
}

TEST(CalendarPages, EachPageStoresOnlyItsOwnBits) {
    // Load a page from one block, then store it into a block of other bytes: the bytes the page
    // owns come from the first, all others stay as the second had them. The Dates & Times page
    // stores only fields edited since its load, so with none edited it keeps the second's dates
    // and times, and its midnight bit follows those times.
    const EligibilityBlock from = Pattern(0x5A);
    const EligibilityBlock into = Pattern(0xA5);
    struct Owned {
        PageKind kind;
        uint8_t mask[RunCalendar::kSize];
    };
    const Owned kCases[] = {
        {PageKind::Months, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x0F}},
        {PageKind::DatesTimes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {PageKind::WeekDays, {0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {PageKind::MonthDays, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0}},
        {PageKind::SpecialDays, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0, 0}},
    };
    for (const Owned& c : kCases) {
        auto page = MakePage(c.kind);
        EligibilityBlock source = from;
        Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&source));
        EligibilityBlock target = into;
        // The page stores into the record it was loaded with: point it at the target by loading
        // nothing new (the controls keep the source's values).
        std::memcpy(&source, &target, sizeof target);
        Send(page.get(), UM_STORE_PAGE);
        for (int i = 0; i < RunCalendar::kSize; ++i) {
            const uint8_t expected = static_cast<uint8_t>((from.calendar.bytes[i] & c.mask[i]) | (into.calendar.bytes[i] & ~c.mask[i]));
            EXPECT_EQ(source.calendar.bytes[i], expected) << static_cast<int>(c.kind) << " byte " << i;
        }
        EXPECT_EQ(source.window, into.window);
        EXPECT_EQ(std::memcmp(&source.earliestDate, &into.earliestDate, 48), 0);
    }
}

TEST(CalendarPages, DatesAndTimesKeepEveryValueTheUserDidNotEdit) {
    // Stored values the fields could once not hold (years before 1993 or after 2037), and some
    // no field can show (a day past its month's length, which the requests take outside
    // 1970-2037; a month 0 and a time of 24:60:60 from an old file): a load and a store keep
    // them all; an edit of one field stores its date or time as the three fields show it, and
    // nothing else.
    struct Case {
        const char* name;
        CalendarDate earliest, latest;
        TimeOfDay earliestTime, latestTime;
        bool yearsShow;
    };
    const Case kCases[] = {
        {"ReachOfTheRequests", {1, 1, 1980}, {12, 31, 2060}, {0, 0, 0}, {23, 59, 59}, true},
        {"FirstAndLastYear", {1, 1, 0}, {12, 31, 9999}, {8, 0, 0}, {17, 0, 0}, true},
        {"DayPastItsMonth", {2, 30, 2050}, {4, 31, 1960}, {22, 0, 0}, {2, 0, 0}, true},
        {"NoSuchMonthOrTime", {0, 0, 1993}, {13, 99, 12000}, {24, 60, 60}, {-1, 0, 0}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto page = MakePage(PageKind::DatesTimes);
        EligibilityBlock block = DefaultEligibilityBlock();
        block.earliestDate = c.earliest;
        block.latestDate = c.latest;
        block.earliestTime = c.earliestTime;
        block.latestTime = c.latestTime;
        UpdateWindowSpansMidnight(&block);
        const EligibilityBlock stored = block;
        Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
        if (c.yearsShow) {
            EXPECT_EQ(page->SpinValue(632), c.earliest.year);
            EXPECT_EQ(page->SpinValue(635), c.latest.year);
        }
        Send(page.get(), UM_STORE_PAGE);
        EXPECT_EQ(std::memcmp(&block, &stored, sizeof block), 0);

        // The latest hour edited: only the latest time changes (all cases hold minutes and
        // seconds the fields show).
        Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
        page->SetSpinValue(639, page->SpinValue(639) == 5 ? 6 : 5);
        Send(page.get(), UM_STORE_PAGE);
        EligibilityBlock expected = stored;
        expected.latestTime.hours = page->SpinValue(639);
        UpdateWindowSpansMidnight(&expected);
        EXPECT_EQ(std::memcmp(&block, &expected, sizeof block), 0);
    }
    // The earliest month of 02/30/2050 (shown as 02/28/2050) edited to April: the date is
    // stored as the fields show it.
    auto page = MakePage(PageKind::DatesTimes);
    EligibilityBlock block = DefaultEligibilityBlock();
    block.earliestDate = {2, 30, 2050};
    Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    page->SetSpinValue(630, 4);
    Send(page.get(), UM_STORE_PAGE);
    EXPECT_EQ(block.earliestDate.month, 4);
    EXPECT_EQ(block.earliestDate.day, 28);
    EXPECT_EQ(block.earliestDate.year, 2050);
}

TEST(CalendarPages, LateMonthDaysAndTheLastDay) {
    auto page = MakePage(PageKind::MonthDays);
    auto special = MakePage(PageKind::SpecialDays);
    EligibilityBlock block = DefaultEligibilityBlock();   // 29-31 R, L D
    const uint8_t byte9 = block.calendar.bytes[9];
    Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    Send(special.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    for (int day = 29; day <= 31; ++day) EXPECT_EQ(page->SliderPosition(ID_MONTH_DAY_1 + day - 1), 1);
    EXPECT_EQ(special->SliderPosition(ID_LAST_DAY), 0);
    Send(page.get(), UM_STORE_PAGE);
    Send(special.get(), UM_STORE_PAGE);
    EXPECT_EQ(block.calendar.bytes[9], byte9);
    // The new task's weekday byte 1 has its two unused bits set: they stay.
    auto week = MakePage(PageKind::WeekDays);
    Send(week.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    for (int d = 0; d < 7; ++d) week->SetSliderPosition(ID_SUNDAY + d, 0);
    Send(week.get(), UM_STORE_PAGE);
    EXPECT_EQ(block.calendar.bytes[0], 0x00);
    EXPECT_EQ(block.calendar.bytes[1], 0xC0);
}

TEST(CalendarPages, FebruaryDayLimitFollowsTheYear) {
    auto page = MakePage(PageKind::DatesTimes);
    EligibilityBlock block = DefaultEligibilityBlock();
    Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    auto* day = page->ControlAs<QSpinBox>(631);
    const struct {
        int year;
        int limit;
    } kCases[] = {{2000, 29}, {2024, 29}, {2025, 28}, {2024, 29}};
    page->SetSpinValue(630, 2);
    for (const auto& c : kCases) {
        page->SetSpinValue(632, c.year);
        EXPECT_EQ(day->maximum(), c.limit) << c.year;
    }
    page->SetSpinValue(630, 4);
    EXPECT_EQ(day->maximum(), 30);
    // A loaded date is never clamped by the month or year that the fields held before.
    block.earliestDate = {2, 28, 2025};
    Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    block.earliestDate = {2, 29, 2024};
    block.latestDate = {2, 29, 2000};
    Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    EXPECT_EQ(page->SpinValue(631), 29);
    EXPECT_EQ(page->SpinValue(634), 29);
    Send(page.get(), UM_STORE_PAGE);
    EXPECT_EQ(block.earliestDate.day, 29);
    EXPECT_EQ(block.earliestDate.year, 2024);
    // Years run to 2037.
    EXPECT_EQ(page->ControlAs<QSpinBox>(632)->maximum(), kLastFieldYear);
    EXPECT_EQ(page->ControlAs<QSpinBox>(635)->minimum(), kFirstFieldYear);
}

TEST(CalendarPages, MidnightBitOnEveryStore) {
    auto page = MakePage(PageKind::DatesTimes);
    const struct {
        TimeOfDay earliest, latest;
        bool spans;
    } kCases[] = {{{22, 0, 0}, {2, 0, 0}, true},
                  {{2, 0, 0}, {22, 0, 0}, false},
                  {{8, 0, 0}, {8, 0, 0}, false},
                  {{8, 0, 1}, {8, 0, 0}, true},
                  {{8, 1, 0}, {8, 0, 59}, true}};
    for (const auto& c : kCases) {
        for (uint8_t others : {0x00, 0xBF}) {
            EligibilityBlock block = DefaultEligibilityBlock();
            block.calendar.bytes[OPTION_BYTE] = static_cast<uint8_t>(others | (c.spans ? 0 : TASK_WINDOW_SPANS_MIDNIGHT));
            block.earliestTime = c.earliest;
            block.latestTime = c.latest;
            Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
            Send(page.get(), UM_STORE_PAGE);
            EXPECT_EQ(block.calendar.bytes[OPTION_BYTE], others | (c.spans ? TASK_WINDOW_SPANS_MIDNIGHT : 0))
                << c.earliest.hours << " " << int(others);
        }
    }
}

TEST(CalendarPages, ChangeNoticesOnlyForUserEdits) {
    FakeNotebook notebook;
    EligibilityBlock block = DefaultEligibilityBlock();
    notebook.SetRecord(reinterpret_cast<uintptr_t>(&block));
    for (PageKind kind : {PageKind::Months, PageKind::DatesTimes, PageKind::WeekDays, PageKind::MonthDays,
                          PageKind::SpecialDays}) {
        auto page = MakePage(kind, &notebook);
        EligibilityBlock other = Pattern(0x5A);
        Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
        notebook.SetRecord(reinterpret_cast<uintptr_t>(&other));
        Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&other));
        Pump();
        EXPECT_EQ(notebook.Count(UM_TASK_RECORD_CHANGED), 0) << static_cast<int>(kind);
        notebook.SetRecord(reinterpret_cast<uintptr_t>(&block));
    }
    auto months = MakePage(PageKind::Months, &notebook);
    Send(months.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    months->ClickControl(ID_MONTH_JANUARY + 2);
    months->ClickControl(ID_MONTH_JANUARY + 2);
    Pump();
    EXPECT_TRUE(months->IsChecked(ID_MONTH_JANUARY + 2));   // March was set: two clicks leave it set
    months->ClickControl(ID_MONTH_JANUARY + 2);
    Pump();
    EXPECT_FALSE(months->IsChecked(ID_MONTH_JANUARY + 2));
    EXPECT_EQ(notebook.Count(UM_TASK_RECORD_CHANGED), 3);
    auto week = MakePage(PageKind::WeekDays, &notebook);
    Send(week.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    week->SetSliderPosition(ID_SUNDAY + 3, 2);
    Pump();
    EXPECT_EQ(notebook.Count(UM_TASK_RECORD_CHANGED), 4);
}

TEST(CalendarPages, NoStoreIntoARecordTheNotebookLetGo) {
    FakeNotebook notebook;
    EligibilityBlock block = DefaultEligibilityBlock();
    notebook.SetRecord(reinterpret_cast<uintptr_t>(&block));
    auto page = MakePage(PageKind::Months, &notebook);
    Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    page->SetChecked(ID_MONTH_JANUARY, false);
    notebook.SetRecord(0);
    Send(page.get(), UM_STORE_PAGE);
    EXPECT_TRUE(block.calendar.monthAllowed(1));
}

// Months, days, hours, minutes and seconds show two digits; the year shows four.
TEST(CalendarPages, DatesAndTimesShowTwoDigits) {
    auto page = MakePage(PageKind::DatesTimes);
    EligibilityBlock block = DefaultEligibilityBlock();
    block.earliestTime = {0, 5, 9};
    Send(page.get(), UM_INIT, reinterpret_cast<uintptr_t>(&block));
    const struct {
        int id;
        const char* text;
    } kFields[] = {{630, "01"}, {631, "01"}, {632, "1993"}, {636, "00"}, {637, "05"}, {638, "09"}, {641, "59"}};
    for (const auto& f : kFields) {
        EXPECT_EQ(page->ControlAs<QSpinBox>(f.id)->text().toStdString(), f.text) << f.id;
    }
}

}  // namespace
}  // namespace tasknb_test
