/*
 * Builds and tears down what the notebook tests stand on. AddQueue and AddTask put nodes into the
 * engine's lists under its lock and write them to the data file, so they belong before Open, which
 * creates the frame and lets its events run. Turn and PageOf then work on the window that Open
 * left in window_. StoredAsIs closes the circle by comparing a node in memory with the bytes in
 * the file.
 */
#include "tests/ui_jobq_notebook/jobq_fixture.h"

#include <cstring>
#include <mutex>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"

namespace jobqnb_test {

// dataOffset points at the record bytes; the kind stands 8 bytes before them. A queue never
// written has offset 0 and gives false, as does a file too short for the record.
bool StoredAsIs(const std::vector<uint8_t>& file, const JobQueueNode* queue) {
    if (queue->dataOffset <= 8 || file.size() < static_cast<size_t>(queue->dataOffset) + sizeof(JobQueueRecord)) {
        return false;
    }
    return file[queue->dataOffset - 8] == 'Q' &&
           std::memcmp(file.data() + queue->dataOffset, &queue->rec, sizeof(JobQueueRecord)) == 0;
}

// The frame goes before the engine's teardown, and the plain pointer to its client is cleared
// first.
void JobQueueNotebookTest::TearDown() {
    window_ = nullptr;
    frame_.reset();
    qeltest::EngineFileTest::TearDown();
}

// The count and the highest id are kept by hand to match the list; the next id is taken from that
// maximum.
JobQueueNode* JobQueueNotebookTest::AddQueue(int32_t id, const std::string& name) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    JobQueueNode* q = NewNode<JobQueueNode>();
    q->rec.id = id;
    SetFieldText(q->rec.name, name);
    SetFieldText(q->rec.description, "test queue");
    q->rec.maxRunningTasks = 5;
    q->rec.rules = DefaultEligibilityBlock();
    q->rec.priorityClass = PRIORITY_REGULAR;
    AddJobQueueAtHead(q);
    ++gJobQueueCount;
    if (id > gMaxJobQueueId) gMaxJobQueueId = id;
    EXPECT_EQ(WriteNodeRecord(*q), 0);
    return q;
}

TaskNode* JobQueueNotebookTest::AddTask(int32_t id, const std::string& name, int32_t jobQueueId) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* t = NewNode<TaskNode>();
    t->rec.id = id;
    SetFieldText(t->rec.name, name);
    t->rec.maxConcurrentRuns = 1;
    t->rec.rules = DefaultEligibilityBlock();
    t->rec.runOption = RUN_RECURRING;
    t->rec.sessionType = SESSION_DEFAULT;
    t->rec.jobQueueId = jobQueueId;
    AddTaskAtHead(t);
    ++gTaskCount;
    if (id > gMaxTaskId) gMaxTaskId = id;
    EXPECT_EQ(WriteNodeRecord(*t), 0);
    return t;
}

JobQueueWindow* JobQueueNotebookTest::Open() {
    frame_.reset(OpenJobQueueNotebook(nullptr));
    window_ = dynamic_cast<JobQueueWindow*>(dynamic_cast<NotebookFrame*>(frame_.get())->Client());
    Pump();
    return window_;
}

RecordPage* JobQueueNotebookTest::PageOf(int dialogId) const {
    return dynamic_cast<RecordPage*>(window_->Page(dialogId));
}

// Callers know dialog ids but the notebook turns by page id, so the entry translates one into the
// other.
RecordPage* JobQueueNotebookTest::Turn(int dialogId) {
    const NotebookPageDef* entry = window_->EntryOfDialog(static_cast<uint32_t>(dialogId));
    EXPECT_NE(entry, nullptr) << dialogId;
    if (entry != nullptr) window_->NotebookControl()->TurnToPage(entry->pageId);
    Pump();
    return PageOf(dialogId);
}

std::string JobQueueNotebookTest::Title() const {
    return frame_->windowTitle().toStdString();
}

}  // namespace jobqnb_test
