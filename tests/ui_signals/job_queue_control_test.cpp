// The Job Queue Control dialog: the counts and lists, blocking and unblocking with the stored
// record and the dispatcher's wake-up, and removing waiting tasks, also ones the engine
// removed first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <mutex>
#include <string>

#include "engine/schedule/job_queue_dispatch.h"
#include "engine/start/session_start.h"
#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "include/stored_records.h"
#include "platform/clock.h"
#include "platform/event_sem.h"
#include "platform/stop_signal.h"
#include "platform/termination_queue.h"
#include "tests/support/data_file_fault.h"
#include "tests/ui_signals/signals_fixture.h"
#include "ui/controls/list_selection.h"
#include "ui/dialogs/job_queue_control_dialog.h"

namespace signals_test {
namespace {

using J = JobQueueControlDlgProc;

// Lends each test a semaphore of its own through gCheckJobQSem, so a test can read from its count
// whether a click woke the dispatcher.
class JobQueueControl : public SignalsTest {
protected:
    void SetUp() override {
        SignalsTest::SetUp();
        gCheckJobQSem = &checkJobQ_;
    }
    void TearDown() override {
        // The global is cleared before the base tears down, and so before the semaphore it points
        // to is destroyed with the fixture.
        gCheckJobQSem = nullptr;
        SignalsTest::TearDown();
    }
    // Reads the blocked flag from the stored bytes instead of the node in memory, so a change that
    // never reached the file shows. A record of the wrong length gives -1, which matches neither 0
    // nor 1.
    int32_t StoredBlocked(const JobQueueNode* queue) const {
        const std::string bytes = StoredBytes(queue->dataOffset, sizeof(JobQueueRecord));
        if (bytes.size() != sizeof(JobQueueRecord)) return -1;
        int32_t blocked = -1;
        // Copied out by offset, since the bytes of a string need not be aligned for a whole
        // record.
        std::memcpy(&blocked, bytes.data() + offsetof(JobQueueRecord, blocked), sizeof blocked);
        return blocked;
    }
    EventSem checkJobQ_{"\\SEM32\\QEL\\CHECK\\JOBQ"};
};

TEST_F(JobQueueControl, NoJobQueueWarnsAndCloses) {
    J dialog;
    EXPECT_FALSE(dialog.InitDialog());
    EXPECT_EQ(dialog.result(), 551);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No Job Queues Defined."}));
}

// The queues and tasks are added out of text order on purpose: NIGHT before BATCH, and TWO, ONE,
// THREE, which must be listed as ONE, THREE, TWO.
TEST_F(JobQueueControl, OpensOnTheFirstQueueInTextOrderWithItsWaitingTasks) {
    JobQueueNode* night = AddJobQueue(1, "NIGHT", true);
    JobQueueNode* batch = AddJobQueue(2, "BATCH");
    for (const char* name : {"TWO", "ONE", "THREE"}) AddWaiting(batch, name);
    AddWaiting(night, "LATE");
    J dialog;
    ASSERT_TRUE(dialog.InitDialog());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Job Queue Control");
    EXPECT_EQ(dialog.ControlText(J::kQueuesHeading), "Job Queues (2)");
    ASSERT_EQ(dialog.ListCount(J::kQueueList), 2);
    EXPECT_EQ(dialog.ListItemText(J::kQueueList, 0), "BATCH");
    EXPECT_EQ(dialog.ControlText(J::kWaitingHeading), "Queued Tasks (3)");
    ASSERT_EQ(dialog.ListCount(J::kWaitingList), 3);
    EXPECT_EQ(dialog.ListItemText(J::kWaitingList, 0), "ONE");
    EXPECT_EQ(dialog.ListItemText(J::kWaitingList, 2), "TWO");
    EXPECT_EQ(dialog.ControlText(J::kBlock), "~Block");

    dialog.ListSelect(J::kQueueList, 1);
    EXPECT_EQ(dialog.ControlText(J::kWaitingHeading), "Queued Tasks (1)");
    EXPECT_EQ(dialog.ListItemText(J::kWaitingList, 0), "LATE");
    EXPECT_EQ(dialog.ControlText(J::kBlock), "Un~Block");

    // Refresh goes back to the first queue and counts again.
    AddJobQueue(3, "ADHOC");
    // The selection stood on NIGHT. ADHOC sorts before BATCH and has no tasks, so a heading of 0
    // shows that the refresh moved to the new first line.
    dialog.ClickControl(J::kRefresh);
    EXPECT_EQ(dialog.ControlText(J::kQueuesHeading), "Job Queues (3)");
    EXPECT_EQ(dialog.ListItemText(J::kQueueList, 0), "ADHOC");
    EXPECT_EQ(dialog.ControlText(J::kWaitingHeading), "Queued Tasks (0)");
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(JobQueueControl, BlockAndUnblockRewriteTheRecordAndOnlyUnblockWakesTheDispatcher) {
    JobQueueNode* queue = AddJobQueue(1, "BATCH");
    const int32_t offset = queue->dataOffset;
    ASSERT_EQ(StoredBlocked(queue), 0);
    J dialog;
    ASSERT_TRUE(dialog.InitDialog());

    // The same control blocks and unblocks, depending on the state of the selected queue, so the
    // two clicks in this test take the flag from 0 to 1 and back to 0.
    dialog.ClickControl(J::kBlock);
    EXPECT_EQ(queue->rec.blocked, 1);
    EXPECT_EQ(dialog.ControlText(J::kBlock), "Un~Block");
    EXPECT_EQ(StoredBlocked(queue), 1);
    EXPECT_EQ(queue->dataOffset, offset);   // rewritten in place
    // Blocking makes no task ready to start, so nothing may have been posted yet.
    EXPECT_EQ(checkJobQ_.query(), 0u);

    dialog.ClickControl(J::kBlock);
    EXPECT_EQ(queue->rec.blocked, 0);
    EXPECT_EQ(dialog.ControlText(J::kBlock), "~Block");
    EXPECT_EQ(StoredBlocked(queue), 0);
    // One post over both clicks, and it comes from the unblock.
    EXPECT_EQ(checkJobQ_.query(), 1u);
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(JobQueueControl, OnAFullDiskTheBlockStaysAsItWas) {
    JobQueueNode* queue = AddJobQueue(1, "BATCH");
    J dialog;
    ASSERT_TRUE(dialog.InitDialog());
    // The fault covers the click alone, so the record added earlier is intact and the later reads
    // and the second click work normally.
    qeltest::SetDataFileFault(qeltest::DataFileFault::Fail);
    dialog.ClickControl(J::kBlock);
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    // Memory, file and button text must agree after the failed write. A flag set in memory only
    // would hold the queue back until the next start and then be lost.
    EXPECT_EQ(queue->rec.blocked, 0);
    EXPECT_EQ(StoredBlocked(queue), 0);
    EXPECT_EQ(dialog.ControlText(J::kBlock), "~Block");
    EXPECT_EQ(checkJobQ_.query(), 0u);
    // With room again the click blocks it.
    dialog.ClickControl(J::kBlock);
    EXPECT_EQ(queue->rec.blocked, 1);
    EXPECT_EQ(StoredBlocked(queue), 1);
}

TEST_F(JobQueueControl, SelectAllAndDeleteEmptyTheWaitingList) {
    JobQueueNode* queue = AddJobQueue(1, "BATCH");
    JobQueueNode* other = AddJobQueue(2, "OTHER");
    for (const char* name : {"A", "B", "C"}) AddWaiting(queue, name);
    AddWaiting(other, "KEPT");
    J dialog;
    ASSERT_TRUE(dialog.InitDialog());
    // Selects the lines of the queue on show, three here; the task of OTHER is not among them.
    dialog.ClickControl(J::kSelectAll);
    EXPECT_EQ(SelectedListLines(dialog, J::kWaitingList).size(), 3u);
    dialog.ClickControl(J::kDelete);
    EXPECT_EQ(dialog.ListCount(J::kWaitingList), 0);
    EXPECT_EQ(queue->waitingTasks, 0);
    EXPECT_EQ(queue->firstWaiting, nullptr);
    EXPECT_EQ(other->waitingTasks, 1);
    // Four tasks were waiting over both queues and three were deleted, so the overall count falls
    // to 1 along with the queue's own count.
    EXPECT_EQ(gQueuedTaskCount, 1);
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(JobQueueControl, ATaskTheEngineRemovedWhileSelectedIsSkipped) {
    JobQueueNode* queue = AddJobQueue(1, "BATCH");
    AddWaiting(queue, "A");
    QueuedTaskNode* started = AddWaiting(queue, "B");
    AddWaiting(queue, "C");
    J dialog;
    ASSERT_TRUE(dialog.InitDialog());
    // A and B are selected while both still exist. The list is not refreshed before the delete, so
    // B's line then refers to a task that is gone.
    SelectListLine(dialog, J::kWaitingList, 0, true);
    SelectListLine(dialog, J::kWaitingList, 1, true);
    {
        // The dispatcher starts B meanwhile.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        RemoveQueuedTask(queue, started);
    }
    ASSERT_EQ(gQueuedTaskCount, 2);
    dialog.ClickControl(J::kDelete);
    // Of the two selected lines only A still had a task to remove, so the count goes from 2 to 1.
    // Counting B a second time would give 0.
    EXPECT_EQ(gQueuedTaskCount, 1);
    EXPECT_EQ(queue->waitingTasks, 1);
    ASSERT_NE(queue->firstWaiting, nullptr);
    EXPECT_STREQ(queue->firstWaiting->rec.name, "C");
    ASSERT_EQ(dialog.ListCount(J::kWaitingList), 1);
    EXPECT_EQ(dialog.ListItemText(J::kWaitingList, 0), "C");
}

TEST_F(JobQueueControl, AQueueTheServerDeletedIsNotTouched) {
    JobQueueNode* queue = AddJobQueue(1, "BATCH");
    AddWaiting(queue, "A");
    J dialog;
    ASSERT_TRUE(dialog.InitDialog());
    {
        // The queue is unlinked, counted down and freed in one hold of the lock, so no other
        // holder sees a half-removed queue. The local pointer is dangling from here on, and the
        // checks below use only the globals and the dialog.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        RemoveJobQueue(queue);
        --gJobQueueCount;
        FreeNode(queue);
    }
    // The dialog still shows the line of the freed queue, so each of these clicks has to find out
    // that the queue is gone before using it.
    dialog.ClickControl(J::kBlock);
    dialog.ClickControl(J::kSelectAll);
    dialog.ClickControl(J::kDelete);
    EXPECT_EQ(checkJobQ_.query(), 0u);
    EXPECT_EQ(gQueuedTaskCount, 0);
    // Refresh finds no queue left.
    dialog.ClickControl(J::kRefresh);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No Job Queues Defined."}));
    EXPECT_EQ(dialog.result(), 551);
}

// The real dispatch thread over real sessions: a blocked queue keeps its task waiting; the
// unblock wakes the dispatcher, which starts it with no clock tick.
TEST_F(JobQueueControl, UnblockingStartsTheWaitingTaskAtOnce) {
    TerminationQueue termination;
    CreateSessionManager(termination);
    const std::string marker = ws_.dir() + "/started";
    const std::string script = ws_.dir() + "/job.sh";
    // The script creates the file named by its first argument. The marker path is passed as the
    // task's parameters, so the file's existence proves that the program really ran.
    ASSERT_TRUE(qeltest::WriteText(script, "#!/bin/sh\ntouch \"$1\"\n"));
    chmod(script.c_str(), 0755);
    JobQueueNode* queue = AddJobQueue(1, "BATCH", true);
    QueuedTaskNode* entry = nullptr;
    {
        // Everything the dispatcher will read is set up before its thread starts. The parts are
        // tied together by id and pointer: the task names job queue 1, and the waiting entry names
        // task 1 and points to its node.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        queue->rec.rules = DefaultEligibilityBlock();
        queue->rec.priorityClass = 'T';
        TaskNode* task = AddTask(1, "JOB");
        task->rec.jobQueueId = 1;
        task->rec.maxConcurrentRuns = 1;
        entry = AddWaiting(queue, "JOB");
        entry->task = task;
        entry->rec.taskId = 1;
        entry->rec.sessionType = '-';
        entry->rec.queuedAt = QueryDateTime();
        SetFieldText(entry->rec.program, script);
        SetFieldText(entry->rec.parameters, marker);
        // The reading is set once and this test does not move it on, so the start seen later
        // cannot come from a clock tick made here.
        gCurrentClockReading = QueryDateTime();
    }
    qeltest::Waiters dispatching;
    std::thread dispatcher([&dispatching] {
        // Called on the dispatcher's own thread before it enters its loop, so that the wait below
        // watches this thread.
        dispatching.Add();
        StopSignal stop;
        JobQueueDispatchThread(stop);
    });
    J dialog;
    ASSERT_TRUE(dialog.InitDialog());
    checkJobQ_.post();   // a pass while the queue is blocked starts nothing
    // The dispatcher has taken the post (it resets the semaphore first) and is back at its wait.
    EXPECT_TRUE(qeltest::WaitUntil([&] { return checkJobQ_.query() == 0; }, std::chrono::seconds(30)));
    EXPECT_TRUE(dispatching.WaitUntilAllAsleep(1, std::chrono::seconds(30)));
    // Only after both waits does a missing marker mean something: the dispatcher has finished a
    // pass and passed the task over, rather than not having reached it yet.
    EXPECT_FALSE(std::filesystem::exists(marker));
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(queue->waitingTasks, 1);
        EXPECT_EQ(queue->runningTasks, 0);
    }

    // The queue was added as blocked, so this first click unblocks it.
    dialog.ClickControl(J::kBlock);
    EXPECT_TRUE(qeltest::WaitForFile(marker, std::chrono::seconds(30)));
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(queue->waitingTasks, 0);
        // The script may have ended by now, but nothing in this test reads the termination queue,
        // and the run still counts as running.
        EXPECT_EQ(queue->runningTasks, 1);
    }
    // The stop signal is local to the thread and out of reach here, so closing the semaphore is
    // what ends the dispatcher's wait. The join comes before the session manager is destroyed
    // because the thread starts its tasks through it.
    checkJobQ_.close();
    dispatcher.join();
    DestroySessionManager();
}

}  // namespace
}  // namespace signals_test
