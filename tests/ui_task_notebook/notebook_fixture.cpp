/*
 * Builds the small engine state the notebook tests run on and drives the notebook by dialog id.
 * Set-up runs the engine file fixture first, then defines one job queue with id 1, the queue that
 * AddTask gives its tasks. Nodes go into the engine's global lists under gEngineLock, with counts
 * and highest ids raised by hand. Open has to come before PageOf and Turn, which work through the
 * window it stores.
 */
#include "tests/ui_task_notebook/notebook_fixture.h"

#include <mutex>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"

namespace tasknb_test {

void NotebookTest::SetUp() {
    qeltest::EngineFileTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it is tested here
    // before the lists are used.
    if (HasFatalFailure()) return;
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    queue_ = NewNode<JobQueueNode>();
    queue_->rec.id = 1;
    SetFieldText(queue_->rec.name, "QUEUE1");
    queue_->rec.maxRunningTasks = 5;
    queue_->rec.rules = DefaultEligibilityBlock();
    queue_->rec.priorityClass = PRIORITY_TASK;
    AddJobQueueAtHead(queue_);
    ++gJobQueueCount;
    gMaxJobQueueId = 1;
    ASSERT_EQ(WriteNodeRecord(*queue_), 0);
}

void NotebookTest::TearDown() {
    // window_ is the frame's client, so the pointer is cleared before the frame goes, and both
    // precede the engine's own tear-down.
    window_ = nullptr;
    frame_.reset();
    qeltest::EngineFileTest::TearDown();
}

TaskNode* NotebookTest::AddTask(int32_t id, const std::string& name, const std::string& program) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* t = NewNode<TaskNode>();
    t->rec.id = id;
    SetFieldText(t->rec.name, name);
    SetFieldText(t->rec.description, "test task");
    SetFieldText(t->rec.program, program);
    t->rec.maxConcurrentRuns = 1;
    t->rec.rules = DefaultEligibilityBlock();
    t->rec.runOption = RUN_RECURRING;
    t->rec.sessionType = SESSION_DEFAULT;
    t->rec.jobQueueId = 1;
    AddTaskAtHead(t);
    ++gTaskCount;
    // Tasks may be added in any id order: 2 and then 1 leaves 2.
    if (id > gMaxTaskId) gMaxTaskId = id;
    EXPECT_EQ(WriteNodeRecord(*t), 0);
    return t;
}

EventNode* NotebookTest::AddEvent(int32_t id, const std::string& name, int16_t type, int32_t resetOnRun, int32_t taskId) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    EventNode* e = NewNode<EventNode>();
    e->rec.id = id;
    SetFieldText(e->rec.name, name);
    e->rec.type = type;
    e->rec.resetOnRun = resetOnRun;
    e->rec.taskId = taskId;
    AddEventAtHead(e);
    ++gEventCount;
    if (id > gMaxEventId) gMaxEventId = id;
    // Unlike a task, the event is put in the list only; nothing is written for it here.
    return e;
}

ScheduleTaskWindow* NotebookTest::Open() {
    frame_.reset(OpenScheduleTaskNotebook(nullptr));
    window_ = dynamic_cast<ScheduleTaskWindow*>(dynamic_cast<NotebookFrame*>(frame_.get())->Client());
    Pump();
    return window_;
}

ControlWindow* NotebookTest::PageOf(int dialogId) const {
    return dynamic_cast<ControlWindow*>(window_->Page(dialogId));
}

ControlWindow* NotebookTest::Turn(int dialogId) {
    const NotebookPageDef* entry = window_->EntryOfDialog(static_cast<uint32_t>(dialogId));
    EXPECT_NE(entry, nullptr) << dialogId;
    if (entry != nullptr) window_->NotebookControl()->TurnToPage(entry->pageId);
    Pump();
    return PageOf(dialogId);
}

}  // namespace tasknb_test
