// Task requests: the add checks in their order, the golden 'T' record, the modify gated by its
// change words with the exact repack of each calendar section, and the remove.
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/engine_requests/requests_fixture.h"

namespace requests_test {
namespace {

// Sends add, modify and remove requests for tasks through Serve and compares the answer code with
// what the engine then holds: the node in the task list, the record bytes in the data file, the
// counts and the log. SetUp must first define two queues and an event, because tasks and links
// refer to these by name. A test fills a TaskData, sends it, then finds the node with
// FindTaskByName and uses its dataOffset to read the stored copy. The counts and lists are
// globals, so every check depends on the requests sent before it in the same test.
class TaskRequestsTest : public RequestsTest {
protected:
    void SetUp() override {
        RequestsTest::SetUp();
        // The order of the two queues matters: LongQueueNam is added second and so has id 2, which
        // the golden record expects as its jobQueueId.
        ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Default")), 0);
        ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("LongQueueNam")), 0);
        ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("Ev", 'S')), 0);
    }
    TaskData Task(std::string_view name = "T1") { return NewTask(name, program_); }
    int32_t Modify(const TaskData& data) { return Serve(REQ_MODIFY_TASK, data); }
};

TEST_F(TaskRequestsTest, AddRefusesInTheOrderOfItsChecks) {
    // Gives the duplicate row a name to collide with. It is also the one task that the count and
    // the highest id must still show after all the refusals.
    ASSERT_EQ(Serve(REQ_ADD_TASK, Task("Dup")), 0);
    using Change = void (*)(TaskData&, const std::string&);
    // Many rows break a second field that is checked later, so the answer proves the order as well
    // as the check. The row "runs 100" also has the earliest date "x": RC_OUT_OF_RANGE shows that
    // the run count is looked at before the dates, where RC_INVALID_DATE would show the reverse.
    struct Case {
        const char* what;
        Change change;
        int32_t result;
    } cases[] = {
        {"empty name", [](TaskData& t, const std::string&) { Put(t.name, ""); t.maxConcurrentRuns = 100; },
         RC_TASK_NAME_REQUIRED},
        {"duplicate", [](TaskData& t, const std::string&) { Put(t.name, "Dup"); t.maxConcurrentRuns = 100; },
         RC_DUPLICATE_TASK},
        {"runs 100", [](TaskData& t, const std::string&) { t.maxConcurrentRuns = 100; Put(t.earliestDate, "x"); },
         RC_OUT_OF_RANGE},
        {"runs -1", [](TaskData& t, const std::string&) { t.maxConcurrentRuns = -1; }, RC_OUT_OF_RANGE},
        {"earliest date", [](TaskData& t, const std::string&) { Put(t.earliestDate, "02/30/2025"); Put(t.earliestTime, "x"); },
         RC_INVALID_DATE},
        {"latest date", [](TaskData& t, const std::string&) { Put(t.latestDate, "25.12.2024"); }, RC_INVALID_DATE},
        {"earliest time", [](TaskData& t, const std::string&) { Put(t.earliestTime, "24:00:00"); Put(t.program, ""); },
         RC_INVALID_TIME},
        {"latest time", [](TaskData& t, const std::string&) { Put(t.latestTime, "12:60"); }, RC_INVALID_TIME},
        {"no program", [](TaskData& t, const std::string&) { Put(t.program, ""); }, RC_PROGRAM_NAME_REQUIRED},
        {"missing program before missing directory",
         [](TaskData& t, const std::string& dir) {
             // Both paths are missing, so only the order of the two checks decides which code
             // comes back.
             Put(t.program, dir + "/none");
             Put(t.workingDirectory, dir + "/nodir");
         },
         RC_PROGRAM_NOT_FOUND},
        {"program is a directory", [](TaskData& t, const std::string& dir) { Put(t.program, dir); },
         RC_PROGRAM_NOT_FOUND},
        {"missing directory", [](TaskData& t, const std::string& dir) { Put(t.workingDirectory, dir + "/nodir"); },
         RC_WORKDIR_NOT_FOUND},
        {"run option", [](TaskData& t, const std::string&) { t.runOption = 'r'; t.oqValue = 100; },
         RC_INVALID_PARAMETER_VALUE},
        {"oq 100", [](TaskData& t, const std::string&) { t.oqValue = 100; t.sessionType = 'Z'; }, RC_OUT_OF_RANGE},
        {"session type", [](TaskData& t, const std::string&) { t.sessionType = 'f'; Put(t.jobQueueName, ""); },
         RC_INVALID_SESSION_TYPE},
        {"no queue", [](TaskData& t, const std::string&) { Put(t.jobQueueName, ""); t.priority = 16; },
         RC_JOB_QUEUE_NAME_MISSING},
        {"queue prefix", [](TaskData& t, const std::string&) { Put(t.jobQueueName, "LongQueueN"); },
         RC_JOB_QUEUE_NOT_FOUND},
        {"priority 16", [](TaskData& t, const std::string&) { t.priority = 16; Put(t.eventNames[0], "None"); },
         RC_OUT_OF_RANGE},
        {"E2 missing, E1 present", [](TaskData& t, const std::string&) { Put(t.eventNames[0], "Ev"); Put(t.eventNames[1], "None"); },
         RC_EVENT_NOT_FOUND},
        {"E1 missing, E2 present", [](TaskData& t, const std::string&) { Put(t.eventNames[0], "None"); Put(t.eventNames[1], "Ev"); },
         RC_EVENT_NOT_FOUND},
        {"E5 missing", [](TaskData& t, const std::string&) { Put(t.eventNames[4], "ev"); Put(t.calendar.months, "XXX"); },
         RC_EVENT_NOT_FOUND},
        {"weekday length", [](TaskData& t, const std::string&) { Put(t.calendar.weekdayCodes, "RRR"); }, RC_INVALID_STRING_LENGTH},
        {"months value", [](TaskData& t, const std::string&) { Put(t.calendar.months, "JANFOO"); }, RC_INVALID_STRING_VALUE},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh request, so one row's faults never reach the next. All rows
        // share the name "New", which works only while every one is refused: an accepted row would
        // turn the later ones into duplicates.
        TaskData task = Task("New");
        c.change(task, dir_);
        EXPECT_EQ(Serve(REQ_ADD_TASK, task), c.result) << c.what;
    }
    EXPECT_EQ(gTaskCount, 1);
    // A refused add must not use up an id, so the highest is still that of "Dup".
    EXPECT_EQ(gMaxTaskId, 1);
    // A session type '-' and a task name of twelve characters are accepted.
    TaskData longest = Task("ABCDEFGHIJKL");
    // The add takes '-' as a session type, while a modify that names the field refuses it with
    // RC_INVALID_SESSION_TYPE.
    longest.sessionType = '-';
    EXPECT_EQ(Serve(REQ_ADD_TASK, longest), 0);
}

TEST_F(TaskRequestsTest, AnAddedTaskIsWrittenAsItsGoldenRecord) {
    TaskData data = Task("Golden");
    Put(data.description, "a description");
    data.maxConcurrentRuns = 3;
    Put(data.earliestDate, "02/03/2025");
    Put(data.latestDate, "12/31/2030");
    // A time may leave out its seconds: "22:00" is stored as {22, 0, 0}, while "02:00:30" keeps
    // its 30.
    Put(data.earliestTime, "22:00");
    Put(data.latestTime, "02:00:30");
    Put(data.parameters, "-x \"a b\"");
    Put(data.workingDirectory, dir_);
    data.runOption = 'S';
    data.oqValue = 42;
    data.sessionType = 'W';
    Put(data.jobQueueName, "LongQueueNam");
    data.priority = 7;
    Put(data.calendar.months, "janfeb");
    Put(data.calendar.weekdayCodes, "DRRRRRH");
    Put(data.calendar.specialDayCodes, "RRDDR");
    // A value other than 1 still counts as set: the 5 has to arrive as the single
    // TASK_INDEPENDENT_SESSION bit in calendar byte 12.
    data.independentSession = 5;
    data.commandFile = 1;
    data.background = 1;
    ASSERT_EQ(Serve(REQ_ADD_TASK, data), 0);

    // Starts from zeros, so a field not filled in below, such as linkCount, is expected as zero in
    // the file.
    TaskRecord expected{};
    expected.id = 1;
    SetFieldText(expected.name, "Golden");
    SetFieldText(expected.description, "a description");
    SetFieldText(expected.program, program_);
    SetFieldText(expected.parameters, "-x \"a b\"");
    SetFieldText(expected.workingDirectory, dir_);
    expected.runOption = 'S';
    expected.maxConcurrentRuns = 3;
    expected.oqValue = 42;
    expected.rules.earliestDate = {2, 3, 2025};
    expected.rules.latestDate = {12, 31, 2030};
    expected.rules.earliestTime = {22, 0, 0};
    expected.rules.latestTime = {2, 0, 30};
    expected.sessionType = 'W';
    expected.jobQueueId = 2;
    expected.priority = 7;
    TaskNode* task = FindTaskByName("Golden");
    ASSERT_NE(task, nullptr);
    // Taking the calendar from the node means the byte comparison proves only that file and memory
    // agree on it. Its actual bits are proved by the separate checks that follow.
    expected.rules.calendar = task->rec.rules.calendar;   // the packed calendar is checked below
    EXPECT_EQ(StoredAt(task->dataOffset, sizeof(TaskRecord)), Bytes(expected));
    const uint8_t* bytes = task->rec.rules.calendar.bytes;
    // One bit for each month from January up: "janfeb" gives 0x01 | 0x02 = 0x03, and lower case is
    // accepted.
    EXPECT_EQ(bytes[11], 0x03);
    // The high half of byte 12 holds the options. The midnight bit was not requested: it is
    // derived from the window, as 02:00:30 lies before 22:00:00 and so belongs to the next day.
    EXPECT_EQ(bytes[12] & 0xF0,
              TASK_INDEPENDENT_SESSION | TASK_CMD_FILE | TASK_BACKGROUND | TASK_WINDOW_SPANS_MIDNIGHT);
    EXPECT_EQ(bytes[12] & 0x0F, 0);
    EXPECT_EQ(bytes[10], 0x01 | 0x40);   // LB and 15A
    EXPECT_EQ(bytes[9] & 0xC0, 0xC0);
    EXPECT_EQ(task->busy, 0);
    EXPECT_EQ(task->rec.linkCount, 0);
    EXPECT_TRUE(Logged("Task added: Golden"));
}

TEST_F(TaskRequestsTest, AModifyChecksOnlyTheFieldsItsWordsName) {
    ASSERT_EQ(Serve(REQ_ADD_TASK, Task()), 0);
    // A copy of the record, not a reference, so that it keeps the state from before the modifies.
    const TaskRecord before = FindTaskByName("T1")->rec;
    using Change = void (*)(TaskData&, const std::string&);
    // The rows come in two sorts: a bad value whose change word is set is refused, and the same
    // kind of value without its word is ignored and answered 0. An oqValue of 150 appears both
    // ways.
    struct Case {
        const char* what;
        Change change;
        int32_t result;
    } cases[] = {
        {"unknown task", [](TaskData& t, const std::string&) { Put(t.name, "t1"); }, RC_TASK_NOT_DEFINED},
        {"oq 150 unchecked", [](TaskData& t, const std::string&) { t.oqValue = 150; }, 0},
        {"oq 150", [](TaskData& t, const std::string&) { t.oqValue = 150; t.changeFlags.oqValue = 1; }, RC_OUT_OF_RANGE},
        {"runs first", [](TaskData& t, const std::string&) {
             t.maxConcurrentRuns = 100; t.changeFlags.maxConcurrentRuns = 1;
             Put(t.earliestDate, "x"); t.changeFlags.earliestDate = 1; }, RC_OUT_OF_RANGE},
        {"latest time", [](TaskData& t, const std::string&) { Put(t.latestTime, "9"); t.changeFlags.latestTime = 1; },
         RC_INVALID_TIME},
        {"empty program", [](TaskData& t, const std::string&) { Put(t.program, ""); t.changeFlags.program = 1; },
         RC_PROGRAM_NAME_REQUIRED},
        {"empty program unchecked", [](TaskData& t, const std::string&) { Put(t.program, ""); }, 0},
        {"session '-'", [](TaskData& t, const std::string&) { t.sessionType = '-'; t.changeFlags.sessionType = 1; },
         RC_INVALID_SESSION_TYPE},
        {"queue missing", [](TaskData& t, const std::string&) { Put(t.jobQueueName, ""); t.changeFlags.jobQueueName = 1; },
         RC_JOB_QUEUE_NAME_MISSING},
        {"special days", [](TaskData& t, const std::string&) { Put(t.calendar.specialDayCodes, "RHDDD"); t.changeFlags.specialDayCodes = 1; },
         RC_INVALID_STRING_VALUE},
        {"months unchecked", [](TaskData& t, const std::string&) { Put(t.calendar.months, "XX"); }, 0},
    };
    for (const Case& c : cases) {
        TaskData task = Task();
        // Clears every change word, so that the only fields named are those the row itself sets.
        std::memset(&task.changeFlags, 0, sizeof task.changeFlags);
        c.change(task, dir_);
        EXPECT_EQ(Modify(task), c.result) << c.what;
        TaskRecord now = FindTaskByName("T1")->rec;
        // Holds for the accepted rows too: they name no field, so a result of 0 must still leave
        // the record byte for byte as it was.
        EXPECT_EQ(Bytes(now), Bytes(before)) << c.what;
    }
}

TEST_F(TaskRequestsTest, AWeekdayOnlyModifyKeepsEveryOtherBit) {
    TaskData data = Task();
    Put(data.calendar.months, "MARDEC");
    Put(data.calendar.monthDayCodes, "HNDRRRRRRRRRRRRRRRRRRRRRRRRRRRN");
    Put(data.calendar.specialDayCodes, "HRDRD");
    data.independentSession = 1;
    ASSERT_EQ(Serve(REQ_ADD_TASK, data), 0);
    TaskNode* task = FindTaskByName("T1");
    // Set straight in the node, since no request can reach these bits. Seven weekday codes of two
    // bits fill byte 0 and the low six bits of byte 1, which leaves the top two for a repack to
    // preserve.
    task->rec.rules.calendar.bytes[1] |= 0xC0;   // unused bits stay as they are
    // Must be a copy: the reference taken after the modify sees the live record, and two
    // references would compare the calendar with itself.
    const RunCalendar before = task->rec.rules.calendar;

    TaskData modify = Task();
    Put(modify.calendar.weekdayCodes, "DRRRRRD");
    Put(modify.calendar.months, "bad");   // not given: neither checked nor stored
    modify.changeFlags.weekdayCodes = 1;
    ASSERT_EQ(Modify(modify), 0);
    const RunCalendar& after = task->rec.rules.calendar;
    // Starts at 2 because bytes 0 and 1 carry the weekday codes, the only section this modify may
    // rewrite.
    for (int b = 2; b < 13; ++b) EXPECT_EQ(after.bytes[b], before.bytes[b]) << b;
    EXPECT_EQ(after.bytes[1] & 0xC0, 0xC0);
    // "DRRRRRD" has the same letter at both ends and another between, so days 0 and 6 must agree
    // and day 1 must differ. This tests the packing without naming the numeric codes.
    EXPECT_EQ(after.weekdayCode(0), after.weekdayCode(6));
    EXPECT_NE(after.weekdayCode(0), after.weekdayCode(1));
    for (int day = 1; day < 6; ++day) EXPECT_EQ(after.weekdayCode(day), before.weekdayCode(day));
    EXPECT_TRUE(Logged("Task modified: T1"));
}

TEST_F(TaskRequestsTest, TheMidnightBitFollowsTheTimesOfAModify) {
    TaskData data = Task();
    Put(data.earliestTime, "22:00:00");
    Put(data.latestTime, "02:00:00");
    ASSERT_EQ(Serve(REQ_ADD_TASK, data), 0);
    TaskNode* task = FindTaskByName("T1");
    EXPECT_NE(task->rec.rules.calendar.bytes[12] & TASK_WINDOW_SPANS_MIDNIGHT, 0);

    TaskData later = Task();
    Put(later.latestTime, "23:00:00");
    // Only the latest time is named, so the bit has to be worked out from the stored earliest time
    // and the new latest one: 22:00:00 to 23:00:00 stays within one day and clears it.
    later.changeFlags.latestTime = 1;
    ASSERT_EQ(Modify(later), 0);
    EXPECT_EQ(task->rec.rules.calendar.bytes[12] & TASK_WINDOW_SPANS_MIDNIGHT, 0);
    EXPECT_EQ(task->rec.rules.latestTime.hours, 23);

    TaskData earlier = Task();
    // One second before the stored 22:00:00, the nearest value that makes the window wrap again
    // and sets the bit.
    Put(earlier.latestTime, "21:59:59");
    earlier.changeFlags.latestTime = 1;
    ASSERT_EQ(Modify(earlier), 0);
    EXPECT_NE(task->rec.rules.calendar.bytes[12] & TASK_WINDOW_SPANS_MIDNIGHT, 0);
    // On disk too.
    TaskRecord stored{};
    const std::vector<uint8_t> bytes = StoredAt(task->dataOffset, sizeof stored);
    // Stops the test on a short read, as the memcpy below would otherwise run past the end of the
    // vector.
    ASSERT_EQ(bytes.size(), sizeof stored);
    std::memcpy(&stored, bytes.data(), sizeof stored);
    EXPECT_NE(stored.rules.calendar.bytes[12] & TASK_WINDOW_SPANS_MIDNIGHT, 0);
}

TEST_F(TaskRequestsTest, AModifySetsButNeverClearsTheIndependentAndCommandFileBits) {
    TaskData data = Task();
    data.independentSession = 1;
    ASSERT_EQ(Serve(REQ_ADD_TASK, data), 0);
    TaskNode* task = FindTaskByName("T1");
    TaskData modify = Task();
    modify.changeFlags.months = 1;
    Put(modify.calendar.months, "jan");
    // Takes effect although this test sets change words only for months and background: the
    // command file bit goes by the value alone.
    modify.commandFile = 1;
    modify.background = 1;
    modify.changeFlags.background = 1;
    ASSERT_EQ(Modify(modify), 0);
    const uint8_t options = task->rec.rules.calendar.bytes[12];
    // Left from the add. Repacking the months rewrites the low part of this same byte, so the
    // option bits beside them must survive.
    EXPECT_NE(options & TASK_INDEPENDENT_SESSION, 0);
    EXPECT_NE(options & TASK_CMD_FILE, 0);
    EXPECT_EQ(options & TASK_BACKGROUND, 0);
    EXPECT_EQ(task->rec.rules.calendar.bytes[11], 0x01);
    EXPECT_EQ(options & 0x0F, 0);
}

TEST_F(TaskRequestsTest, RemoveIsRefusedWhileAJobTerminationEventWatchesTheTask) {
    ASSERT_EQ(Serve(REQ_ADD_TASK, Task("Watched")), 0);
    EventData job = NewEvent("Ends", 'J');
    // The event refers to the task by its name, and this is what makes the remove answer
    // RC_TASK_IS_DEPENDENCY.
    Put(job.parameters.job.taskName, "Watched");
    ASSERT_EQ(Serve(REQ_ADD_EVENT, job), 0);
    // An ordinary link does not block the remove. It is here to show that a refused remove keeps
    // it and a successful one takes it along.
    ASSERT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("Watched", "Ev")), 0);
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "Watched"), RC_TASK_IS_DEPENDENCY);
    EXPECT_EQ(gTaskCount, 1);
    EXPECT_EQ(gLinkCount, 1);
    EXPECT_EQ(gEventCount, 2);
    // Names are matched by case, so "watched" is an unknown task and not the one in use.
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "watched"), RC_TASK_NOT_DEFINED);

    ASSERT_EQ(ServeName(REQ_REMOVE_EVENT, "Ends"), 0);
    // Read before the remove, because afterwards there is no node left to ask for the offset.
    const int32_t at = FindTaskByName("Watched")->dataOffset;
    ASSERT_EQ(ServeName(REQ_REMOVE_TASK, "Watched"), 0);
    EXPECT_EQ(gTaskCount, 0);
    EXPECT_EQ(gLinkCount, 0);
    EXPECT_EQ(gLinkList, nullptr);
    EXPECT_TRUE(Logged("Event Ev Removed from Task Watched"));
    EXPECT_TRUE(Logged("Task deleted: Watched"));
    // dataOffset points behind the eight-byte record header, whose first byte is the kind, so the
    // kind is at offset minus 8. 'F' marks the space as free.
    EXPECT_EQ(FileBytes()[static_cast<size_t>(at) - 8], 'F');
    // Loading the file again shows that the removal also reached the disk, and that both queues
    // and the event "Ev" were left alone.
    ASSERT_EQ(Reload(), 0);
    EXPECT_EQ(gTaskCount, 0);
    EXPECT_EQ(gJobQueueCount, 2);
    EXPECT_EQ(gEventCount, 1);
}

}  // namespace
}  // namespace requests_test
