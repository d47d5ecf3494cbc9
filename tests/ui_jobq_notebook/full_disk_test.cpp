// The Job Queue Configuration notebook on a full disk: a save of a new or listed queue and a
// delete whose writes fail leave the queues and the data file as they were, keep the
// notebook's changes and log no success; with room again the save lands.
#include <mutex>
#include <string>

#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/support/data_file_fault.h"
#include "tests/ui_jobq_notebook/jobq_fixture.h"
#include "ui/notebooks/job_queue_pages.h"

namespace jobqnb_test {
namespace {

// The fault is set through a free function and outlasts the test body. Clearing it here, before
// the base class tears down, keeps a test that an ASSERT ended early from leaving later writes
// failing.
class JobQueueNotebookOnAFullDisk : public JobQueueNotebookTest {
protected:
    void TearDown() override {
        qeltest::SetDataFileFault(qeltest::DataFileFault::None);
        JobQueueNotebookTest::TearDown();
    }
};

TEST_F(JobQueueNotebookOnAFullDisk, SavesAndDeletesChangeNothing) {
    JobQueueNode* listed = AddQueue(1, "LISTED");
    JobQueueWindow* w = Open();
    ASSERT_EQ(w->EditState().Edited(), listed);
    // Both snapshots are taken after the queue was written and before the fault is set, so any
    // later difference comes from the failing operations.
    const std::vector<uint8_t> file = FileBytes();
    const std::string log = LogText();

    qeltest::SetDataFileFault(qeltest::DataFileFault::Fail);
    RecordPage* names = Turn(DLG_JOBQ_NAMES);
    names->SetControlText(ID_QUEUE_DESCRIPTION, "will not land");
    Pump();
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_TRUE(w->EditState().Modified());
    EXPECT_NE(Title().find("(Changed)"), std::string::npos);

    Turn(DLG_JOBQ_SELECT)->ClickControl(ID_NEW_QUEUE);
    Pump();
    // True while the notebook edits a record of its own that is not in gJobQueueList, as after
    // New.
    ASSERT_TRUE(w->EditState().EditingOwnRecord());
    PageOf(DLG_JOBQ_NAMES)->SetControlText(ID_QUEUE_NAME, "NEWONE");
    Pump();
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_TRUE(w->EditState().Modified());
    {
        // The engine's lists are read under its lock. The block ends the hold before the notebook
        // is driven again.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(gJobQueueCount, 1);
        EXPECT_EQ(FindJobQueueByName("NEWONE"), nullptr);
        EXPECT_EQ(w->EditState().Edited()->rec.id, 0);
        // A failed add must not use up an id: the record keeps 0 and the maximum stays 1.
        EXPECT_EQ(gMaxJobQueueId, 1);
    }

    RecordPage* select = Turn(DLG_JOBQ_SELECT);
    select->ListSelect(ID_QUEUE_LIST, 0);
    Pump();
    select->ClickControl(ID_DELETE_QUEUE);
    Pump();
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The same node, not an equal one: the failed delete neither freed nor replaced it.
        EXPECT_EQ(FindJobQueueByName("LISTED"), listed);
        EXPECT_EQ(gJobQueueCount, 1);
    }
    EXPECT_EQ(select->ListCount(ID_QUEUE_LIST), 1);
    EXPECT_EQ(FileBytes(), file);
    // Only the writer's reports were logged.
    const std::string added = LogText().substr(log.size());
    // The old log is cut off by its length, so only lines written under the fault are searched.
    for (const char* done : {"Job Queue added", "Job Queue edited", "Job queue deleted"}) {
        EXPECT_EQ(added.find(done), std::string::npos) << done;
    }
    EXPECT_NE(added.find("(QELIO line"), std::string::npos);

    // The same steps as before, now with writes that succeed.
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    select->ClickControl(ID_NEW_QUEUE);
    Pump();
    PageOf(DLG_JOBQ_NAMES)->SetControlText(ID_QUEUE_NAME, "NEWONE");
    Pump();
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_FALSE(w->EditState().EditingOwnRecord());
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    ASSERT_NE(FindJobQueueByName("NEWONE"), nullptr);
    // The maximum of 1 plus one; the refused save left no gap.
    EXPECT_EQ(FindJobQueueByName("NEWONE")->rec.id, 2);
    EXPECT_NE(LogText().find("Job Queue added: NEWONE"), std::string::npos);
}

}  // namespace
}  // namespace jobqnb_test
