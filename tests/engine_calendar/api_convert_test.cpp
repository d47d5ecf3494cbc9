// The international date and time texts of arriving requests: which fields of which requests
// are rewritten, which are left alone, and that nothing is written outside a field.
#include "engine/calendar/api_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/calendar/date_text.h"
#include "include/fixed_text.h"

namespace {

// Builds zeroed requests, fills their fields with dotted dates (dd.mm.yyyy) and times (hh.mm.ss),
// and passes them to ConvertInternationalRequestTexts. The checks look at the returned count of
// rewritten fields and at the resulting USA texts (mm/dd/yyyy, hh:mm:ss); where nothing may
// change, the whole request is compared with a copy taken before the call. Zeroing the request
// first matters: fields that a test leaves alone are empty texts and clear change words.
ApiRequest Request(uint16_t code) {
    ApiRequest r;
    memset(&r, 0, sizeof r);
    r.requestCode = code;
    r.result = RC_PENDING;
    return r;
}

// The reference to an array keeps the field's size N, which a char pointer would lose.
template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(FieldText(field));
}

TEST(InternationalRequests, HolidayAndBusinessDayDates) {
    for (const uint16_t code : {REQ_ADD_HOLIDAY, REQ_REMOVE_HOLIDAY}) {
        ApiRequest r = Request(code);
        SetFieldText(r.data.holiday.date, "25.12.2024");
        // The name holds a dotted day and month of its own, and must come through as it was.
        SetFieldText(r.data.holiday.name, "Christmas 25.12");
        EXPECT_EQ(ConvertInternationalRequestTexts(&r, true), 1);
        EXPECT_EQ(Text(r.data.holiday.date), "12/25/2024");
        EXPECT_EQ(Text(r.data.holiday.name), "Christmas 25.12");
        // The rewritten text now reads as a date: 25 December 2024 is a Wednesday, day 3 counted
        // from Sunday as 0.
        EXPECT_EQ(DayOfWeekOfDate(r.data.holiday.date), 3);
    }

    ApiRequest r = Request(REQ_IS_BUSINESS_DAY);
    memcpy(r.data.text, "02.01.2026", 10);
    r.dataLength = 10;
    EXPECT_EQ(ConvertInternationalRequestTexts(&r, true), 1);
    // Eleven characters are compared, so the zero byte after the 10 of the date must still be
    // there.
    EXPECT_EQ(std::string(r.data.text, 11), std::string("01/02/2026\0", 11));
}

TEST(InternationalRequests, WithoutTheOptionOrWithUsaTextsNothingChanges) {
    ApiRequest dotted = Request(REQ_ADD_HOLIDAY);
    SetFieldText(dotted.data.holiday.date, "25.12.2024");
    const ApiRequest before = dotted;
    EXPECT_EQ(ConvertInternationalRequestTexts(&dotted, false), 0);
    EXPECT_EQ(memcmp(&dotted, &before, sizeof dotted), 0);
    // The dotted text is no date to the calendar until it is converted.
    EXPECT_EQ(DayOfWeekOfDate(dotted.data.holiday.date), DATE_BAD_LAYOUT);

    ApiRequest usa = Request(REQ_ADD_TASK);
    SetFieldText(usa.data.task.earliestDate, "12/25/2024");
    SetFieldText(usa.data.task.latestDate, kDefaultLatestDate);
    SetFieldText(usa.data.task.earliestTime, "06:30:00");
    SetFieldText(usa.data.task.latestTime, "23:59");
    const ApiRequest usaBefore = usa;
    EXPECT_EQ(ConvertInternationalRequestTexts(&usa, true), 0);
    EXPECT_EQ(memcmp(&usa, &usaBefore, sizeof usa), 0);
}

TEST(InternationalRequests, TaskAndJobQueueWindowsByTheirChangeWords) {
    struct Case {
        uint16_t code;
        int given;          // bit 0 earliest date, 1 latest date, 2 earliest time, 3 latest time
        int32_t converted;
    };
    // An add converts all four fields though no change word is set; a modify converts those whose
    // word is set. 0x5 has bits 0 and 2, the earliest date and the earliest time, hence 2.
    const Case cases[] = {
        {REQ_ADD_TASK, 0, 4}, {REQ_MODIFY_TASK, 0, 0}, {REQ_MODIFY_TASK, 0x5, 2}, {REQ_MODIFY_TASK, 0xF, 4},
        {REQ_ADD_JOB_QUEUE, 0, 4}, {REQ_MODIFY_JOB_QUEUE, 0x2, 1}, {REQ_MODIFY_JOB_QUEUE, 0xC, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " given " << c.given);
        ApiRequest r = Request(c.code);
        const bool task = c.code == REQ_ADD_TASK || c.code == REQ_MODIFY_TASK;
        char* eDate = task ? r.data.task.earliestDate : r.data.jobQueue.earliestDate;
        char* lDate = task ? r.data.task.latestDate : r.data.jobQueue.latestDate;
        char* eTime = task ? r.data.task.earliestTime : r.data.jobQueue.earliestTime;
        char* lTime = task ? r.data.task.latestTime : r.data.jobQueue.latestTime;
        strcpy(eDate, "01.02.1993");
        strcpy(lDate, "31.12.2037");
        strcpy(eTime, "06.30.00");
        strcpy(lTime, "22.15");
        if (task) {
            r.data.task.changeFlags.earliestDate = c.given & 1;
            r.data.task.changeFlags.latestDate = (c.given >> 1) & 1;
            r.data.task.changeFlags.earliestTime = (c.given >> 2) & 1;
            r.data.task.changeFlags.latestTime = (c.given >> 3) & 1;
        } else {
            r.data.jobQueue.changeFlags.earliestDate = c.given & 1;
            r.data.jobQueue.changeFlags.latestDate = (c.given >> 1) & 1;
            r.data.jobQueue.changeFlags.earliestTime = (c.given >> 2) & 1;
            r.data.jobQueue.changeFlags.latestTime = (c.given >> 3) & 1;
        }
        const bool add = c.code == REQ_ADD_TASK || c.code == REQ_ADD_JOB_QUEUE;
        // Tells whether a field should come out converted: each one for an add, by its bit for a
        // modify.
        const auto given = [&](int bit) { return add || (c.given >> bit) & 1; };

        EXPECT_EQ(ConvertInternationalRequestTexts(&r, true), c.converted);
        EXPECT_STREQ(eDate, given(0) ? "02/01/1993" : "01.02.1993");
        EXPECT_STREQ(lDate, given(1) ? "12/31/2037" : "31.12.2037");
        EXPECT_STREQ(eTime, given(2) ? "06:30:00" : "06.30.00");
        EXPECT_STREQ(lTime, given(3) ? "22:15" : "22.15");   // the 5-character time keeps its end
        if (given(3)) {
            EXPECT_EQ(ValidateTime(lTime, API_TIME_SIZE), 0);
        }
    }
}

TEST(InternationalRequests, OnlyAPeriodicEventHasADateAndATime) {
    ApiRequest periodic = Request(REQ_ADD_EVENT);
    periodic.data.event.typeLetter = EVENT_LETTER_PERIODIC;
    SetFieldText(periodic.data.event.parameters.periodic.baseDate, "24.12.2025");
    SetFieldText(periodic.data.event.parameters.periodic.baseTime, "18.05.00");
    EXPECT_EQ(ConvertInternationalRequestTexts(&periodic, true), 2);
    EXPECT_EQ(Text(periodic.data.event.parameters.periodic.baseDate), "12/24/2025");
    EXPECT_EQ(Text(periodic.data.event.parameters.periodic.baseTime), "18:05:00");

    // The same bytes of a file event are its file specification, of a job termination event the
    // watched task's name.
    for (const char type : {EVENT_LETTER_FILE_MODIFICATION, EVENT_LETTER_FILE_MISSING, EVENT_LETTER_JOB_TERMINATION,
                            EVENT_LETTER_SIGNAL}) {
        ApiRequest r = Request(REQ_ADD_EVENT);
        r.data.event.typeLetter = type;
        // The dots at offsets 2 and 5 stand where a dotted date has them, so only the event's type
        // tells these bytes from a date.
        memcpy(r.data.event.parameters.bytes, "ab.cd.efgh.ij.kl.mn.op", 22);
        const ApiRequest before = r;
        EXPECT_EQ(ConvertInternationalRequestTexts(&r, true), 0) << type;
        EXPECT_EQ(memcmp(&r, &before, sizeof r), 0) << type;
    }
}

TEST(InternationalRequests, OtherRequestsAndFieldsWithoutTerminatorsStayInsideTheirFields) {
    for (const uint16_t code : {REQ_STOP, REQ_ADD_TO_LOG, REQ_REMOVE_TASK, REQ_RESTART_PERIODIC_EVENT, uint16_t{4112},
                                uint16_t{9999}}) {
        ApiRequest r = Request(code);
        // The text starts with a well-formed dotted date, yet for these request codes it must not
        // be converted.
        memcpy(r.data.text, "25.12.2024 06.30.00", 19);
        const ApiRequest before = r;
        EXPECT_EQ(ConvertInternationalRequestTexts(&r, true), 0) << code;
        EXPECT_EQ(memcmp(&r, &before, sizeof r), 0) << code;
    }

    // Every date and time field of a task filled to its last byte: only the first six
    // characters of a date and the separators of a time are ever written.
    ApiRequest r = Request(REQ_ADD_TASK);
    memset(r.data.task.earliestDate, '9', sizeof r.data.task.earliestDate);
    // The field becomes 25.12.99999 with no terminator; day and month change places and the 9s
    // stay.
    memcpy(r.data.task.earliestDate, "25.12.", 6);
    memset(r.data.task.latestTime, '7', sizeof r.data.task.latestTime);
    // With the dot at offset 2 the text is 77.777777. The expected 77:77:777 shows that offset 5
    // becomes a colon too, though it held a 7 and not a dot; in the 22.15 of the window test that
    // offset is the terminator and stays.
    r.data.task.latestTime[2] = '.';
    memset(r.data.task.program, 'P', sizeof r.data.task.program);
    // The other two window fields are empty and do not count, so 2 is the date and the time filled
    // above.
    EXPECT_EQ(ConvertInternationalRequestTexts(&r, true), 2);
    EXPECT_EQ(std::string(r.data.task.earliestDate, 11), "12/25/99999");
    EXPECT_EQ(std::string(r.data.task.latestTime, 9), "77:77:777");
    EXPECT_EQ(std::string(r.data.task.program, 260), std::string(260, 'P'));
    // Conversion does not judge the text: the overlong date is still refused when read within its
    // field.
    EXPECT_EQ(DayOfWeekOfDate(r.data.task.earliestDate, API_DATE_SIZE), DATE_BAD_LENGTH);

    EXPECT_EQ(ConvertInternationalRequestTexts(nullptr, true), 0);
}

}  // namespace
