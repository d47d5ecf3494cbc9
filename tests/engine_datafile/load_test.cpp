// The load of QEL.DAT: refused headers, corrupt records that end it as a failure (each under a
// time limit), free records, links tied to their task and event or freed, the saved run state
// put back, and a file written by the code that loads back to the same lists.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/definitions.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/dir_entry.h"
#include "resources/string_table.h"
#include "tests/engine_datafile/engine_fixture.h"
#include "tests/support/data_file_fault.h"

namespace datafile_test {
namespace {

using LoadTest = EngineTest;

// LoadDataFile on a thread of its own: a load that does not end within the bound fails the test
// and ends the test program rather than hanging it.
int32_t LoadWithinLimit(int32_t* failedAt = nullptr) {
    // The async policy is named because the default one may defer the call until get(). wait_for
    // would then return deferred instead of ready, and the check below would end the program
    // although the load had not hung.
    auto done = std::async(std::launch::async, [failedAt] { return LoadDataFile(failedAt); });
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "LoadDataFile did not end within 30 seconds\n");
        // _Exit, not a return or an exception: the destructor of a future made by std::async waits
        // for its thread, so leaving this function normally would hang on the very load that did
        // not end. The message is out by then, as stderr is not buffered.
        std::_Exit(1);
    }
    return done.get();
}

// Builds a count line as the log should hold it. The digits come as text, so the padding to four
// places is part of what is compared.
std::string CountLine(int messageNumber, const char* digits) { return QelString(messageNumber) + " " + digits; }

TEST_F(LoadTest, AHeaderAloneGivesZeroCounts) {
    WriteAndOpen(Header());
    EXPECT_EQ(LoadWithinLimit(), 0);
    EXPECT_EQ(gTaskCount + gEventCount + gLinkCount + gHolidayCount + gJobQueueCount, 0);
    // The whole log is compared, so the order of the five counts is fixed and no other line may
    // appear when a file holds just its header.
    const std::vector<std::string> want = {CountLine(14045, "0000"), CountLine(14046, "0000"),
                                           CountLine(14047, "0000"), CountLine(14048, "0000"),
                                           CountLine(14133, "0000")};
    EXPECT_EQ(LogTexts(), want);
    // The label is spelled out once here. The lines above take it from the string table on both
    // sides, so a change of the table's text or padding would pass them unnoticed.
    EXPECT_EQ(LogTexts()[0], "Tasks:             0000");
}

TEST_F(LoadTest, RefusedHeadersGiveMinus10AndReadNoRecord) {
    Bytes version2 = Header();
    version2[6] = 0x00;   // 2.0f = 0x40000000
    const Bytes whole = Header();
    Bytes wrongLength = Header();
    // 984 is 0x03D8 and is stored low byte first. Changing D8 to D7 gives 0x03D7, or 983, with the
    // other bytes of the length left as they are.
    wrongLength[12] = 0xD7;   // a task length of 983
    struct Case {
        const char* what;
        Bytes header;
        int message;
    };
    const Case cases[] = {
        {"an empty file", {}, 14230},
        {"a version 2 header", version2, 14230},
        {"a header cut short", Bytes(whole.begin(), whole.begin() + 3), 14230},
        {"a wrong record length", wrongLength, 10026},
    };
    for (const Case& c : cases) {
        Bytes file = c.header;
        // A sound task follows each header, so a load that went on after refusing the header would
        // show up as a task count of 1.
        Append(file, Record(RECORD_TASK, Task(1, "T1")));
        WriteAndOpen(file);
        // The log keeps growing from case to case, so each case measures from its own start.
        // Exactly one new line is asserted before back() is taken as the line of this case.
        const size_t before = LogTexts().size();
        EXPECT_EQ(LoadWithinLimit(), -10) << c.what;
        EXPECT_EQ(gTaskCount, 0) << c.what;
        const std::vector<std::string> texts = LogTexts();
        ASSERT_EQ(texts.size(), before + 1) << c.what;
        // rfind with position 0 can match only at the start, so a result of 0 means that the line
        // begins with the message. What follows the message is left open.
        EXPECT_EQ(texts.back().rfind(QelString(c.message), 0), 0u) << c.what << ": " << texts.back();
    }
}

// Each case puts one bad record behind a sound holiday and checks three things: the load fails, it
// reports how far it got, and it keeps what it had read without going on to the records behind the
// bad one.
TEST_F(LoadTest, ACorruptRecordEndsTheLoadAsAFailureAtTheOffsetReached) {
    Bytes sound = Header();
    Append(sound, Record(RECORD_HOLIDAY, Holiday("01/01/0000", "New Year", "THU")));
    const int32_t next = static_cast<int32_t>(sound.size());   // where the bad prefix starts
    const TaskRecord task = Task(1, "T1");
    // Five of the eight bytes of a prefix: the kind is whole, the length is not.
    const Bytes cutPrefix = {'T', 0, 0, 0, 0xD8};
    struct Case {
        const char* what;
        Bytes tail;
        // Cases that are cut short must be last in the file. With a task behind them, its bytes
        // would fill the gap: 100 bytes of a task plus a following record of 992 are more than the
        // 984 the prefix asks for.
        bool endsTheFile;   // else a sound task follows
        int32_t result;
    };
    // The last two arguments of Record are the bytes written and the length the prefix states,
    // which may differ. A length of -8 is the one that could loop: 8 bytes of prefix forward and 8
    // back lead to the same prefix again. The length of 1000 passes the end even with a task
    // behind it, since 2 + 8 + 984 is 994. The offset is next + 8 once the bad prefix was read
    // whole, and next when it was not.
    const Case cases[] = {
        {"a free record of negative length", Record(RECORD_FREE, nullptr, 0, -8), false, next + 8},
        {"a free record running past the end", Record(RECORD_FREE, "  ", 2, 1000), false, next + 8},
        {"a task whose length is neither 0 nor 984", Record(RECORD_TASK, &task, sizeof task, 983), false, next + 8},
        {"a task cut short", Record(RECORD_TASK, &task, 100, 984), true, next + 8},
        {"a kind that is none", Record('Z', "0123456789ab", 12, 12), false, next + 8},
        {"a prefix cut short", cutPrefix, true, next},
    };
    for (const Case& c : cases) {
        // The lists are global and outlive a case. They are emptied so that the one holiday
        // expected below comes from this load and not from the case before.
        FreeAllLists();
        Bytes file = sound;
        Append(file, c.tail);
        if (!c.endsTheFile) Append(file, Record(RECORD_TASK, Task(2, "After")));
        WriteAndOpen(file);
        int32_t failedAt = 0;
        EXPECT_LT(LoadWithinLimit(&failedAt), 0) << c.what;
        EXPECT_EQ(failedAt, c.result) << c.what;
        EXPECT_EQ(gHolidayCount, 1) << c.what;   // what was read before stays
        // Zero covers both the bad task itself and the sound one behind it: the load does not look
        // for a next good record after a corrupt one.
        EXPECT_EQ(gTaskCount, 0) << c.what;
        EXPECT_EQ(LogTexts().back().rfind(QelString(10027), 0), 0u) << c.what;
    }
}

TEST_F(LoadTest, FreeRecordsAreSkippedAndAZeroLengthPrefixReadsTheFixedLength) {
    Bytes file = Header();
    Append(file, FreeRecord(10));
    // For a free record a length of 0 means no data, so the next prefix follows at once. For the
    // link further down the same 0 stands for the fixed length of its kind.
    Append(file, FreeRecord(0));
    Append(file, FreeRecord(2 * 1024 * 1024));   // larger than one piece the load reads
    // A node's dataOffset points at the data, 8 bytes past the start of the prefix. Here that is
    // 24 for the header, 18, 8 and 2097160 for the free records, and 8 for the task's own prefix:
    // 2097218.
    const int32_t taskOffset = static_cast<int32_t>(file.size()) + 8;
    Append(file, Record(RECORD_TASK, Task(4, "Kept")));
    const LinkRecord link = Link(4, 9);
    // All bytes of the link are written under a stated length of 0. A load that took the 0
    // literally would read the link's own data as the next prefix.
    Append(file, Record(RECORD_LINK, &link, sizeof link, 0));
    WriteAndOpen(file);

    EXPECT_EQ(LoadWithinLimit(), 0);
    ASSERT_EQ(gTaskCount, 1);
    EXPECT_EQ(FieldText(gTaskList->rec.name), "Kept");
    EXPECT_EQ(gTaskList->dataOffset, taskOffset);
    EXPECT_EQ(gMaxTaskId, 4);
    EXPECT_EQ(gLinkCount, 0);   // its event is missing
}

TEST_F(LoadTest, LinksWithoutTheirTaskOrEventAreDroppedAndFreedInTheFile) {
    Bytes file = Header();
    Append(file, Record(RECORD_TASK, Task(1, "T1")));
    Append(file, Record(RECORD_EVENT, Event(1, "E1")));
    // This offset is that of the data, to be compared with dataOffset. The two below are those of
    // the prefixes, because the kind byte there is changed, so the log lines add the 8 themselves.
    const size_t kept = file.size() + 8;
    Append(file, Record(RECORD_LINK, Link(1, 1)));
    const size_t noEvent = file.size();
    Append(file, Record(RECORD_LINK, Link(1, 2)));
    const size_t noTask = file.size();
    Append(file, Record(RECORD_LINK, Link(2, 1)));
    WriteAndOpen(file);

    ASSERT_EQ(LoadWithinLimit(), 0);
    EXPECT_EQ(gLinkCount, 1);
    ASSERT_NE(gLinkList, nullptr);
    EXPECT_EQ(gLinkList->dataOffset, static_cast<int32_t>(kept));
    EXPECT_EQ(gTaskList->rec.linkCount, 1);
    EXPECT_TRUE(Logged(CountLine(14047, "0001")));
    EXPECT_TRUE(Logged("Link of task id 1 to event id 2 at offset " + std::to_string(noEvent + 8) +
                       " dropped: its event is not defined."));
    EXPECT_TRUE(Logged("Link of task id 2 to event id 1 at offset " + std::to_string(noTask + 8) +
                       " dropped: its task is not defined."));

    // Freeing happens in place: the first byte of the prefix becomes F and the 12 bytes of link
    // data become blanks, while the stated length stays. The file keeps its size, and later
    // records keep their offsets.
    Bytes want = file;
    for (size_t at : {noEvent, noTask}) {
        want[at] = 'F';
        std::fill(want.begin() + static_cast<long>(at) + 8, want.begin() + static_cast<long>(at) + 20, ' ');
    }
    EXPECT_EQ(FileBytes(), want);

    // A task given id 2 later finds no link waiting for it in the file.
    FreeAllLists();
    // The same open file is loaded again, now with two free records where the dropped links were.
    ASSERT_EQ(LoadWithinLimit(), 0);
    EXPECT_EQ(gLinkCount, 1);
}

// A task removed while its link's record stayed (its free failed at the removal, and again at
// each load): the ids the link names stay taken, so a new task does not inherit the link.
TEST_F(LoadTest, AnIdThatALinkLeftInTheFileNamesIsNeverGivenAgain) {
    Bytes file = Header();
    Append(file, Record(RECORD_JOB_QUEUE, JobQueue(1, "Default")));
    Append(file, Record(RECORD_TASK, Task(1, "A")));
    Append(file, FreeRecord(sizeof(TaskRecord)));   // task B, id 2, removed
    Append(file, Record(RECORD_EVENT, Event(1, "E")));
    Append(file, Record(RECORD_LINK, Link(2, 1)));
    WriteAndOpen(file);

    // Two rounds, because a failed free leaves the file as it was: the second load meets the same
    // link and must come to the same result.
    for (int load = 0; load < 2; ++load) {
        FreeAllLists();
        // The highest ids are set back to 0, so the 2 expected below has to come from the file.
        // Only task 1 has a record there; the 2 stands in the link alone.
        gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
        qeltest::SetDataFileFault(qeltest::DataFileFault::Fail);
        // A link that cannot be freed does not make the load fail: it is left out of the lists and
        // its record stays.
        ASSERT_EQ(LoadWithinLimit(), 0);
        qeltest::SetDataFileFault(qeltest::DataFileFault::None);
        EXPECT_EQ(FileBytes(), file) << "the link's free failed";
        EXPECT_EQ(gLinkCount, 0);
        EXPECT_EQ(gMaxTaskId, 2);
    }
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        TaskNode* c = NewNode<TaskNode>();
        ASSERT_NE(c, nullptr);
        // The id is 0 on entry and is given by AddTaskDefinition, one above the highest known: 2 +
        // 1 = 3. Had the load counted the task records only, the new task would get 2, the id the
        // stale link names.
        c->rec = Task(0, "C");
        ASSERT_EQ(AddTaskDefinition(c, ChangeSource::Request), 0);
        EXPECT_EQ(c->rec.id, 3);
        EXPECT_EQ(c->firstLink, nullptr);
    }
    FreeAllLists();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    ASSERT_EQ(LoadWithinLimit(), 0);
    ASSERT_NE(FindTaskByName("C"), nullptr);
    // This load would tie the stale link to C if C had been given id 2, and the count would be 1.
    EXPECT_EQ(FindTaskByName("C")->rec.linkCount, 0);
    EXPECT_EQ(gLinkCount, 0);
    EXPECT_EQ(gMaxTaskId, 3);
}

// Every id a record names counts: a watched task of a Job Termination event, the task and job
// queue of a waiting or interrupted task, the job queue of a task.
TEST_F(LoadTest, TheHighestIdsAreTakenFromEveryRecordThatNamesOne) {
    Bytes file = Header();
    EventRecord watch = Event(4, "END", EVENT_JOB_TERMINATION);
    watch.taskId = 9;
    Append(file, Record(RECORD_EVENT, watch));
    Append(file, Record(RECORD_TASK, Task(1, "A", 6)));
    Append(file, Record(RECORD_QUEUED_TASK, Queued(7, 11, "GONE")));
    Append(file, Record(RECORD_INTERRUPTED_TASK, Interrupted(12, "01/01/26 10:00:00")));
    Append(file, Record(RECORD_LINK, Link(1, 5)));
    WriteAndOpen(file);
    ASSERT_EQ(LoadWithinLimit(), 0);
    // The task ids named are 9 by the event, 1 by the task and the link, 11 by the waiting task
    // and 12 by the interrupted one.
    EXPECT_EQ(gMaxTaskId, 12);
    // Event 5 is named by the link alone. The link is dropped for want of that event, yet its id
    // still counts.
    EXPECT_EQ(gMaxEventId, 5);
    // No job queue has a record here: 6 comes from the task and 7 from the waiting task.
    EXPECT_EQ(gMaxJobQueueId, 7);
}

// A second record with the name or id of one before it loads, with a line that says so.
TEST_F(LoadTest, RecordsThatRepeatANameOrAnIdAreLogged) {
    Bytes file = Header();
    Append(file, Record(RECORD_TASK, Task(1, "A")));
    const size_t sameId = file.size() + 8;
    Append(file, Record(RECORD_TASK, Task(1, "B")));
    const size_t sameName = file.size() + 8;
    Append(file, Record(RECORD_TASK, Task(2, "A")));
    Append(file, Record(RECORD_EVENT, Event(1, "E")));
    const size_t sameEvent = file.size() + 8;
    Append(file, Record(RECORD_EVENT, Event(1, "E")));
    Append(file, Record(RECORD_JOB_QUEUE, JobQueue(1, "Q")));
    Append(file, Record(RECORD_HOLIDAY, Holiday("12/25/2030", "Xmas", "WED")));
    const size_t sameDate = file.size() + 8;
    Append(file, Record(RECORD_HOLIDAY, Holiday("12/25/2030", "Again", "WED")));
    Append(file, Record(RECORD_LINK, Link(2, 1)));
    const size_t sameLink = file.size() + 8;
    Append(file, Record(RECORD_LINK, Link(2, 1)));
    WriteAndOpen(file);
    ASSERT_EQ(LoadWithinLimit(), 0);
    // Repeated records are reported but kept: both tasks named A and the second task with id 1 are
    // in the list.
    EXPECT_EQ(gTaskCount, 3);
    EXPECT_TRUE(Logged("Task B (id 1) at offset " + std::to_string(sameId) + " has the id of a task before it in QEL.DAT."));
    EXPECT_TRUE(Logged("Task A (id 2) at offset " + std::to_string(sameName) +
                       " has the name of a task before it in QEL.DAT."));
    EXPECT_TRUE(Logged("Event E (id 1) at offset " + std::to_string(sameEvent) +
                       " has the name and id of an event before it in QEL.DAT."));
    EXPECT_TRUE(Logged("Holiday 12/25/2030 at offset " + std::to_string(sameDate) +
                       " has the date of a holiday before it in QEL.DAT."));
    EXPECT_TRUE(Logged("Link of task id 2 to event id 1 at offset " + std::to_string(sameLink) +
                       " is in QEL.DAT twice."));
    // Counts the reports, so that none appears beyond those above: one for task B, one for the
    // second A, one for the event, whose name and id share a line, and one for the holiday. The
    // line about the link is worded differently and is not among the four.
    size_t doubts = 0;
    for (const std::string& line : LogTexts()) doubts += line.find("before it in QEL.DAT") != std::string::npos;
    EXPECT_EQ(doubts, 4u);
}

TEST_F(LoadTest, AFileWrittenByTheCodeLoadsBackToTheSameLists) {
    for (const uint8_t restart : {uint8_t(0), RESTART_SAVE_DEPENDENCY_STATE}) {
        FreeAllLists();
        // Each pass writes its file from nothing; records left by the first pass would otherwise
        // be loaded too.
        std::remove(DataPath().c_str());
        OpenData();
        ASSERT_EQ(WriteDataFileHeader(), 0);
        // These nodes never join the lists. They carry a record to WriteNodeRecord and afterwards
        // hold the dataOffset it was written at, against which the loaded nodes are compared.
        HolidayNode h{};
        h.rec = Holiday("07/04/0000", "Independence Day", "SAT");
        EventNode e1{}, e2{};
        e1.rec = Event(7, "E7");
        e2.rec = Event(3, "E3", EVENT_JOB_TERMINATION);
        TaskNode t1{}, t2{};
        t1.rec = Task(2, "T2", 9);
        t2.rec = Task(5, "T5", 9);
        JobQueueNode q{};
        q.rec = JobQueue(9, "Q9");
        LinkNode l1{}, l2{}, l3{};
        l1.rec = Link(2, 7);
        l2.rec = Link(5, 7);
        l3.rec = Link(2, 3, 0);
        // The calls in a braced list run from left to right, so this is also the order of the
        // records in the file. The checks below rest on it: l1 before l2 before l3, and t1 before
        // t2.
        for (int32_t rc : {WriteNodeRecord(h), WriteNodeRecord(e1), WriteNodeRecord(e2), WriteNodeRecord(t1),
                           WriteNodeRecord(l1), WriteNodeRecord(t2), WriteNodeRecord(l2), WriteNodeRecord(q),
                           WriteNodeRecord(l3)})
            ASSERT_EQ(rc, 0);

        gRestart = restart;
        ASSERT_EQ(LoadWithinLimit(), 0);
        EXPECT_EQ(gHolidayCount, 1);
        EXPECT_EQ(gEventCount, 2);
        EXPECT_EQ(gTaskCount, 2);
        EXPECT_EQ(gLinkCount, 3);
        EXPECT_EQ(gJobQueueCount, 1);
        EXPECT_EQ(gMaxTaskId, 5);
        EXPECT_EQ(gMaxEventId, 7);
        EXPECT_EQ(gMaxJobQueueId, 9);

        // Newest first: the last record of the file heads its list.
        ASSERT_NE(gTaskList, nullptr);
        // Nodes are matched by dataOffset, which tells two records apart whatever their contents.
        EXPECT_EQ(gTaskList->dataOffset, t2.dataOffset);
        EXPECT_EQ(gTaskList->next->dataOffset, t1.dataOffset);
        EXPECT_EQ(gEventList->rec.id, 3);
        EXPECT_EQ(gLinkList->dataOffset, l3.dataOffset);
        EXPECT_EQ(0, std::memcmp(&gHolidayList->rec, &h.rec, sizeof h.rec));
        EXPECT_EQ(0, std::memcmp(&gJobQueueList->rec, &q.rec, sizeof q.rec));
        EXPECT_EQ(gEventList->timerThreadId, NO_TIMER_THREAD);

        // Chains in file order, link counts recounted, states kept only when asked for.
        TaskNode* task2 = FindTaskById(2);
        ASSERT_NE(task2, nullptr);
        EXPECT_EQ(task2->rec.linkCount, 2);
        ASSERT_NE(task2->firstLink, nullptr);
        EXPECT_EQ(task2->firstLink->dataOffset, l1.dataOffset);
        EXPECT_EQ(task2->firstLink->nextInTask->dataOffset, l3.dataOffset);
        EXPECT_EQ(task2->firstLink->prevInTask, nullptr);
        EXPECT_EQ(task2->firstLink->task, task2);
        EventNode* event7 = FindEventById(7);
        EXPECT_EQ(event7->firstLink->dataOffset, l1.dataOffset);
        EXPECT_EQ(event7->firstLink->nextInEvent->dataOffset, l2.dataOffset);
        EXPECT_EQ(FindTaskById(5)->rec.linkCount, 1);
        // The link was written with state 1. Without the flag for dependency states the load sets
        // it back to 0.
        EXPECT_EQ(task2->firstLink->rec.state, restart ? 1 : 0) << int(restart);
        CloseData();
    }
}

TEST_F(LoadTest, SavedWaitingAndInterruptedTasksComeBackAndTheirRecordsBecomeFree) {
    Bytes file = Header();
    Append(file, Record(RECORD_JOB_QUEUE, JobQueue(1, "Q1")));
    Append(file, Record(RECORD_TASK, Task(1, "T1")));
    Append(file, Record(RECORD_TASK, Task(2, "T2")));
    std::vector<size_t> runState;
    // The third waiting task names job queue 8, which has no record, as the interrupted task
    // further down names a missing task 6. Neither can be placed, but their records must become
    // free like the others.
    for (const QueuedTaskRecord& w : {Queued(1, 1, "T1"), Queued(1, 2, "T2"), Queued(8, 1, "T1")}) {
        runState.push_back(file.size());
        Append(file, Record(RECORD_QUEUED_TASK, w));
    }
    runState.push_back(file.size());
    Append(file, Record(RECORD_INTERRUPTED_TASK, Interrupted(2, "12/27/26 10:00:00")));
    runState.push_back(file.size());
    Append(file, Record(RECORD_INTERRUPTED_TASK, Interrupted(6, "12/27/26 10:00:01")));

    Bytes freed = file;
    for (size_t at : runState) {
        freed[at] = 'F';
        // The length is read from the two low bytes of the prefix, low byte first. For a waiting
        // task of 836 bytes, 0x0344, that is 0x44 | 0x03 << 8 = 68 + 768.
        const int32_t length = freed[at + 4] | (freed[at + 5] << 8);
        std::fill(freed.begin() + static_cast<long>(at) + 8, freed.begin() + static_cast<long>(at) + 8 + length, ' ');
    }

    struct Case {
        bool noRequeue, noRestart;
        int32_t waiting;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The interrupted task is placed in its queue again, then the two saved waiting tasks.
        {false, false, 3,
         {"Task T2 added to the Q1 queue.", "Attempting to re-queue interrupted task T2.",
          "Task T2 added to the Q1 queue.", "Task T1 added to the Q1 queue."}},
        {true, true, 0, {}},
    };
    for (const Case& c : cases) {
        FreeAllLists();
        // Written anew for each case, since a load turns the run state records of the file into
        // free ones.
        WriteAndOpen(file);
        const size_t before = LogTexts().size();
        gNoRequeue = c.noRequeue;
        gNoRestart = c.noRestart;
        ASSERT_EQ(LoadWithinLimit(), 0);
        // Three waiting tasks come from two saved ones and one interrupted one. With both switches
        // set none is placed, but the file check below is the same: the records are freed either
        // way.
        EXPECT_EQ(gQueuedTaskCount, c.waiting);
        EXPECT_EQ(gJobQueueList->waitingTasks, c.waiting);
        std::vector<std::string> texts = LogTexts();
        texts.erase(texts.begin(), texts.begin() + static_cast<long>(before));
        // The five count lines end the log of a load. Cutting them leaves just the lines about
        // placing tasks, which the case lists in full and in order.
        texts.resize(texts.size() - 5);   // the counts
        EXPECT_EQ(texts, c.lines);
        EXPECT_EQ(FileBytes(), freed);
        if (c.waiting) {
            // The queue keeps the order the stop saved: the first record heads it.
            QueuedTaskNode* head = gJobQueueList->firstWaiting;
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(head->rec.taskId, 1);
            EXPECT_EQ(head->task, FindTaskById(1));
            // A task back in its queue no longer has a record in the file, so its offset is 0.
            EXPECT_EQ(head->dataOffset, 0);
            ASSERT_NE(head->next, nullptr);
            EXPECT_EQ(head->next->rec.taskId, 2);
        }
    }
}

TEST_F(LoadTest, FileModificationSnapshotsAreTakenAfreshUnlessTheRunStateKeepsThem) {
    const std::string watched = dir_ + "/watched.txt";
    {
        FILE* f = std::fopen(watched.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("twelve bytes", f);
        std::fclose(f);
    }
    FILEFINDBUF3 fresh{};
    ASSERT_EQ(FillDirEntry(watched, &fresh), 0);

    EventRecord present = Event(1, "Present", EVENT_FILE_MODIFICATION);
    // A pattern, not the name itself: the load has to find watched.txt through it to arrive at the
    // same directory entry as the direct call above.
    SetFieldText(present.fileSpec, dir_ + "/watch*.txt");
    EventRecord missing = Event(2, "Missing", EVENT_FILE_MODIFICATION);
    SetFieldText(missing.fileSpec, dir_ + "/gone.txt");
    for (EventRecord* e : {&present, &missing}) {
        // The filler marks each byte of the snapshot, so bytes the load sets can be told from
        // those it leaves alone.
        std::memset(e->snapshot.bytes, 0x5A, sizeof e->snapshot.bytes);
    }
    Bytes file = Header();
    Append(file, Record(RECORD_EVENT, present));
    Append(file, Record(RECORD_EVENT, missing));

    for (const uint8_t restart : {uint8_t(0), RESTART_SAVE_FILE_STATISTICS}) {
        FreeAllLists();
        gRestart = restart;
        WriteAndOpen(file);
        ASSERT_EQ(LoadWithinLimit(), 0);
        const FILEFINDBUF3& p = FindEventById(1)->rec.snapshot;
        const FILEFINDBUF3& m = FindEventById(2)->rec.snapshot;
        if (restart) {
            EXPECT_EQ(0, std::memcmp(p.bytes, present.snapshot.bytes, FILEFINDBUF3::kSize));
            EXPECT_EQ(0, std::memcmp(m.bytes, missing.snapshot.bytes, FILEFINDBUF3::kSize));
        } else {
            EXPECT_EQ(0, std::memcmp(p.bytes, fresh.bytes, FILEFINDBUF3::kSize));
            // With no file to match, just the size and the date and time of the last write are
            // cleared, so the old values of these do not outlive the file.
            EXPECT_EQ(m.u32(FILEFINDBUF3::kFileSize), 0u);
            EXPECT_EQ(m.u16(FILEFINDBUF3::kLastWriteDate), 0u);
            EXPECT_EQ(m.u16(FILEFINDBUF3::kLastWriteTime), 0u);
            EXPECT_EQ(m.u16(FILEFINDBUF3::kCreationDate), 0x5A5Au);   // the rest stays
        }
    }
}

}  // namespace
}  // namespace datafile_test
