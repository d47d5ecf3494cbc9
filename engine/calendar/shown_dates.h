// Dates as the user reads and types them: stored dates are MM/DD/YYYY, and with the INTL option
// they are shown and typed as DD.MM.YYYY; a holiday of every year (year 0000) has no weekday.
#pragma once
#include <string>
#include <string_view>

#include "include/stored_records.h"

// A stored MM/DD/YYYY (or MM/DD/YY) date as it is shown: DD.MM.YYYY with international set,
// else as it stands. A text that is not in the USA layout is shown as it stands.
std::string ShownDateText(std::string_view usaDate, bool international);

// A typed date as it is stored: a DD.MM.YYYY text becomes MM/DD/YYYY; a text in the USA
// layout, or in neither, is left as it is for the date checks to judge.
std::string StoredDateText(std::string_view typed);

// Whether a holiday falls on its month and day in every year (its year is 0000).
bool IsYearlyHoliday(const HolidayRecord& holiday);

// The weekday a holiday shows: its three letters, or three blanks for a holiday of every year,
// whose stored weekday belongs to no real year.
std::string_view HolidayWeekdayShown(const HolidayRecord& holiday);
