// Every request that writes QEL.DAT, on a disk that is full or when part of a write reaches
// the file before the error: each is answered RC_DATA_FILE_WRITE_FAILED, the lists, counts,
// chains, ids and timer threads stay as they were, the file keeps every byte, only the
// writer's error reports reach the log; a load of the file finds the definitions as before, and
// the same requests succeed once the disk has room again. A write whose old bytes cannot be
// put back is named in the log and rolled back by the next load.
#include <algorithm>
#include <cstddef>
#include <fstream>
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
    using RequestsTest::ServeSignal;
    using RequestsTest::Reload;
    using RequestsTest::FileBytes;
    using RequestsTest::LogCount;
    using RequestsTest::LogTexts;
    using RequestsTest::Logged;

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


constexpr const char kRolledBack[] = "QEL.DAT: a change that was cut short was rolled back from QEL.JNL.";

struct Row {
    const char* what;
    std::function<int32_t(WriteFailureTest&)> serve;
};

// New descriptions of NIGHTLY and SPARE.
int32_t ModifyTask(WriteFailureTest& t) {
    TaskData task{};
    Put(task.name, "NIGHTLY");
    Put(task.description, "changed");
    task.changeFlags.description = 1;
    return t.Serve(REQ_MODIFY_TASK, task);
}

int32_t ModifyJobQueue(WriteFailureTest& t) {
    JobQueueData queue{};
    Put(queue.name, "SPARE");
    Put(queue.description, "changed");
    queue.changeFlags.description = 1;
    return t.Serve(REQ_MODIFY_JOB_QUEUE, queue);
}

// Every request that writes QEL.DAT, in an order in which each also succeeds once the disk
// takes writes again.
std::vector<Row> WritingRequests(const std::string& program) {
    return {
        {"add holiday", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_HOLIDAY, NewHoliday("01/01/2026", "New")); }},
        {"add event", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_EVENT, NewEvent("READY", 'S')); }},
        {"add periodic event", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_EVENT, Periodic("HOURLY")); }},
        {"add task", [program](WriteFailureTest& t) { return t.Serve(REQ_ADD_TASK, NewTask("WEEKLY", program)); }},
        {"add job queue", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_JOB_QUEUE, NewQueue("DAY")); }},
        {"add link", [](WriteFailureTest& t) { return t.Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("NIGHTLY", "TICK")); }},
        {"modify task", ModifyTask},
        {"modify job queue", ModifyJobQueue},
        {"block job queue",
         [](WriteFailureTest& t) {
             BlockData block{};
             Put(block.jobQueueName, "Default");
             block.action = 'B';
             return t.Serve(REQ_BLOCK_JOB_QUEUE, block);
         }},
        {"signal link", [](WriteFailureTest& t) { return t.ServeSignal(SIGNAL_TASK_EVENT, "NIGHTLY", "GO"); }},
        {"signal event", [](WriteFailureTest& t) { return t.ServeSignal(SIGNAL_EVENT, "GO"); }},
        {"signal task", [](WriteFailureTest& t) { return t.ServeSignal(SIGNAL_TASK, "NIGHTLY"); }},
        {"remove link", [](WriteFailureTest& t) { return t.Serve(REQ_REMOVE_TASK_EVENT_LINK, NewLink("NIGHTLY", "GO")); }},
        {"remove holiday", [](WriteFailureTest& t) { return t.Serve(REQ_REMOVE_HOLIDAY, NewHoliday("12/25/2025", "")); }},
        {"remove periodic event", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_EVENT, "TICK"); }},
        {"remove event with link", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_EVENT, "GO"); }},
        {"remove task", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_TASK, "NIGHTLY"); }},
        {"remove job queue", [](WriteFailureTest& t) { return t.ServeName(REQ_REMOVE_JOB_QUEUE, "SPARE"); }},
    };
}

// Each writing request under the fault (set again before each): refused, with the lists and
// the file as they were and only the writer's reports in the log; then the file loads as it
// was, and every request, in the same order, succeeds with room again.
void RefuseEveryWritingRequest(WriteFailureTest& t, qeltest::DataFileFault fault, const std::string& program) {
    ASSERT_EQ(t.Reload(), 0);   // the lists in the order a load gives them
    const std::vector<Row> rows = WritingRequests(program);
    const std::string before = Definitions();
    const std::vector<uint8_t> file = t.FileBytes();
    for (const Row& row : rows) {
        const size_t logged = t.LogCount();
        qeltest::SetDataFileFault(fault);
        EXPECT_EQ(row.serve(t), RC_DATA_FILE_WRITE_FAILED) << row.what;
        EXPECT_TRUE(Definitions() == before) << row.what;
        EXPECT_TRUE(t.FileBytes() == file) << row.what;
        const std::vector<std::string> log = t.LogTexts();
        ASSERT_GT(log.size(), logged) << row.what << ": the failure is reported";
        for (size_t i = logged; i < log.size(); ++i) {
            EXPECT_NE(log[i].find("QELIO line"), std::string::npos) << row.what << ": " << log[i];
        }
    }
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);

    ASSERT_EQ(t.Reload(), 0);
    EXPECT_TRUE(Definitions() == before);
    for (const Row& row : rows) EXPECT_EQ(row.serve(t), 0) << row.what;
    EXPECT_EQ(gTaskCount, 1);
    EXPECT_EQ(gLinkCount, 0);
    EXPECT_TRUE(t.Logged("Task deleted: NIGHTLY"));
}

TEST_F(WriteFailureTest, EveryWritingRequestOnAFullDiskIsRefusedAndChangesNothing) {
    Define();
    if (HasFatalFailure()) return;
    RefuseEveryWritingRequest(*this, qeltest::DataFileFault::Fail, program_);
}

// Half of the write reaches the file before the error: the writer puts the old bytes back (or
// cuts the append off), so the refusal means the same.
TEST_F(WriteFailureTest, EveryWritingRequestCutShortIsRefusedAndTheFileIsPutBack) {
    Define();
    if (HasFatalFailure()) return;
    RefuseEveryWritingRequest(*this, qeltest::DataFileFault::Short, program_);
}

// Every write goes out in part, also the one that would put the old bytes back: the answer is
// still the refusal and the lists are as they were; the log names the record that may be
// damaged; the next load puts it back from the journal, and the file is as it was.
TEST_F(WriteFailureTest, AWriteThatCannotBePutBackIsNamedAndTheLoadRollsItBack) {
    Define();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Reload(), 0);
    const std::string before = Definitions();
    const std::vector<uint8_t> file = FileBytes();
    const int32_t taskAt = FindTaskByName("NIGHTLY")->dataOffset;
    qeltest::SetDataFileFault(qeltest::DataFileFault::Torn);
    EXPECT_EQ(ModifyTask(*this), RC_DATA_FILE_WRITE_FAILED);
    EXPECT_TRUE(Definitions() == before);
    EXPECT_TRUE(Logged("QEL.DAT may be damaged: the task record at offset " + std::to_string(taskAt) +
                       " could not be put back as it was (RC: 31). The next start puts it back from QEL.JNL;"
                       " qelreorg can rebuild the file."));
    // While the record is not whole again, every write is refused before it touches the file.
    EXPECT_EQ(Serve(REQ_ADD_HOLIDAY, NewHoliday("01/01/2026", "New")), RC_DATA_FILE_WRITE_FAILED);
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);

    ASSERT_EQ(Reload(), 0);
    EXPECT_TRUE(Logged(kRolledBack));
    EXPECT_TRUE(FileBytes() == file);
    EXPECT_TRUE(Definitions() == before);
}

// A file put in place of QEL.DAT under its name and inode (a copy written over it) is not the
// one the journal's group was written to: the load leaves it as it is and clears the journal.
TEST_F(WriteFailureTest, AJournalIsNotAppliedToAFileThatDoesNotShowItsChange) {
    Define();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Reload(), 0);
    std::vector<uint8_t> other = FileBytes();
    const int32_t taskAt = FindTaskByName("NIGHTLY")->dataOffset;
    qeltest::SetDataFileFault(qeltest::DataFileFault::Torn);
    EXPECT_EQ(ModifyTask(*this), RC_DATA_FILE_WRITE_FAILED);
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    const char elsewhere[] = "from elsewhere";
    std::copy(elsewhere, elsewhere + sizeof elsewhere,
              other.begin() + taskAt + static_cast<std::ptrdiff_t>(offsetof(TaskRecord, description)));
    {
        std::ofstream out(Path("QEL.DAT"), std::ios::binary | std::ios::in | std::ios::out);
        out.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
    }
    ASSERT_EQ(Reload(), 0);
    EXPECT_TRUE(Logged("QEL.JNL held a change that QEL.DAT does not show (the file was put back from elsewhere?):"
                       " QEL.DAT is left as it is and the journal was cleared."));
    EXPECT_FALSE(Logged(kRolledBack));
    EXPECT_TRUE(FileBytes() == other);
    EXPECT_EQ(FieldText(FindTaskByName("NIGHTLY")->rec.description), "from elsewhere");
}

// Once the disk takes writes again, the next write first puts the record back whole.
TEST_F(WriteFailureTest, TheNextWritePutsTheDamagedRecordBackFirst) {
    Define();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Reload(), 0);
    const std::vector<uint8_t> file = FileBytes();
    qeltest::SetDataFileFault(qeltest::DataFileFault::Torn);
    EXPECT_EQ(ModifyJobQueue(*this), RC_DATA_FILE_WRITE_FAILED);
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    EXPECT_EQ(Serve(REQ_ADD_HOLIDAY, NewHoliday("01/01/2026", "New")), 0);
    EXPECT_TRUE(Logged("QEL.DAT holds its records as they were before the failed write again."));
    const std::vector<uint8_t> now = FileBytes();
    ASSERT_GT(now.size(), file.size());
    EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(file.size())), file);
    ASSERT_EQ(Reload(), 0);
    EXPECT_FALSE(Logged(kRolledBack));
    EXPECT_EQ(gHolidayCount, 2);
}

}  // namespace
}  // namespace requests_test
