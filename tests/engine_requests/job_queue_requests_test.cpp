// Job queue requests: the add checks in their order, the golden 'Q' record, the modify gated by
// its change words, remove, block letters and the two flushes.
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/engine_requests/requests_fixture.h"

namespace requests_test {
namespace {

TEST_F(RequestsTest, JobQueueAddRefusesInTheOrderOfItsChecks) {
    // The "duplicate" case needs this queue, and it is the one queue that may be left at the end.
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Dup")), 0);
    using Change = void (*)(JobQueueData&);
    // Most cases carry a second fault that belongs to a later check, so the answer tells which
    // check ran first. "max 100" also has the earliest date "x", yet RC_OUT_OF_RANGE is expected.
    struct Case {
        const char* what;
        Change change;
        int32_t result;
    } cases[] = {
        {"empty name", [](JobQueueData& q) { Put(q.name, ""); q.maxRunningTasks = 100; }, RC_JOBQ_NAME_REQUIRED},
        {"duplicate", [](JobQueueData& q) { Put(q.name, "Dup"); q.maxRunningTasks = 100; }, RC_DUPLICATE_JOBQ},
        {"max 100", [](JobQueueData& q) { q.maxRunningTasks = 100; Put(q.earliestDate, "x"); }, RC_OUT_OF_RANGE},
        {"latest date", [](JobQueueData& q) { Put(q.latestDate, "13/01/2024"); Put(q.earliestTime, "x"); }, RC_INVALID_DATE},
        {"earliest time", [](JobQueueData& q) { Put(q.earliestTime, "10:61:00"); q.priorityDelta = 32; }, RC_INVALID_TIME},
        {"delta 32", [](JobQueueData& q) { q.priorityDelta = 32; q.priorityClass = 'X'; }, RC_OUT_OF_RANGE},
        {"delta -32", [](JobQueueData& q) { q.priorityDelta = -32; }, RC_OUT_OF_RANGE},
        {"class", [](JobQueueData& q) { q.priorityClass = 'r'; Put(q.calendar.weekdayCodes, "R"); }, RC_INVALID_PRIORITY_CLASS},
        {"weekdays", [](JobQueueData& q) { Put(q.calendar.weekdayCodes, "RRRRRRX"); }, RC_INVALID_STRING_VALUE},
        {"month days", [](JobQueueData& q) { Put(q.calendar.monthDayCodes, "RR"); }, RC_INVALID_STRING_LENGTH},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh valid queue, so no fault is carried over from the case
        // before.
        JobQueueData queue = NewQueue("New");
        c.change(queue);
        EXPECT_EQ(Serve(REQ_ADD_JOB_QUEUE, queue), c.result) << c.what;
    }
    EXPECT_EQ(gJobQueueCount, 1);
    // The refused queues took no id, so the next one to be added could still get 2.
    EXPECT_EQ(gMaxJobQueueId, 1);
}

TEST_F(RequestsTest, AnAddedJobQueueIsWrittenAsItsGoldenRecord) {
    JobQueueData data = NewQueue("Nightly");
    Put(data.description, "night work");
    // An add keeps this number as it is given: the record below expects 7, not 1.
    data.blocked = 7;
    data.maxRunningTasks = 4;
    Put(data.earliestDate, "01/02/2024");
    Put(data.latestDate, "12/31/2029");
    Put(data.earliestTime, "20:00:00");
    Put(data.latestTime, "06:15:00");
    data.priorityClass = 'I';
    // This is the lowest value accepted; the test above has -32 and 32 refused.
    data.priorityDelta = -31;
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, data), 0);
    JobQueueNode* queue = FindJobQueueByName("Nightly");
    ASSERT_NE(queue, nullptr);
    JobQueueRecord expected{};
    expected.id = 1;
    SetFieldText(expected.name, "Nightly");
    SetFieldText(expected.description, "night work");
    expected.blocked = 7;
    expected.maxRunningTasks = 4;
    expected.rules.earliestDate = {1, 2, 2024};
    expected.rules.latestDate = {12, 31, 2029};
    expected.rules.earliestTime = {20, 0, 0};
    expected.rules.latestTime = {6, 15, 0};
    expected.priorityClass = 'I';
    expected.priorityDelta = -31;
    // The library's default calendar: every month, every weekday and month day, no special day.
    for (int b = 0; b < 9; ++b) expected.rules.calendar.bytes[b] = queue->rec.rules.calendar.bytes[b];
    // Bytes 0 to 9 are taken from the queue itself, so the comparison below says nothing about
    // their values beyond file and memory agreeing. Bytes 10 to 12 are the ones this test fixes.
    expected.rules.calendar.bytes[9] = queue->rec.rules.calendar.bytes[9];
    // The months take one bit each: eight in byte 11 and four in the low half of byte 12. All
    // twelve set give 0xFF and 0x0F.
    expected.rules.calendar.bytes[11] = 0xFF;
    // The window runs from 20:00:00 to 06:15:00, and because its end is earlier in the day than
    // its start the midnight flag is set as well.
    expected.rules.calendar.bytes[12] = 0x0F | TASK_WINDOW_SPANS_MIDNIGHT;
    // Whole records are compared, so an unexpected byte in any field, or between fields, makes the
    // test fail.
    EXPECT_EQ(StoredAt(queue->dataOffset, sizeof(JobQueueRecord)), Bytes(expected));
    EXPECT_EQ(queue->rec.rules.calendar.bytes[10], 0);
    EXPECT_EQ(queue->busy, 0);
    EXPECT_EQ(queue->open, 0);
    EXPECT_TRUE(Logged("JobQ added: Nightly"));
}

TEST_F(RequestsTest, JobQueueModifyChangesOnlyWhatItsWordsName) {
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Q")), 0);
    JobQueueNode* queue = FindJobQueueByName("Q");
    // This is a copy and not a reference, so it still holds the old values after the queue is
    // modified.
    const JobQueueRecord before = queue->rec;
    // Two values are out of bounds and both have their change word set. The range is checked
    // first; once its word is cleared, the same bad number is passed over and the priority class
    // is refused instead.
    JobQueueData refused = NewQueue("Q");
    refused.maxRunningTasks = 100;
    refused.changeFlags.maxRunningTasks = 1;
    refused.priorityClass = 'Z';
    refused.changeFlags.priorityClass = 1;
    EXPECT_EQ(Serve(REQ_MODIFY_JOB_QUEUE, refused), RC_OUT_OF_RANGE);
    refused.changeFlags.maxRunningTasks = 0;
    EXPECT_EQ(Serve(REQ_MODIFY_JOB_QUEUE, refused), RC_INVALID_PRIORITY_CLASS);
    // A refused modify must leave the record untouched in every byte, not just in the field that
    // was refused.
    EXPECT_EQ(Bytes(queue->rec), Bytes(before));
    // Queue names are matched with their case: "q" does not find "Q".
    EXPECT_EQ(Serve(REQ_MODIFY_JOB_QUEUE, NewQueue("q")), RC_JOBQ_NOT_DEFINED);

    JobQueueData modify = NewQueue("Q");
    modify.blocked = 7;
    modify.changeFlags.blocked = 1;
    // The time may be given without seconds.
    Put(modify.earliestTime, "23:00");
    modify.changeFlags.earliestTime = 1;
    Put(modify.calendar.months, "sepdec");
    modify.changeFlags.months = 1;
    // The text is filled in but its change word stays 0, so the stored description must remain
    // empty.
    Put(modify.description, "not given");
    modify.priorityDelta = 99;   // not given: not checked
    ASSERT_EQ(Serve(REQ_MODIFY_JOB_QUEUE, modify), 0);
    EXPECT_EQ(queue->rec.blocked, 7);
    EXPECT_EQ(queue->rec.rules.earliestTime.hours, 23);
    // September is bit 0 of byte 12 and December bit 3. Byte 11 holds January to August, so
    // "sepdec" clears all of it.
    EXPECT_EQ(queue->rec.rules.calendar.bytes[11], 0x00);
    EXPECT_EQ(queue->rec.rules.calendar.bytes[12], 0x01 | 0x08);   // 23:00 to 23:59:59 stays within a day
    EXPECT_EQ(FieldText(queue->rec.description), "");
    EXPECT_EQ(queue->rec.priorityDelta, 0);
    // Bytes 0 to 10 hold the rest of the calendar, which no change word names, so they must equal
    // the copy taken before.
    for (int b = 0; b < 11; ++b) EXPECT_EQ(queue->rec.rules.calendar.bytes[b], before.rules.calendar.bytes[b]);
    EXPECT_TRUE(Logged("JobQ modified: Q"));
}

TEST_F(RequestsTest, AQueueInUseIsKeptUntilItsTaskMovesThenRemovedWithItsWaitingTasks) {
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Default")), 0);
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Other")), 0);
    ASSERT_EQ(Serve(REQ_ADD_TASK, NewTask("T", program_)), 0);
    JobQueueNode* queue = FindJobQueueByName("Default");
    // A waiting entry is put in by hand. It shows later that waiting entries do not keep a queue
    // from being removed.
    AddWaiting(queue, FindTaskByName("T"), 1);
    // Task T is defined on this queue, and that is what makes it in use.
    EXPECT_EQ(ServeName(REQ_REMOVE_JOB_QUEUE, "Default"), RC_JOB_QUEUE_IN_USE);
    EXPECT_EQ(ServeName(REQ_REMOVE_JOB_QUEUE, "None"), RC_JOBQ_NOT_DEFINED);
    TaskData move = NewTask("T", program_);
    Put(move.jobQueueName, "Other");
    // Without this word the new queue name would be passed over and "Default" would stay in use.
    move.changeFlags.jobQueueName = 1;
    ASSERT_EQ(Serve(REQ_MODIFY_TASK, move), 0);
    // The offset is read before the removal, because the node must not be used after it.
    const int32_t at = queue->dataOffset;
    ASSERT_EQ(ServeName(REQ_REMOVE_JOB_QUEUE, "Default"), 0);
    EXPECT_EQ(gJobQueueCount, 1);
    // The waiting entry was still in "Default" after T had moved, and it goes together with the
    // queue.
    EXPECT_EQ(gQueuedTaskCount, 0);
    EXPECT_TRUE(Logged("JobQ deleted: Default"));
    EXPECT_EQ(FileBytes()[static_cast<size_t>(at) - 8], 'F');
}

TEST_F(RequestsTest, BlockLettersBlockOrUnblockAndAreWrittenButNotLogged) {
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Q")), 0);
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("R")), 0);
    JobQueueNode* queue = FindJobQueueByName("Q");
    // The count is taken after the adds, which write log lines of their own, so that any line from
    // the block requests would show.
    const size_t lines = LogCount();
    struct Case {
        char letter;
        int32_t blocked;
    } cases[] = {{'b', 1}, {'u', 0}, {'B', 1}, {'U', 0}, {'X', 1}, {'\0', 1}};
    // The letters alternate, so each of the first four has to change the value. 'X' follows 'U'
    // and blocks as well: a letter that is not an unblock letter is no error here.
    for (const Case& c : cases) {
        BlockData block{};
        Put(block.jobQueueName, "Q");
        block.action = c.letter;
        EXPECT_EQ(Serve(REQ_BLOCK_JOB_QUEUE, block), 0);
        EXPECT_EQ(queue->rec.blocked, c.blocked) << c.letter;
        JobQueueRecord stored{};
        // The record is read back from the file in every round, since a change in memory alone
        // would be lost at a restart.
        std::memcpy(&stored, StoredAt(queue->dataOffset, sizeof stored).data(), sizeof stored);
        EXPECT_EQ(stored.blocked, c.blocked) << c.letter;
    }
    BlockData missing{};
    // "Q2" begins with the name of an existing queue, which must not be enough to find it.
    Put(missing.jobQueueName, "Q2");
    EXPECT_EQ(Serve(REQ_BLOCK_JOB_QUEUE, missing), RC_JOB_QUEUE_NOT_FOUND);
    EXPECT_EQ(LogCount(), lines);
}

TEST_F(RequestsTest, FlushesRemoveWaitingTasksOnlyFromTheirQueue) {
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Default")), 0);
    ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Empty")), 0);
    ASSERT_EQ(Serve(REQ_ADD_TASK, NewTask("T", program_)), 0);
    ASSERT_EQ(Serve(REQ_ADD_TASK, NewTask("U", program_)), 0);
    JobQueueNode* queue = FindJobQueueByName("Default");
    TaskNode* t = FindTaskByName("T");
    QueuedTaskNode* older = AddWaiting(queue, t, 1);
    AddWaiting(queue, FindTaskByName("U"), 2);
    // New entries go in front, so the queue now holds T (3), U (2) and T (1) in that order.
    AddWaiting(queue, t, 3);
    const size_t lines = LogCount();
    // Size and line count are noted before the first flush; both must be the same at the end, as
    // flushes are neither logged nor add to the file.
    const auto fileSize = FileBytes().size();

    FlushData flush{};
    Put(flush.jobQueueName, "Empty");
    // Flushing a queue with nothing waiting is a success, while flushing a task with no entry
    // there is answered with RC_TASK_NOT_FOUND, even though T itself is defined.
    EXPECT_EQ(Serve(REQ_FLUSH_QUEUE, flush), 0);
    Put(flush.taskName, "T");
    EXPECT_EQ(Serve(REQ_FLUSH_TASK, flush), RC_TASK_NOT_FOUND);
    Put(flush.jobQueueName, "Default");
    // One request takes out one entry and not all those of the task: three become two, with U now
    // first and the older T behind it.
    EXPECT_EQ(Serve(REQ_FLUSH_TASK, flush), 0);
    EXPECT_EQ(queue->waitingTasks, 2);
    EXPECT_EQ(queue->firstWaiting->next, older);   // the newer entry of T went
    // The entry's own copy of the name counts, also once its task has gone.
    older->task = nullptr;
    EXPECT_EQ(Serve(REQ_FLUSH_TASK, flush), 0);
    EXPECT_EQ(queue->waitingTasks, 1);
    // U still waits in the queue, so this answer is about T having no entry left and not about an
    // empty queue.
    EXPECT_EQ(Serve(REQ_FLUSH_TASK, flush), RC_TASK_NOT_FOUND);
    Put(flush.jobQueueName, "None");
    EXPECT_EQ(Serve(REQ_FLUSH_QUEUE, flush), RC_JOB_QUEUE_NOT_FOUND);
    Put(flush.jobQueueName, "Default");
    // The queue flush takes whatever is left, here the entry of U.
    EXPECT_EQ(Serve(REQ_FLUSH_QUEUE, flush), 0);
    EXPECT_EQ(queue->firstWaiting, nullptr);
    EXPECT_EQ(gQueuedTaskCount, 0);
    EXPECT_EQ(LogCount(), lines);
    EXPECT_EQ(FileBytes().size(), fileSize);
}

}  // namespace
}  // namespace requests_test
