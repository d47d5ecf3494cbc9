// The replacement-variable styles and the international texts of requests, as tables of the
// system's own examples, under UTC and under a zone with daylight saving.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/calendar/date_text.h"
#include "tests/engine_date/zone_fixture.h"

using DateStyles = InEachZone;
using TimeStyles = InEachZone;
using InternationalTexts = InEachZone;
// GoogleTest runs a parameterised suite only when it is instantiated under its own name. The three
// aliases name one fixture but form three suites, so each needs its line.
QEL_IN_EACH_ZONE(DateStyles);
QEL_IN_EACH_ZONE(TimeStyles);
QEL_IN_EACH_ZONE(InternationalTexts);

namespace {

// One row of a conversion table. A result of 1 means converted, even when both styles are the
// same; with any other code the expected text equals the given one, because a refused text must
// stay unchanged.
struct ConversionCase {
    const char* text;
    int32_t from;
    int32_t to;
    int32_t rc;
    const char* expected;
};

// Takes the conversion as a callable so that dates and times share one loop and the same check for
// writes past the end.
template <typename Convert>
void RunConversions(const ConversionCase* begin, const ConversionCase* end, Convert convert) {
    for (const ConversionCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(testing::Message() << c->text << " " << c->from << "->" << c->to);
        char text[16] = {};
        strcpy(text, c->text);
        // Marks all bytes behind the terminator, so a conversion that writes too far destroys a
        // mark.
        memset(text + strlen(text) + 1, '#', sizeof text - strlen(text) - 1);
        // The size passed is the text with its terminator and not the whole buffer, so the
        // conversion has to work within the room the text already takes.
        EXPECT_EQ(convert(text, strlen(c->text) + 1, c->from, c->to), c->rc);
        EXPECT_STREQ(text, c->expected);
        EXPECT_EQ(text[strlen(c->text) + 1], '#');  // nothing written past the terminator
    }
}

}  // namespace

// The length is judged before the layout: 3/5/96 has six characters and fails by length, while
// 3/5/1996 has the eight of a short date and fails by layout. Two-digit years stay two digits. The
// source layout is checked even when no change of style is asked for.
TEST_P(DateStyles, Convert) {
    const ConversionCase cases[] = {
        {"03/05/1996", DATE_STYLE_USA, DATE_STYLE_ISO, 1, "1996-03-05"},
        {"03/05/96", DATE_STYLE_USA, DATE_STYLE_ISO, 1, "96-03-05"},
        {"03/05/1996", DATE_STYLE_USA, DATE_STYLE_JIS, 1, "1996-03-05"},
        {"03/05/96", DATE_STYLE_USA, DATE_STYLE_EUR, 1, "05.03.96"},
        {"03/05/1996", DATE_STYLE_USA, DATE_STYLE_EUR, 1, "05.03.1996"},
        {"03/05/1996", DATE_STYLE_USA, DATE_STYLE_USA, 1, "03/05/1996"},
        {"05.03.1996", DATE_STYLE_EUR, DATE_STYLE_ISO, 1, "1996-03-05"},
        {"96-03-05", DATE_STYLE_ISO, DATE_STYLE_USA, 1, "03/05/96"},
        {"02/30/2025", DATE_STYLE_USA, DATE_STYLE_ISO, 1, "2025-02-30"},  // no calendar check
        {"3/5/96", DATE_STYLE_USA, DATE_STYLE_ISO, DATE_BAD_LENGTH, "3/5/96"},
        {"3/5/1996", DATE_STYLE_USA, DATE_STYLE_ISO, DATE_BAD_LAYOUT, "3/5/1996"},
        {"03/05/19961", DATE_STYLE_USA, DATE_STYLE_ISO, DATE_BAD_LENGTH, "03/05/19961"},
        {"03-05-1996", DATE_STYLE_USA, DATE_STYLE_ISO, DATE_BAD_LAYOUT, "03-05-1996"},
        {"1996-03-05", DATE_STYLE_USA, DATE_STYLE_USA, DATE_BAD_LAYOUT, "1996-03-05"},
        {"03/05/1996", DATE_STYLE_USA, 7, DATE_BAD_ARGUMENT, "03/05/1996"},
    };
    RunConversions(std::begin(cases), std::end(cases), [](char* t, size_t n, int32_t f, int32_t to) {
        return ConvertDateFormat(t, n, f, to);
    });
}

// The USA style replaces the seconds by AM or PM, so the text keeps its eight characters: 18:05:00
// becomes 06:05 PM. Hour 0 stays 00 and hour 12 stays 12. A five-character time has no room for
// the suffix, so 14:07 becomes just 02:07. The USA style is accepted as a target but not as a
// source.
TEST_P(TimeStyles, Convert) {
    const ConversionCase cases[] = {
        {"00:30:00", DATE_STYLE_JIS, DATE_STYLE_USA, 1, "00:30 AM"},
        {"12:15:00", DATE_STYLE_JIS, DATE_STYLE_USA, 1, "12:15 PM"},
        {"18:05:00", DATE_STYLE_JIS, DATE_STYLE_USA, 1, "06:05 PM"},
        {"14:07:09", DATE_STYLE_JIS, DATE_STYLE_USA, 1, "02:07 PM"},
        {"11:59:59", DATE_STYLE_JIS, DATE_STYLE_USA, 1, "11:59 AM"},
        {"14:07", DATE_STYLE_JIS, DATE_STYLE_USA, 1, "02:07"},
        {"00:30", DATE_STYLE_JIS, DATE_STYLE_USA, 1, "00:30"},
        {"14:07:09", DATE_STYLE_JIS, DATE_STYLE_ISO, 1, "14.07.09"},
        {"14:07", DATE_STYLE_JIS, DATE_STYLE_EUR, 1, "14.07"},
        {"14:07:09", DATE_STYLE_JIS, DATE_STYLE_JIS, 1, "14:07:09"},
        {"14.07.09", DATE_STYLE_ISO, DATE_STYLE_JIS, 1, "14:07:09"},
        {"14.07.09", DATE_STYLE_JIS, DATE_STYLE_ISO, DATE_BAD_LAYOUT, "14.07.09"},
        {"1:00", DATE_STYLE_JIS, DATE_STYLE_ISO, DATE_BAD_LENGTH, "1:00"},
        {"14:07:091", DATE_STYLE_JIS, DATE_STYLE_ISO, DATE_BAD_LENGTH, "14:07:091"},
        {"24:00:00", DATE_STYLE_JIS, DATE_STYLE_USA, DATE_BAD_LAYOUT, "24:00:00"},
        {"02:07 PM", DATE_STYLE_USA, DATE_STYLE_JIS, DATE_BAD_ARGUMENT, "02:07 PM"},
        {"14:07:09", DATE_STYLE_JIS, -1, DATE_BAD_ARGUMENT, "14:07:09"},
    };
    RunConversions(std::begin(cases), std::end(cases), [](char* t, size_t n, int32_t f, int32_t to) {
        return ConvertTimeFormat(t, n, f, to);
    });
}

// The result is 1 when the text was rewritten and 0 when it was left alone, which covers texts
// already in USA form, empty ones and ones of unexpected length. For dates the day and month also
// change places: 25.12.2024 becomes 12/25/2024.
TEST_P(InternationalTexts, DatesAndTimesOfRequests) {
    struct Case {
        const char* text;
        bool isDate;
        int32_t rc;
        const char* expected;
    };
    const Case cases[] = {
        {"25.12.2024", true, 1, "12/25/2024"},
        {"24.12.2025", true, 1, "12/24/2025"},
        {"12/25/2024", true, 0, "12/25/2024"},
        {"25.12", true, 1, "12/25"},  // too short to be a date, but never loses its terminator
        {"25.1", true, 0, "25.1"},
        {"", true, 0, ""},
        {"06.30.00", false, 1, "06:30:00"},
        {"06.30", false, 1, "06:30"},
        {"06:30:00", false, 0, "06:30:00"},
        {"6.30", false, 0, "6.30"},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[16];
        // The marks go in before the text is copied, so the byte right behind the terminator is
        // still a mark when the conversion starts.
        memset(text, '#', sizeof text);
        strcpy(text, c.text);
        const size_t size = strlen(c.text) + 1;
        EXPECT_EQ(c.isDate ? ConvertInternationalDate(text, size) : ConvertInternationalTime(text, size), c.rc);
        EXPECT_STREQ(text, c.expected);
        EXPECT_EQ(text[size], '#');
    }

    // The converted texts then pass the checks; without the conversion they fail them.
    char date[kDateTextSize] = "25.12.2024";
    // The checks accept only the USA separators, so a request's text has to be converted before it
    // is checked.
    EXPECT_EQ(DayOfWeekOfDate(date), DATE_BAD_LAYOUT);
    ConvertInternationalDate(date);
    // Weekdays count from Sunday as 0, so 3 is the Wednesday on which 12/25/2024 falls.
    EXPECT_EQ(DayOfWeekOfDate(date), 3);
    char time[kTimeTextSize] = "06.30";
    EXPECT_EQ(ValidateTime(time), TIME_BAD_LAYOUT);
    ConvertInternationalTime(time);
    EXPECT_EQ(ValidateTime(time), 0);
}

// Both fields are filled to their last character. The structure holds only character arrays, so
// they lie directly behind each other and a terminator written after one would land in the next.
TEST_P(InternationalTexts, FieldWithoutTerminatorStaysInsideIt) {
    struct {
        char date[10];
        char time[5];
        char after[3];
    } fields;
    memcpy(fields.date, "25.12.2024", 10);
    memcpy(fields.time, "06.30", 5);
    memcpy(fields.after, "...", 3);
    // Called without a size, the conversion takes it from the array, here 10 and then 5.
    EXPECT_EQ(ConvertInternationalDate(fields.date), 1);
    EXPECT_EQ(ConvertInternationalTime(fields.time), 1);
    // The length is given explicitly, because there is no terminator to stop at.
    EXPECT_EQ(std::string(fields.date, 10), "12/25/2024");
    EXPECT_EQ(std::string(fields.time, 5), "06:30");
    EXPECT_EQ(std::string(fields.after, 3), "...");
}
