// A job queue defined only through the notebook opens and closes by its calendar in the
// engine's own evaluation, and a task placed in it starts only while it is open.
#include <filesystem>
#include <mutex>

#include "engine/schedule/eligibility.h"
#include "engine/schedule/job_queue_dispatch.h"
#include "engine/start/session_start.h"
#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/termination_queue.h"
#include "tests/support/engine_records.h"
#include "tests/support/test_kit.h"
#include "tests/ui_jobq_notebook/jobq_fixture.h"
#include "ui/notebooks/calendar_pages.h"
#include "ui/notebooks/job_queue_pages.h"

namespace jobqnb_test {
namespace {

using qeltest::Reading;
using qeltest::Tick;

using JobQueueRun = JobQueueNotebookTest;

TEST_F(JobQueueRun, AQueueDefinedInTheNotebookOpensAndClosesByItsCalendar) {
    TerminationQueue termination;
    CreateSessionManager(termination);
    JobQueueWindow* w = Open();
    ASSERT_EQ(w->TopDialog(), DLG_JOBQ_NAMES);
    PageOf(DLG_JOBQ_NAMES)->SetControlText(ID_QUEUE_NAME, "WINDOWED");
    // Open from 10:00:00 to 10:05:00, on Tuesdays only.
    RecordPage* dates = Turn(DLG_JOBQ_DATES_TIMES);
    const int times[6] = {10, 0, 0, 10, 5, 0};
    for (int i = 0; i < 6; ++i) dates->SetSpinValue(636 + i, times[i]);
    RecordPage* week = Turn(DLG_JOBQ_WEEK_DAYS);
    for (int d = 0; d < 7; ++d) week->SetSliderPosition(ID_SUNDAY + d, d == 2 ? 1 : 0);
    w->Command(534);
    ASSERT_FALSE(w->EditState().Modified());
    JobQueueNode* queue = gJobQueueList;
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(FieldText(queue->rec.name), "WINDOWED");

    // A task of that queue, due all day.
    TaskNode* task = AddTask(1, "MARKER", queue->rec.id);
    SetFieldText(task->rec.program, "/bin/sh");
    SetFieldText(task->rec.parameters, "-c \"echo ran > ran.txt\"");
    SetFieldText(task->rec.workingDirectory, dir_);

    Tick(Reading(9, 50, 0), Reading(9, 55, 0));
    EXPECT_EQ(queue->open, 0);
    EXPECT_EQ(gActiveTaskList, nullptr);
    EXPECT_EQ(queue->waitingTasks, 1);

    Tick(Reading(9, 59, 30), Reading(10, 0, 30));
    EXPECT_EQ(queue->open, 1);
    ASSERT_NE(gActiveTaskList, nullptr);
    EXPECT_EQ(FieldText(gActiveTaskList->taskName), "MARKER");
    TerminationElement end;
    ASSERT_EQ(termination.read(end, 30000), TQ_READ_OK);
    EXPECT_EQ(end.notice.result, 0);
    EXPECT_TRUE(qeltest::WaitForFileText(dir_ + "/ran.txt", "ran\n", std::chrono::seconds(30)));

    Tick(Reading(10, 5, 30), Reading(10, 6, 0));
    EXPECT_EQ(queue->open, 0);
    // Another weekday at the same time keeps it shut.
    DATETIME wednesdayBefore = Reading(9, 59, 30), wednesday = Reading(10, 0, 30);
    wednesdayBefore.weekday = wednesday.weekday = 3;
    wednesdayBefore.day = wednesday.day = 16;
    Tick(wednesdayBefore, wednesday);
    EXPECT_EQ(queue->open, 0);
    DestroySessionManager();
}

}  // namespace
}  // namespace jobqnb_test
