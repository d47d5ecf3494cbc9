// Every request that writes QEL.DAT, on a disk that is full: each is answered
// RC_DATA_FILE_WRITE_FAILED, the lists, counts, chains, ids and timer threads stay as they were,
// the file keeps every byte, only the writer's error reports reach the log; a load of the file
// finds the definitions as before, and the same requests succeed once the disk has room again.
#include <functional>
#include <string>
#include <vector>

#include "engine/checks/periodic_events.h"
#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/engine_requests/requests_fixture.h"
#include "tests/support/data_file_fault.h"

namespace requests_test {
namespace {

template <typename Record>
std::string RecordBytes(const Record& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

// Everything the running scheduler keeps of the definitions, as one text: records with their
// data offsets, the chains of each task and event (by ids), the counts, the highest ids and
// the number of timer threads.
std::string Definitions() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    std::string out;
    auto number = [&out](const char* what, long value) { out += std::string(what) + "=" + std::to_string(value) + ";"; };
    for (const HolidayNode* h = gHolidayList; h != nullptr; h = h->next) {
        number("H@", h->dataOffset);
        out += RecordBytes(h->rec);
    }
    for (const EventNode* e = gEventList; e != nullptr; e = e->next) {
        number("E@", e->dataOffset);
        out += RecordBytes(e->rec);
        for (const LinkNode* l = e->firstLink; l != nullptr; l = l->nextInEvent) number("e>t", l->rec.taskId);
    }
    for (const TaskNode* t = gTaskList; t != nullptr; t = t->next) {
        number("T@", t->dataOffset);
        out += RecordBytes(t->rec);
        for (const LinkNode* l = t->firstLink; l != nullptr; l = l->nextInTask) number("t>e", l->rec.eventId);
    }
    for (const JobQueueNode* q = gJobQueueList; q != nullptr; q = q->next) {
        number("Q@", q->dataOffset);
        out += RecordBytes(q->rec);
    }
    for (const LinkNode* l = gLinkList; l != nullptr; l = l->next) {
        number("L@", l->dataOffset);
        out += RecordBytes(l->rec);
    }
    number("holidays", gHolidayCount);
    number("events", gEventCount);
    number("tasks", gTaskCount);
    number("queues", gJobQueueCount);
    number("links", gLinkCount);
    number("maxTask", gMaxTaskId);
    number("maxEvent", gMaxEventId);
    number("maxQueue", gMaxJobQueueId);
    number("timers", PeriodicEventThreadCount());
    return out;
}

EventData Periodic(std::string_view name) {
    EventData e = NewEvent(name, 'P');
    Put(e.parameters.periodic.baseDate, "01/01/2020");
    Put(e.parameters.periodic.baseTime, "10:00:00");
    e.parameters.periodic.periodCount = 1;
    e.parameters.periodic.periodUnit = 'D';
    return e;
}

class WriteFailureTest : public RequestsTest {
public:
    using RequestsTest::Serve;
    using RequestsTest::ServeName;

protected:
    void TearDown() override {
        qeltest::SetDataFileFault(qeltest::DataFileFault::None);
        RequestsTest::TearDown();
    }

    // Default and SPARE; the task NIGHTLY linked to GO; the events GO and TICK (periodic);
    // a holiday.
    void Define() {
        ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Default")), 0);
        ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("SPARE")), 0);
        ASSERT_EQ(Serve(REQ_ADD_TASK, NewTask("NIGHTLY", program_)), 0);
        ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("GO", 'S')), 0);
        ASSERT_EQ(Serve(REQ_ADD_EVENT, Periodic("TICK")), 0);
        ASSERT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("NIGHTLY", "GO")), 0);
        ASSERT_EQ(Serve(REQ_ADD_HOLIDAY, NewHoliday("12/25/2025", "Xmas")), 0);
    }
};


TEST_F(WriteFailureTest, EveryWritingRequestOnAFullDiskIsRefusedAndChangesNothing) {
    Define();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Reload(), 0);   // the lists in the order a load gives them
    struct Row {
        const char* what;
        std::function<int32_t(WriteFailureTest&)> serve;
    };
    const std::string program = program_;
    const std::vector<Row> rows = {
        {"add holiday", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_HOLIDAY, NewHoliday("01/01/2026", "New")); }},
        {"add event", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_EVENT, NewEvent("READY", 'S')); }},
        {"add periodic event", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_EVENT, Periodic("HOURLY")); }},
        {"add task", [program](WriteFailureTest& t) { return t.Serve(REQ_ADD_TASK, NewTask("WEEKLY", program)); }},
        {"add job queue", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_JOB_QUEUE, NewQueue("DAY")); }},
        {"add link", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("NIGHTLY", "TICK")); }},
        {"modify task",
         [](WriteFailureTest& t) {
             TaskData task{};
             Put(task.name, "NIGHTLY");
             Put(task.description, "changed");
             task.changeFlags.description = 1;
             return t.Serve(REQ_MODIFY_TASK, task);
         }},
        {"modify job queue",
         [](WriteFailureTest& t) {
             JobQueueData queue{};
             Put(queue.name, "SPARE");
             Put(queue.description, "changed");
             queue.changeFlags.description = 1;
             return t.Serve(REQ_MODIFY_JOB_QUEUE, queue);
         }},
        {"block job queue",
         [](WriteFailureTest& t) {
             BlockData block{};
             Put(block.jobQueueName, "Default");
             block.action = 'B';
             return t.Serve(REQ_BLOCK_JOB_QUEUE, block);
         }},
        {"remove link", [](WriteFailureTest& t) { return t.Serve(REQ_REMOVE_TASK_EVENT_LINK, NewLink("NIGHTLY", "GO")); }},
        {"remove holiday", [](WriteFailureTest& t) { return t.Serve(REQ_REMOVE_HOLIDAY, NewHoliday("12/25/2025", "")); }},
        {"remove periodic event", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_EVENT, "TICK"); }},
        {"remove event with link", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_EVENT, "GO"); }},
        {"remove task", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_TASK, "NIGHTLY"); }},
        {"remove job queue", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_JOB_QUEUE, "SPARE"); }},
    };

    const std::string before = Definitions();
    const std::vector<uint8_t> file = FileBytes();
    qeltest::SetDataFileFault(qeltest::DataFileFault::Fail);
    for (const Row& row : rows) {
        const size_t logged = LogCount();
        EXPECT_EQ(row.serve(*this), RC_DATA_FILE_WRITE_FAILED) << row.what;
        EXPECT_EQ(Definitions(), before) << row.what;
        EXPECT_EQ(FileBytes(), file) << row.what;
        const std::vector<std::string> log = LogTexts();
        ASSERT_GT(log.size(), logged) << row.what << ": the failure is reported";
        for (size_t i = logged; i < log.size(); ++i) {
            EXPECT_NE(log[i].find("QELIO line"), std::string::npos) << row.what << ": " << log[i];
        }
    }
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);

    ASSERT_EQ(Reload(), 0);
    EXPECT_EQ(Definitions(), before);
    // Nothing of the refused changes is left: each one, in the same order, now succeeds.
    for (const Row& row : rows) EXPECT_EQ(row.serve(*this), 0) << row.what;
    EXPECT_EQ(gTaskCount, 1);
    EXPECT_EQ(gLinkCount, 0);
    EXPECT_TRUE(Logged("Task deleted: NIGHTLY"));
}

}  // namespace
}  // namespace requests_test
