// The five calendar pages of a record notebook (months, dates and times, weekdays, month days,
// special days). Each edits the EligibilityBlock of the record it is loaded with, through a
// function that finds the block in the record, and keeps every bit it does not own; so the
// Schedule Task and the Job Queue Configuration notebooks use the same pages.
#pragma once
#include <cstdint>

#include "engine/calendar/run_calendar.h"
#include "include/run_calendar.h"
#include "ui/notebooks/record_page.h"

// The block of run rules inside the record that UM_INIT carries (nullptr: none).
using BlockOfRecord = EligibilityBlock* (*)(uintptr_t record);

// A day code's slider position and back: 0 Don't Run (D), 1 Run (R), 2 Holiday (H),
// 3 Non-Holiday (N).
int SliderPositionOfCode(uint8_t code);
uint8_t CodeOfSliderPosition(int position);

// The years the date fields accept: every year a date text of four digits holds, as the
// requests accept them, so that any stored date shows as it is.
constexpr int kFirstFieldYear = 0;
constexpr int kLastFieldYear = 9999;

// Control ids.
constexpr int ID_MONTH_JANUARY = 587;                // to 598 December
constexpr int ID_EARLIEST_MONTH = 630;               // 630-641: the four rows of three fields
constexpr int ID_LATEST_DAY = 634;
constexpr int ID_SUNDAY = 652;                       // to 658 Saturday
constexpr int ID_MONTH_DAY_1 = 659;                  // to 689 day 31
constexpr int ID_LAST_DAY = 690;
constexpr int ID_SPECIAL_LB = 691;
constexpr int ID_SPECIAL_FB = 692;
constexpr int ID_SPECIAL_15B = 693;
constexpr int ID_SPECIAL_15A = 694;

class CalendarPage : public RecordPage {
public:
    CalendarPage(BlockOfRecord blockOf);

protected:
    void LoadRecord(uintptr_t record) override;
    void StoreRecord(uintptr_t record) override;
    virtual void LoadBlock(const EligibilityBlock& block) = 0;
    virtual void StoreBlock(EligibilityBlock& block) = 0;

private:
    BlockOfRecord blockOf_;
};

// "Valid Months": twelve buttons that each toggle on their own.
class MonthsPage : public CalendarPage {
public:
    MonthsPage(BlockOfRecord blockOf);

protected:
    void ControlNotified(int id, int code) override;
    void LoadBlock(const EligibilityBlock& block) override;
    void StoreBlock(EligibilityBlock& block) override;
};

// "Dates and Times": earliest and latest date (month, day, year) and time (hours, minutes,
// seconds); the day field follows the month's length; storing sets or clears the
// window-spans-midnight bit. Only a date or time the user changed since the last load is
// stored: one that the fields cannot show as it is (a day past its month's length, say) stays
// in the record as it is until one of its fields is edited.
class DatesTimesPage : public CalendarPage {
public:
    DatesTimesPage(BlockOfRecord blockOf);

protected:
    void ControlNotified(int id, int code) override;
    void LoadBlock(const EligibilityBlock& block) override;
    void StoreBlock(EligibilityBlock& block) override;

private:
    // The day limit of the date whose month field is monthId.
    void SetDayLimit(int monthId);

    // One bit per row of three fields (earliest date, latest date, earliest time, latest
    // time): changed since the last load.
    uint8_t editedRows_ = 0;
};

// Sliders of 2-bit day codes: the weekdays (first 652, 7 sliders) or the month days (first
// 659, 31 sliders).
class DayCodesPage : public CalendarPage {
public:
    enum class Kind { WeekDays, MonthDays };
    DayCodesPage(Kind kind, BlockOfRecord blockOf);

protected:
    void ControlNotified(int id, int code) override;
    void LoadBlock(const EligibilityBlock& block) override;
    void StoreBlock(EligibilityBlock& block) override;

private:
    Kind kind_;
};

// "Special Day of Month": the last day's code and the four business-day bits.
class SpecialDaysPage : public CalendarPage {
public:
    SpecialDaysPage(BlockOfRecord blockOf);

protected:
    void ControlNotified(int id, int code) override;
    void LoadBlock(const EligibilityBlock& block) override;
    void StoreBlock(EligibilityBlock& block) override;
};
