// The replacement variables of task parameters, their selectors, the cut after 259 characters
// and the ends of the text.
#include <gtest/gtest.h>

#include <string>

#include "dispatch_fixture.h"
#include "engine/start/replacement_vars.h"

using namespace dispatchtest;

namespace {

// Besides returning the text, this checks that the reported length equals the terminated length,
// so each row of the table also tests the return value. The lower-case default name lets a row
// tell !N, which gives NIGHTLY, from !n.
std::string Expand(const std::string& text, const DATETIME& now, bool holiday = false,
                   const std::string& task = "nightly") {
    char out[kExpandedParametersMax + 1];
    const size_t n = ExpandParameterText(text, task, now, holiday, out, sizeof out);
    EXPECT_EQ(n, std::strlen(out));
    return out;
}

TEST(ReplacementVariables, TableOfTheSystem) {
    // The arguments run month, day, year, hour, minute, second, weekday, with Sunday as 0, so the
    // last 2 is Tuesday.
    const DATETIME tuesday = Reading(3, 5, 1996, 14, 7, 9, 2);
    struct Case {
        const char* text;
        DATETIME now;
        bool holiday;
        const char* expected;
    };
    // An unknown selector vanishes with its variable (a!Dzb gives ab), an unknown variable letter
    // loses only its mark (!q gives q), and !! gives one mark. !X1 counts from Sunday as 1, so
    // weekday 3 gives 4 where !XN gives 3. In the 12-hour form 14 becomes 02, but hour 0 stays 00.
    const Case cases[] = {
        {"BACKUP !N !DU", tuesday, false, "BACKUP NIGHTLY 03/05/1996"},
        {"!n", tuesday, false, "nightly"},
        {"!Du", tuesday, false, "03/05/96"},
        {"!De, !DI, !Di", tuesday, false, "05.03.96, 1996-03-05, 96-03-05"},
        {"!DJ !Dj !DE", tuesday, false, "1996-03-05 96-03-05 05.03.1996"},
        {"!TU, !Tu, !TJ, !Te", tuesday, false, "02:07 PM, 02:07, 14:07:09, 14.07"},
        {"!TI !Ti !TE !Tj !Tz", tuesday, false, "14.07.09 14.07 14.07.09 14:07 14:07"},
        {"!TU", Reading(3, 5, 1996, 0, 30, 0, 2), false, "00:30 AM"},
        {"!TU", Reading(3, 5, 1996, 12, 15, 0, 2), false, "12:15 PM"},
        {"!X1, !XN, !Xf", Reading(3, 6, 1996, 8, 0, 0, 3), false, "4, 3, Wednesday"},
        {"!XA !Xa !XF !Xn", tuesday, false, "TUE Tue TUESDAY 2"},
        {"!XA!X1", Reading(3, 3, 1996, 8, 0, 0, 0), false, "SUN1"},
        {"!HN !Hn !HA !Ha", tuesday, true, "1 1 H h"},
        {"!HN !Hn !HA !Ha", tuesday, false, "0 0 N n"},
        {"a!Dzb, a!Xqb, a!Hzb", tuesday, false, "ab, ab, ab"},
        {"50%!!", tuesday, false, "50%!"},
        {"!q!", tuesday, false, "q"},
        {"run!", tuesday, false, "run"},
        {"run!D", tuesday, false, "run"},
        {"run!h", tuesday, false, "run"},
        {"", tuesday, false, ""},
        // The variable letters D, T, H and X in lower case act as their capitals.
        {"!dU !tJ !hA !xf", tuesday, true, "03/05/1996 14:07:09 H Tuesday"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Expand(c.text, c.now, c.holiday), c.expected) << c.text;
    }
}

TEST(ReplacementVariables, CutAfter259Characters) {
    const DATETIME now = Reading(3, 6, 1996, 8, 0, 0, 3);
    std::string text(230, 'a');
    for (int i = 0; i < 5; ++i) text += "!XF";   // 5 x WEDNESDAY = 45 characters
    // The input is 230 + 5 x 3 = 245 characters, so a cut at 259 can only come from the expanded
    // text, which would be 275 long.
    ASSERT_LT(text.size(), 260u);
    const std::string out = Expand(text, now);
    EXPECT_EQ(out.size(), 259u);
    // 259 - 230 leaves 29 characters: three whole names of 9 and the first 2 of the fourth.
    EXPECT_EQ(out, std::string(230, 'a') + "WEDNESDAYWEDNESDAYWEDNESDAYWE");

    // A smaller buffer is never overrun either.
    char small[8];
    // Eight bytes hold 7 characters and the terminator, and the returned length is what was
    // written, not what the full text would need.
    EXPECT_EQ(ExpandParameterText("!XF!XF", "t", now, false, small, sizeof small), 7u);
    EXPECT_STREQ(small, "WEDNESD");
}

TEST(ReplacementVariables, TextWithoutTerminatorIsReadWithinItsField) {
    const DATETIME now = Reading(3, 5, 1996, 14, 7, 9, 2);
    const char field[4] = {'a', 'b', '!', 'X'};   // ends in a variable without its selector
    char out[16];
    // The view carries the length because the array has no terminator; looking for the selector
    // after X would read past its end.
    ExpandParameterText(std::string_view(field, sizeof field), "t", now, false, out, sizeof out);
    EXPECT_STREQ(out, "ab");
}

class EntryExpansion : public EngineListsTest {};

// The entry's parameters are rewritten in place from one reading of the clock.
TEST_F(EntryExpansion, ParametersOfTheEntryFromOneClockReading) {
    // With the clock pinned, date, time and weekday can be compared exactly.
    SetClockForTesting([] { return Reading(12, 31, 2027, 23, 59, 59, 5); });
    QueuedTaskNode entry{};
    SetFieldText(entry.rec.name, "Backup");
    SetFieldText(entry.rec.parameters, "!N-!DI-!TJ-!XA-!HN");
    ExpandParameterVariables(&entry);
    EXPECT_EQ(FieldText(entry.rec.parameters), "BACKUP-2027-12-31-23:59:59-FRI-0");
}

}  // namespace
