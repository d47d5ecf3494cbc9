// The Schedule Task notebook on a full disk: a save of a new or listed task, a delete and the
// Dependencies page's changes whose writes fail leave the tasks, links and the data file as
// they were, keep the notebook's changes and log no success; and a copy that is abandoned logs
// nothing about the task it was copied from.
#include <mutex>
#include <string>
#include <vector>

#include "engine/state/engine_state.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/support/data_file_fault.h"
#include "tests/ui_task_notebook/notebook_fixture.h"
#include "ui/notebooks/record_notebook.h"
#include "ui/notebooks/task_pages.h"

namespace tasknb_test {
namespace {

class TaskNotebookOnAFullDisk : public NotebookTest {
protected:
    void TearDown() override {
        qeltest::SetDataFileFault(qeltest::DataFileFault::None);
        NotebookTest::TearDown();
    }

    // The log's lines other than the writer's reports of the failures.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        size_t start = 0;
        const std::string log = LogText();
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            if (line.find("(QELIO line") == std::string::npos) lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
};

// Half of a write reaches QEL.DAT before an I/O error: a save over the stored task and a
// delete of it are refused as on a full disk, the task stays as it was, and so does the file.
TEST_F(TaskNotebookOnAFullDisk, ASaveAndADeleteCutShortLeaveTheTaskAndTheFileAsTheyWere) {
    TaskNode* listed = AddTask(1, "LISTED");
    AddEvent(1, "SIG", EVENT_SIGNAL);
    ScheduleTaskWindow* w = Open();
    ControlWindow* deps = Turn(DLG_TASK_DEPENDENCIES);
    deps->ListSelect(ID_DEFINED_EVENTS, 0);
    deps->ClickControl(ID_ADD_LINK);
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_DESCRIPTION, "stored");
    Pump();
    w->Command(CMD_SAVE_CHANGES);
    ASSERT_FALSE(w->EditState().Modified());
    ASSERT_NE(listed->dataOffset, 0);
    const std::vector<uint8_t> file = FileBytes();
    const std::vector<std::string> lines = Lines();

    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_DESCRIPTION, "will not land");
    Pump();
    qeltest::SetDataFileFault(qeltest::DataFileFault::Short);
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_TRUE(w->EditState().Modified());   // the notebook keeps the edit to save again
    EXPECT_TRUE(FileBytes() == file);

    ControlWindow* select = Turn(DLG_TASK_SELECT);
    select->ListSelect(ID_TASK_LIST, 0);
    Pump();
    qeltest::SetDataFileFault(qeltest::DataFileFault::Short);
    select->ClickControl(ID_DELETE_TASK);
    Pump();
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(FindTaskByName("LISTED"), listed);
        EXPECT_EQ(gLinkCount, 1);
        EXPECT_NE(listed->firstLink, nullptr);
    }
    EXPECT_TRUE(FileBytes() == file);
    EXPECT_EQ(Lines(), lines);
}

// A new task whose link the Dependencies page has stored already: the save writes the link
// with the new id and then the task; when the task's write is cut short, the link's is put
// back as well, and the id is not used up.
TEST_F(TaskNotebookOnAFullDisk, ANewTaskWhoseOwnWriteIsCutShortLeavesItsLinkAsItWas) {
    AddEvent(1, "SIG", EVENT_SIGNAL);
    ScheduleTaskWindow* w = Open();
    Turn(DLG_TASK_SELECT)->ClickControl(ID_NEW_TASK);
    Pump();
    PageOf(DLG_TASK_NAMES)->SetControlText(ID_TASK_NAME, "NEWONE");
    Turn(DLG_TASK_PROGRAM)->SetControlText(ID_PROGRAM_NAME, "/bin/true");
    ControlWindow* deps = Turn(DLG_TASK_DEPENDENCIES);
    deps->ListSelect(ID_DEFINED_EVENTS, 0);
    deps->ClickControl(ID_ADD_LINK);
    const std::vector<uint8_t> file = FileBytes();
    const int32_t maxTaskId = gMaxTaskId;

    qeltest::SetDataFileFaultAfter(qeltest::DataFileFault::Short, 1);
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_TRUE(FileBytes() == file);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(FindTaskByName("NEWONE"), nullptr);
        EXPECT_EQ(gMaxTaskId, maxTaskId);
    }

    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    w->Command(CMD_SAVE_CHANGES);
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* saved = FindTaskByName("NEWONE");
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->firstLink, nullptr);
    EXPECT_EQ(saved->firstLink->rec.taskId, saved->rec.id);
    EXPECT_EQ(saved->rec.id, maxTaskId + 1);
}

TEST_F(TaskNotebookOnAFullDisk, SavesDeletesAndLinksChangeNothing) {
    TaskNode* listed = AddTask(1, "LISTED");
    AddEvent(1, "SIG", EVENT_SIGNAL);
    AddEvent(2, "MORE", EVENT_SIGNAL);
    ScheduleTaskWindow* w = Open();
    // LISTED depends on SIG.
    ControlWindow* deps = Turn(DLG_TASK_DEPENDENCIES);
    deps->ListSelect(ID_DEFINED_EVENTS, 1);   // SIG, after MORE
    deps->ClickControl(ID_ADD_LINK);
    ASSERT_EQ(gLinkCount, 1);
    LinkNode* link = listed->firstLink;
    ASSERT_NE(link, nullptr);
    const std::vector<uint8_t> file = FileBytes();
    const std::vector<std::string> lines = Lines();

    qeltest::SetDataFileFault(qeltest::DataFileFault::Fail);
    // The Dependencies page: a new link, the removal of one, its reset-on-run.
    deps->ListSelect(ID_DEFINED_EVENTS, 0);
    deps->ClickControl(ID_ADD_LINK);
    EXPECT_EQ(gLinkCount, 1);
    EXPECT_EQ(listed->rec.linkCount, 1);
    EXPECT_EQ(deps->ListCount(ID_DEPENDENCIES), 1);
    deps->ListSelect(ID_DEPENDENCIES, 0);
    deps->ClickControl(ID_LINK_RESET_ON_RUN);
    EXPECT_EQ(link->rec.resetOnRun, 0);
    EXPECT_FALSE(deps->IsChecked(ID_LINK_RESET_ON_RUN));
    deps->ClickControl(ID_REMOVE_LINK);
    EXPECT_EQ(listed->firstLink, link);
    EXPECT_EQ(deps->ListCount(ID_DEPENDENCIES), 1);

    // A listed task's save: the notebook keeps its change and its mark.
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_DESCRIPTION, "will not land");
    Pump();
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_TRUE(w->EditState().Modified());
    EXPECT_NE(w->window()->windowTitle().toStdString().find("(Changed)"), std::string::npos);

    // A new task's save: not listed, the notebook keeps it.
    Turn(DLG_TASK_SELECT)->ClickControl(ID_NEW_TASK);
    Pump();
    PageOf(DLG_TASK_NAMES)->SetControlText(ID_TASK_NAME, "NEWONE");
    Turn(DLG_TASK_PROGRAM)->SetControlText(ID_PROGRAM_NAME, "/bin/true");
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_TRUE(w->EditState().Modified());
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(gTaskCount, 1);
        EXPECT_EQ(FindTaskByName("NEWONE"), nullptr);
        EXPECT_EQ(gMaxTaskId, 1);
    }

    // A delete: the task stays, listed and on the Select page.
    ControlWindow* select = Turn(DLG_TASK_SELECT);
    select->ListSelect(ID_TASK_LIST, 0);
    Pump();
    select->ClickControl(ID_DELETE_TASK);
    Pump();
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(gTaskCount, 1);
        EXPECT_EQ(FindTaskByName("LISTED"), listed);
        EXPECT_EQ(listed->firstLink, link);
        EXPECT_EQ(gLinkCount, 1);
    }
    EXPECT_EQ(select->ListCount(ID_TASK_LIST), 1);
    EXPECT_EQ(FileBytes(), file);
    EXPECT_EQ(Lines(), lines);

    // With room again the new task's save lands.
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    select->ClickControl(ID_NEW_TASK);
    Pump();
    PageOf(DLG_TASK_NAMES)->SetControlText(ID_TASK_NAME, "NEWONE");
    Turn(DLG_TASK_PROGRAM)->SetControlText(ID_PROGRAM_NAME, "/bin/true");
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_FALSE(w->EditState().EditingOwnRecord());
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    ASSERT_NE(FindTaskByName("NEWONE"), nullptr);
    EXPECT_EQ(FindTaskByName("NEWONE")->rec.id, 2);
    EXPECT_NE(LogText().find("Task added: NEWONE"), std::string::npos);
}

TEST_F(TaskNotebookOnAFullDisk, AnAbandonedCopyLogsNothingAboutTheTaskItCopied) {
    TaskNode* backup = AddTask(1, "BACKUP");
    AddTask(2, "BACKUP$");
    AddEvent(1, "GO", EVENT_SIGNAL);
    ScheduleTaskWindow* w = Open();
    ControlWindow* select = Turn(DLG_TASK_SELECT);
    for (int i = 0; i < select->ListCount(ID_TASK_LIST); ++i) {
        if (select->ListItemText(ID_TASK_LIST, i) == "BACKUP") select->ListSelect(ID_TASK_LIST, i);
    }
    Pump();
    ASSERT_EQ(w->EditState().Edited(), backup);
    ControlWindow* deps = Turn(DLG_TASK_DEPENDENCIES);
    deps->ListSelect(ID_DEFINED_EVENTS, 0);
    deps->ClickControl(ID_ADD_LINK);
    ASSERT_EQ(gLinkCount, 1);
    const std::vector<uint8_t> file = FileBytes();
    const std::vector<std::string> lines = Lines();

    // Two copies that are never saved: one refused for its name, one on a full disk; each is
    // dropped when another task is selected.
    for (const qeltest::DataFileFault fault : {qeltest::DataFileFault::None, qeltest::DataFileFault::Fail}) {
        if (fault == qeltest::DataFileFault::Fail) {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            SetFieldText(FindTaskByName("BACKUP$")->rec.name, "OTHER");
        }
        select = Turn(DLG_TASK_SELECT);
        for (int i = 0; i < select->ListCount(ID_TASK_LIST); ++i) {
            if (select->ListItemText(ID_TASK_LIST, i) == "BACKUP") select->ListSelect(ID_TASK_LIST, i);
        }
        Pump();
        qeltest::SetDataFileFault(fault);
        select->ClickControl(ID_COPY_TASK);
        Pump();
        EXPECT_TRUE(w->EditState().EditingOwnRecord());
        EXPECT_EQ(gLinkCount, 2);   // the copy's own link
        qeltest::SetDataFileFault(qeltest::DataFileFault::None);
        select = Turn(DLG_TASK_SELECT);
        select->ListSelect(ID_TASK_LIST, 0);
        Pump();
        EXPECT_FALSE(w->EditState().EditingOwnRecord());
        EXPECT_EQ(gLinkCount, 1);
        EXPECT_EQ(backup->rec.linkCount, 1);
        ASSERT_NE(backup->firstLink, nullptr);
        EXPECT_EQ(backup->firstLink->nextInTask, nullptr);
        EXPECT_EQ(Lines(), lines);
    }
    // The rename above was in memory only.
    EXPECT_EQ(FileBytes(), file);
}

}  // namespace
}  // namespace tasknb_test
