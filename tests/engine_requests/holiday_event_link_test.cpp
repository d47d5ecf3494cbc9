// Holiday, event and link requests: their checks, what they keep in memory and write to
// QEL.DAT (the golden bytes of the 'H', 'E' and 'L' records), their log lines, and the timer
// thread of a periodic event.
#include "engine/checks/periodic_events.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/engine_requests/requests_fixture.h"

namespace requests_test {
namespace {

std::vector<uint8_t> TextBytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class HolidayEventLinkTest : public RequestsTest {
protected:
    // Makes the "Default" queue on the first call only, so a test can call this once per task. A
    // failing ASSERT here returns from the helper but not from the test that called it.
    void AddQueueAndTask(std::string_view task) {
        if (FindJobQueueByName("Default") == nullptr) {
            ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Default")), 0);
        }
        ASSERT_EQ(Serve(REQ_ADD_TASK, NewTask(task, program_)), 0);
    }
};

TEST_F(HolidayEventLinkTest, AnAddedHolidayIsWrittenAsItsGoldenBytesAndLogged) {
    ASSERT_EQ(Serve(REQ_ADD_HOLIDAY, NewHoliday("12/25/2025", "Xmas")), 0);
    ASSERT_NE(gHolidayList, nullptr);
    EXPECT_EQ(gHolidayCount, 1);
    EXPECT_EQ(gHolidayList->busy, 0);
    // The record holds 45 bytes without terminators: 10 for the date, 32 for the name and 3 for
    // the weekday. "Xmas" therefore carries 28 blanks before "THU".
    EXPECT_EQ(StoredAt(gHolidayList->dataOffset, 45),
              TextBytes("12/25/2025Xmas                            THU"));
    EXPECT_TRUE(Logged("Holiday added: Xmas                            THU"));
}

TEST_F(HolidayEventLinkTest, HolidayAddChecksAndTheYearlyAndInternationalForms) {
    struct Case {
        const char* date;
        bool intl;
        int32_t result;
        const char* stored;   // the stored date text when added
        const char* weekday;
    } cases[] = {
        {"02/30/2025", false, RC_INVALID_DATE, nullptr, nullptr},
        {"24.12.2025", false, RC_INVALID_DATE, nullptr, nullptr},
        {"12/24/25", false, RC_INVALID_DATE, nullptr, nullptr},   // kept as MM/DD/YYYY only
        {"", false, RC_INVALID_DATE, nullptr, nullptr},
        {"12/25/0000", false, 0, "12/25/0000", "SUN"},
        {"24.12.2025", true, 0, "12/24/2025", "WED"},
        {"12/24/2025", true, RC_DUPLICATE_DATE, nullptr, nullptr},
        {"01/01/2026", false, 0, "01/01/2026", "THU"},
    };
    // The cases share one list, so their order matters: "24.12.2025" is kept as 12/24/2025, and
    // the same day in the other form then counts as a duplicate.
    for (const Case& c : cases) {
        // The switch decides which forms are taken: "24.12.2025" is refused while it is off and
        // accepted while it is on. The form 12/24/2025 is still understood when it is on, as that
        // case ends in the duplicate answer and not in an invalid date.
        gIntlDates = c.intl;
        const int32_t count = gHolidayCount;
        EXPECT_EQ(Serve(REQ_ADD_HOLIDAY, NewHoliday(c.date, "Day")), c.result) << c.date;
        if (c.result == 0) {
            ASSERT_EQ(gHolidayCount, count + 1);
            // The holiday just added is expected at the head of the list. The lengths 10 and 3 are
            // given because the stored fields have no terminator to stop at.
            EXPECT_EQ(std::string(gHolidayList->rec.date, 10), c.stored);
            EXPECT_EQ(std::string(gHolidayList->rec.weekday, 3), c.weekday);
        } else {
            EXPECT_EQ(gHolidayCount, count) << c.date;
        }
    }
}

TEST_F(HolidayEventLinkTest, AHolidayNameWithoutTerminatorKeeps32CharactersAndRemoveFindsByEitherForm) {
    HolidayData holiday;
    // Filling the whole block with 'N' leaves no zero byte after the name, so the 32-character
    // limit has to come from the scheduler's copy and not from the text.
    std::memset(&holiday, 'N', sizeof holiday);
    std::memcpy(holiday.date, "12/24/2025XY", 12);   // no terminator in the date either
    ASSERT_EQ(Serve(REQ_ADD_HOLIDAY, holiday), 0);
    EXPECT_EQ(std::string(gHolidayList->rec.name, 32), std::string(32, 'N'));
    // The offset has to be taken now, since the node is gone from the list after the removal and
    // the file is looked at later.
    const int32_t at = gHolidayList->dataOffset;
    gIntlDates = true;
    // This date is well formed but was never added, so the answer concerns the holiday and not the
    // date. The empty names here and below show that the date alone picks the holiday.
    EXPECT_EQ(Serve(REQ_REMOVE_HOLIDAY, NewHoliday("12/25/2025", "")), RC_HOLIDAY_NOT_DEFINED);
    EXPECT_EQ(Serve(REQ_REMOVE_HOLIDAY, NewHoliday("24.12.2025", "")), 0);
    EXPECT_EQ(gHolidayList, nullptr);
    EXPECT_EQ(gHolidayCount, 0);
    // The name fills all its 32 characters, so the weekday follows it in the log line without a
    // blank.
    EXPECT_TRUE(Logged("Holiday deleted: " + std::string(32, 'N') + "WED"));
    const std::vector<uint8_t> file = FileBytes();
    // A removed record keeps its place in the file: the byte 8 before its data, ahead of the
    // record itself, now reads 'F'.
    EXPECT_EQ(file[static_cast<size_t>(at) - 8], 'F');
}

TEST_F(HolidayEventLinkTest, EventAddChecksInTheirOrder) {
    AddQueueAndTask("Watched");
    ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("Dup", 'S')), 0);
    // Builds a periodic event from the four values under test. Each case below spoils one of them
    // and keeps the others valid, so the answer can be traced to that value.
    auto periodic = [](const char* date, const char* time, int32_t count, char unit) {
        EventData e = NewEvent("Per", 'P');
        Put(e.parameters.periodic.baseDate, date);
        Put(e.parameters.periodic.baseTime, time);
        e.parameters.periodic.periodCount = count;
        e.parameters.periodic.periodUnit = unit;
        return e;
    };
    // A job event names its task, and the name is looked up when the event is added. "Watched"
    // exists, so the lookup fails on the name and not for want of tasks.
    EventData job = NewEvent("Job", 'J');
    Put(job.parameters.job.taskName, "Missing");
    struct Case {
        const char* what;
        EventData event;
        int32_t result;
    } cases[] = {
        {"no name", NewEvent("", 'S'), RC_EVENT_NAME_REQUIRED},
        {"duplicate before type", NewEvent("Dup", 'Q'), RC_DUPLICATE_EVENT},
        {"unknown type", NewEvent("New", 'Q'), RC_INVALID_EVENT_TYPE},
        {"lower-case type", NewEvent("New", 's'), RC_INVALID_EVENT_TYPE},
        {"job of a missing task", job, RC_TASK_NOT_FOUND},
        {"no such day", periodic("02/30/2025", "10:00:00", 1, 'H'), RC_INVALID_DATE},
        {"hour 25", periodic("02/03/2025", "25:00:00", 1, 'H'), RC_INVALID_TIME},
        {"count 0", periodic("02/03/2025", "10:00:00", 0, 'H'), RC_OUT_OF_RANGE},
        {"negative count", periodic("02/03/2025", "10:00:00", -5, 'M'), RC_OUT_OF_RANGE},
        {"unknown unit", periodic("02/03/2025", "10:00:00", 1, 'Y'), RC_OUT_OF_RANGE},
    };
    // The case with the name "Dup" and the type 'Q' breaks two rules, and its answer shows that
    // the duplicate check comes before the type check.
    for (const Case& c : cases) {
        EXPECT_EQ(Serve(REQ_ADD_EVENT, c.event), c.result) << c.what;
    }
    EXPECT_EQ(gEventCount, 1);
    // Refused adds use up no id: "Dup" got id 1 and the highest id is still 1 after ten refusals.
    EXPECT_EQ(gMaxEventId, 1);
}

TEST_F(HolidayEventLinkTest, EventsOfEveryTypeAreStoredAsTheirGoldenRecords) {
    AddQueueAndTask("Watched");
    const int32_t watchedId = gTaskList->rec.id;
    EventData job = NewEvent("Job", 'J');
    Put(job.description, "ends");
    job.resetOnRun = 1;
    Put(job.parameters.job.taskName, "Watched");
    job.parameters.job.lowReturnCode = 2;
    job.parameters.job.highReturnCode = 9;
    EventData file = NewEvent("File", 'F');
    Put(file.parameters.file.fileSpec, Path("later.txt"));
    file.parameters.file.changeCriteria = 0x05;
    file.parameters.file.availability = 619;
    EventData missing = NewEvent("Gone", 'M');
    Put(missing.parameters.file.fileSpec, Path("gone.txt"));
    EventData periodic = NewEvent("Per", 'P');
    // With gIntlDates on, the day comes first: "03.02.2025" has to be stored as {2, 3, 2025},
    // month first. The time "06.30" has no seconds and is stored as {6, 30, 0}.
    Put(periodic.parameters.periodic.baseDate, "03.02.2025");
    Put(periodic.parameters.periodic.baseTime, "06.30");
    periodic.parameters.periodic.periodCount = 2;
    periodic.parameters.periodic.periodUnit = 'D';
    gIntlDates = true;

    // The braces zero the fields that are not set below. The records are compared byte by byte, so
    // a field that a type does not use must be zero in the file too.
    EventRecord expected[4]{};
    for (auto& e : expected) e.resetOnRun = 0;
    expected[0].id = 1;
    SetFieldText(expected[0].name, "Job");
    SetFieldText(expected[0].description, "ends");
    expected[0].type = EVENT_JOB_TERMINATION;
    // The request names the task, but the record keeps its id.
    expected[0].taskId = watchedId;
    expected[0].lowReturnCode = 2;
    expected[0].highReturnCode = 9;
    expected[0].resetOnRun = 1;
    expected[1].id = 2;
    SetFieldText(expected[1].name, "File");
    expected[1].type = EVENT_FILE_MODIFICATION;
    SetFieldText(expected[1].fileSpec, Path("later.txt"));
    expected[1].changeCriteria = 0x05;
    expected[1].availability = 619;
    expected[2].id = 3;
    SetFieldText(expected[2].name, "Gone");
    expected[2].type = EVENT_FILE_MISSING;
    SetFieldText(expected[2].fileSpec, Path("gone.txt"));
    expected[3].id = 4;
    SetFieldText(expected[3].name, "Per");
    expected[3].type = EVENT_PERIODIC;
    expected[3].baseDate = {2, 3, 2025};
    expected[3].baseTime = {6, 30, 0};
    expected[3].periodCount = 2;
    expected[3].periodUnit = 'D';

    const EventData events[] = {job, file, missing, periodic};
    // The events must be sent in the order of the expected records, because the ids 1 to 4 are
    // given out as they arrive.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(Serve(REQ_ADD_EVENT, events[i]), 0) << i;
        // The latest event is at the head of the list, so its offset leads to the record just
        // written.
        EXPECT_EQ(StoredAt(gEventList->dataOffset, sizeof(EventRecord)), Bytes(expected[i])) << i;
        EXPECT_EQ(gEventList->busy, 0);
        EXPECT_TRUE(Logged("Event added: " + std::string(FieldText(expected[i].name))));
    }
    EXPECT_EQ(gEventCount, 4);
    // "Per" is at the head and "Gone" next to it. Of the four events just the periodic one has a
    // timer thread.
    EXPECT_NE(gEventList->timerThreadId, NO_TIMER_THREAD);
    EXPECT_EQ(gEventList->next->timerThreadId, NO_TIMER_THREAD);
    EXPECT_EQ(PeriodicEventThreadCount(), 1);

    // A restart replaces the timer; a signal event is left alone.
    const int32_t before = gEventList->timerThreadId;
    // The restart finds the event by its name. The type in the request is 0 and is not held
    // against it.
    EXPECT_EQ(Serve(REQ_RESTART_PERIODIC_EVENT, NewEvent("Per", 0)), 0);
    EXPECT_NE(gEventList->timerThreadId, before);
    EXPECT_NE(gEventList->timerThreadId, NO_TIMER_THREAD);
    // "Gone" is a file-missing event without a timer, and the request still answers 0.
    EXPECT_EQ(Serve(REQ_RESTART_PERIODIC_EVENT, NewEvent("Gone", 0)), 0);
    EXPECT_EQ(Serve(REQ_RESTART_PERIODIC_EVENT, NewEvent("Nope", 0)), RC_EVENT_NOT_FOUND);

    // Removing the periodic event ends its timer.
    EXPECT_EQ(ServeName(REQ_REMOVE_EVENT, "Per"), 0);
    // The count is read right after the answer, so the timer thread must have been taken out of it
    // before the request returns.
    EXPECT_EQ(PeriodicEventThreadCount(), 0);
    EXPECT_TRUE(Logged("Event deleted: Per"));
    EXPECT_EQ(ServeName(REQ_REMOVE_EVENT, "Per"), RC_EVENT_NOT_FOUND);
    EXPECT_EQ(gEventCount, 3);
}

TEST_F(HolidayEventLinkTest, LinksAreWrittenAsTheirGoldenBytesAndCheckedInOrder) {
    AddQueueAndTask("T1");
    EventData resetting = NewEvent("E1", 'S');
    // Any value but 0 will do here; 7 shows below that the link does not copy the number.
    resetting.resetOnRun = 7;
    ASSERT_EQ(Serve(REQ_ADD_EVENT, resetting), 0);
    ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("E2", 'S')), 0);

    // Both names are unknown and the answer is about the event, so the event is looked up before
    // the task.
    EXPECT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("T9", "E9")), RC_EVENT_NOT_FOUND);
    EXPECT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("T9", "E1")), RC_TASK_NOT_DEFINED);
    ASSERT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("T1", "E1")), 0);
    // Two little-endian ids come first, the task's and then the event's, both 1 here. Byte 9 comes
    // from the event's resetOnRun, with 7 turned into 1; for E2 below it is 0.
    const uint8_t golden1[12] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(StoredAt(gLinkList->dataOffset, 12), std::vector<uint8_t>(golden1, golden1 + 12));
    EXPECT_TRUE(Logged("Event E1 added for Task T1"));
    // The state is set by hand so that a refused second add can be seen to leave the existing link
    // as it was, and not to start it afresh with 0.
    gLinkList->rec.state = 1;
    EXPECT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("T1", "E1")), RC_LINK_EXISTS);
    EXPECT_EQ(gLinkList->rec.state, 1);
    ASSERT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("T1", "E2")), 0);
    const uint8_t golden2[12] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(StoredAt(gLinkList->dataOffset, 12), std::vector<uint8_t>(golden2, golden2 + 12));
    EXPECT_EQ(gLinkCount, 2);
    EXPECT_EQ(gTaskList->rec.linkCount, 2);

    EXPECT_EQ(Serve(REQ_REMOVE_TASK_EVENT_LINK, NewLink("T1", "E9")), RC_EVENT_NOT_FOUND);
    EXPECT_EQ(Serve(REQ_REMOVE_TASK_EVENT_LINK, NewLink("T9", "E2")), RC_TASK_NOT_DEFINED);
    // E3 exists but was never linked to T1, so the removal passes both name checks and fails on
    // the link itself.
    ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("E3", 'S')), 0);
    EXPECT_EQ(Serve(REQ_REMOVE_TASK_EVENT_LINK, NewLink("T1", "E3")), RC_LINK_NOT_DEFINED);
    EXPECT_EQ(Serve(REQ_REMOVE_TASK_EVENT_LINK, NewLink("T1", "E2")), 0);
    EXPECT_TRUE(Logged("Event E2 Removed from Task T1"));
    EXPECT_EQ(gLinkCount, 1);
    EXPECT_EQ(gTaskList->rec.linkCount, 1);
}

TEST_F(HolidayEventLinkTest, RemovingAnEventRemovesTheLinksOfEveryTaskAndTheFileStillLoads) {
    AddQueueAndTask("A");
    // The queue exists by now, so this call adds just the task.
    AddQueueAndTask("B");
    ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("Shared", 'S')), 0);
    ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("Other", 'S')), 0);
    for (const char* task : {"A", "B"}) ASSERT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink(task, "Shared")), 0);
    ASSERT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("A", "Other")), 0);
    ASSERT_EQ(ServeName(REQ_REMOVE_EVENT, "Shared"), 0);
    EXPECT_TRUE(Logged("Event Shared Removed from Task A"));
    EXPECT_TRUE(Logged("Event Shared Removed from Task B"));
    // Of the three links the two to "Shared" went with their event. What remains is the link from
    // A to "Other", so A counts 1 and B counts 0.
    EXPECT_EQ(gLinkCount, 1);
    EXPECT_EQ(FindTaskByName("A")->rec.linkCount, 1);
    EXPECT_EQ(FindTaskByName("B")->rec.linkCount, 0);

    // Loading the file again shows that the removed event and its links do not come back. The
    // lookups after it are made by name, since nodes found earlier may not outlive the reload.
    ASSERT_EQ(Reload(), 0);
    EXPECT_EQ(gEventCount, 1);
    EXPECT_EQ(gTaskCount, 2);
    EXPECT_EQ(gLinkCount, 1);
    ASSERT_NE(FindEventByName("Other"), nullptr);
    EXPECT_EQ(FindEventByName("Shared"), nullptr);
}

}  // namespace
}  // namespace requests_test
