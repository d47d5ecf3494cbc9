// A task defined only through the notebook runs at its time: the engine's tick evaluates it,
// its job queue's dispatch starts it as a real child session, and the session writes a file.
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
#include "tests/ui_task_notebook/notebook_fixture.h"
#include "ui/notebooks/task_pages.h"

namespace tasknb_test {
namespace {

using qeltest::Reading;
using qeltest::Tick;

using TaskRun = NotebookTest;

// Follows one task from the notebook to its finished child process. The pages are filled in and
// saved, then two ticks with chosen clock readings stand in for passing time: the first ends
// before the start time, the second crosses it. The session's end arrives through the termination
// queue, and only then is the output file read.
TEST_F(TaskRun, ATaskDefinedInTheNotebookRunsAtItsTime) {
    // Declared first because the session manager is given this queue and must be destroyed before
    // it goes.
    TerminationQueue termination;
    CreateSessionManager(termination);
    ScheduleTaskWindow* w = Open();
    ASSERT_EQ(w->TopDialog(), DLG_TASK_NAMES);
    PageOf(DLG_TASK_NAMES)->SetControlText(ID_TASK_NAME, "MARKER");
    auto* dates = dynamic_cast<RecordPage*>(Turn(DLG_TASK_DATES_TIMES));
    ASSERT_NE(dates, nullptr);
    // Start 10:00:00 and end 10:05:00, set in spin fields 636 to 641.
    const int times[6] = {10, 0, 0, 10, 5, 0};
    for (int i = 0; i < 6; ++i) dates->SetSpinValue(636 + i, times[i]);
    ControlWindow* program = Turn(DLG_TASK_PROGRAM);
    program->SetControlText(ID_PROGRAM_NAME, "/bin/sh");
    program->SetControlText(ID_PARAMETERS, "-c \"echo ran > ran.txt\"");
    // The command writes to a relative path, so this directory decides where ran.txt appears.
    program->SetControlText(ID_WORKING_DIRECTORY, dir_);
    w->Command(CMD_SAVE_CHANGES);
    ASSERT_FALSE(w->EditState().Modified());
    ASSERT_EQ(gTaskCount, 1);

    Tick(Reading(9, 50, 0), Reading(9, 55, 0));
    EXPECT_EQ(gQueuedTaskCount, 0);
    EXPECT_EQ(gActiveTaskList, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ran.txt"));

    // From 9:59:30 to 10:00:30 the interval contains the start at 10:00:00.
    Tick(Reading(9, 59, 30), Reading(10, 0, 30));
    ASSERT_NE(gActiveTaskList, nullptr);
    EXPECT_EQ(FieldText(gActiveTaskList->taskName), "MARKER");
    TerminationElement end;
    // Waiting here keeps the file check from running ahead of the shell.
    ASSERT_EQ(termination.read(end, 5000), TQ_READ_OK);
    EXPECT_EQ(end.notice.result, 0);
    EXPECT_EQ(qeltest::ReadText(dir_ + "/ran.txt"), "ran\n");
    DestroySessionManager();
}

}  // namespace
}  // namespace tasknb_test
