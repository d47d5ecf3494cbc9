// Stored dates turned into the form the INTL option shows, typed dates back, and the weekday a
// holiday shows.
#include "engine/calendar/shown_dates.h"

#include "engine/calendar/date_text.h"

namespace {

constexpr size_t kLongDate = 10;

}  // namespace

std::string ShownDateText(std::string_view usaDate, bool international) {
    if (!international) return std::string(usaDate);
    char text[kLongDate + 1] = {};
    if (usaDate.size() > kLongDate) return std::string(usaDate);
    usaDate.copy(text, usaDate.size());
    // The year 0000 of a holiday of every year converts like any other: only the layout counts.
    if (ConvertDateFormat(text, DATE_STYLE_USA, DATE_STYLE_EUR) != 1) return std::string(usaDate);
    return text;
}

std::string StoredDateText(std::string_view typed) {
    char text[kLongDate + 1] = {};
    if (typed.size() > kLongDate) return std::string(typed);
    typed.copy(text, typed.size());
    (void)ConvertInternationalDate(text);   // 0: not the international layout, left as it is
    return text;
}

bool IsYearlyHoliday(const HolidayRecord& holiday) {
    return std::string_view(holiday.date + 6, 4) == "0000";
}

std::string_view HolidayWeekdayShown(const HolidayRecord& holiday) {
    if (IsYearlyHoliday(holiday)) return "   ";
    return std::string_view(holiday.weekday, HOLIDAY_WEEKDAY_SIZE);
}
