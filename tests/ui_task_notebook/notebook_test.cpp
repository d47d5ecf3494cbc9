// The Schedule Task notebook driven by control id: New, Save, Copy, Delete, Undo, Close, the
// page ring and ValidateTask.
#include <QCoreApplication>
#include <QTest>
#include <QKeyEvent>
#include <QLineEdit>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/support/test_kit.h"
#include "tests/ui_task_notebook/notebook_fixture.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"
#include "ui/notebooks/calendar_pages.h"
#include "ui/notebooks/record_page.h"
#include "ui/notebooks/task_pages.h"

namespace tasknb_test {
namespace {

using ScheduleTask = NotebookTest;

// The stored bytes of a task at its place in the data file.
bool StoredAsIs(const std::vector<uint8_t>& file, const TaskNode* task) {
    // dataOffset points at the record itself, and its one-letter tag sits eight bytes earlier: a
    // record at 100 has its tag at 92. The bounds come first because the vector's indexing is
    // unchecked, so a node whose offset is still 0 and a file that ends inside the record both
    // answer false.
    if (task->dataOffset <= 8 || file.size() < static_cast<size_t>(task->dataOffset) + sizeof(TaskRecord)) return false;
    // The whole record is compared byte for byte, so a field changed in memory but not yet written
    // makes this false. Freed space carries 'F' where a stored task has 'T', which is why the tag
    // is checked as well as the contents.
    return file[task->dataOffset - 8] == 'T' &&
           std::memcmp(file.data() + task->dataOffset, &task->rec, sizeof(TaskRecord)) == 0;
}

// With no task listed, the notebook must come up on the Names page with a record of its own, and
// the first save must move that record into gTaskList with an id, a job queue and a place in the
// file.
TEST_F(ScheduleTask, NoTaskGivesANewRecordAndItsSaveAddsIt) {
    AddTask(0, "placeholder");   // raises nothing: removed again below
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        TaskNode* t = gTaskList;
        // The order matters: the node leaves the list first, its space in the file is given back
        // while the node can still tell where that is, and only then is the node itself freed.
        RemoveTask(t);
        EXPECT_EQ(FreeNodeRecord(*t), 0);
        FreeNode(t);
        gTaskCount = 0;
        // Ids go on from the highest one used, not from the number of tasks: with 6 here and an
        // empty list, the saved task must get 7.
        gMaxTaskId = 6;
    }
    ScheduleTaskWindow* w = Open();
    EXPECT_EQ(w->TopDialog(), DLG_TASK_NAMES);
    ControlWindow* names = PageOf(DLG_TASK_NAMES);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->ControlText(ID_TASK_NAME), "-- New --");
    EXPECT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_FALSE(w->EditState().Modified());
    EXPECT_EQ(w->EditState().Edited()->rec.rules.latestDate.year, 2037);
    names->SetControlText(ID_TASK_NAME, "FIRST");
    // Lets the posted change messages arrive before the modified state and the title are checked.
    Pump();
    EXPECT_TRUE(w->EditState().Modified());
    EXPECT_NE(w->window()->windowTitle().toStdString().find("(Changed)"), std::string::npos);
    // ValidateTask refuses a task without a program and asks about one that does not exist.
    // /bin/true meets both checks, so the save goes through without a box to answer.
    ControlWindow* program = Turn(DLG_TASK_PROGRAM);
    program->SetControlText(ID_PROGRAM_NAME, "/bin/true");
    w->Command(CMD_SAVE_CHANGES);
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    ASSERT_NE(gTaskList, nullptr);
    EXPECT_EQ(FieldText(gTaskList->rec.name), "FIRST");
    EXPECT_EQ(gTaskList->rec.id, 7);
    EXPECT_EQ(gMaxTaskId, 7);
    EXPECT_EQ(gTaskCount, 1);
    EXPECT_EQ(gTaskList->rec.jobQueueId, 1);
    EXPECT_TRUE(StoredAsIs(FileBytes(), gTaskList));
    EXPECT_NE(LogText().find("Task added: FIRST"), std::string::npos);
    EXPECT_FALSE(w->EditState().Modified());
    EXPECT_FALSE(w->EditState().EditingOwnRecord());
}

// A link is stored as soon as it is added, before a new task has an id. This follows such a link
// through the save, in memory and in the file, to see that it ends up under the task's final id.
TEST_F(ScheduleTask, NewTaskGoesToTheHeadWithItsLinksRenumbered) {
    AddTask(5, "OLD");
    AddEvent(1, "SIG", EVENT_SIGNAL);
    ScheduleTaskWindow* w = Open();
    EXPECT_EQ(w->TopDialog(), DLG_TASK_SELECT);
    ControlWindow* select = PageOf(DLG_TASK_SELECT);
    EXPECT_EQ(select->ControlText(ID_TASK_COUNT_TEXT), "(1 Defined)");
    select->ClickControl(ID_NEW_TASK);
    Pump();
    EXPECT_EQ(w->TopDialog(), DLG_TASK_NAMES);
    EXPECT_NE(w->window()->windowTitle().toStdString().find("(--New--)"), std::string::npos);
    PageOf(DLG_TASK_NAMES)->SetControlText(ID_TASK_NAME, "NEWER");
    ControlWindow* deps = Turn(DLG_TASK_DEPENDENCIES);
    deps->ListSelect(ID_DEFINED_EVENTS, 0);
    deps->ClickControl(ID_ADD_LINK);
    TaskNode* created = w->EditState().Edited();
    ASSERT_NE(created->firstLink, nullptr);
    // The new task has no id yet, so its link carries 0 until the save gives both of them 6, one
    // more than OLD's 5.
    EXPECT_EQ(created->firstLink->rec.taskId, 0);
    const int32_t linkOffset = created->firstLink->dataOffset;
    Turn(DLG_TASK_PROGRAM)->SetControlText(ID_PROGRAM_NAME, "/bin/true");
    w->Command(CMD_NOTEBOOK_SAVE_BUTTON);
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    EXPECT_EQ(gTaskList, created);
    EXPECT_EQ(created->rec.id, 6);
    EXPECT_EQ(created->firstLink->rec.taskId, 6);
    // The link is rewritten where it already lies. A second copy elsewhere would leave the old one
    // in the file, still naming task 0.
    EXPECT_EQ(created->firstLink->dataOffset, linkOffset);
    const std::vector<uint8_t> file = FileBytes();
    int32_t storedTaskId;
    // The task id is the first four bytes of a stored link. It is copied out with memcpy because
    // the offset in the byte vector need not be aligned for an int32_t.
    std::memcpy(&storedTaskId, file.data() + linkOffset, 4);
    EXPECT_EQ(storedTaskId, 6);
    EXPECT_EQ(created->rec.linkCount, 1);
    EXPECT_TRUE(StoredAsIs(file, created));
}

TEST_F(ScheduleTask, SaveOfAListedTaskWritesInPlace) {
    TaskNode* task = AddTask(3, "EDITME");
    ScheduleTaskWindow* w = Open();
    EXPECT_EQ(w->EditState().Edited(), task);
    // No page turn comes between this edit and the save, so the save itself has to fetch the text
    // from the page on top.
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_DESCRIPTION, "changed here");
    // Size and offset are noted before the save: a record appended instead of overwritten would
    // show as a longer file or a moved offset.
    const size_t size = FileBytes().size();
    const int32_t offset = task->dataOffset;
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_EQ(FieldText(task->rec.description), "changed here");
    EXPECT_EQ(task->dataOffset, offset);
    EXPECT_EQ(FileBytes().size(), size);
    EXPECT_TRUE(StoredAsIs(FileBytes(), task));
    EXPECT_NE(LogText().find("Task edited: EDITME"), std::string::npos);
    EXPECT_EQ(w->window()->windowTitle().toStdString(), "Schedule Task  - EDITME");
}

// Lookup by name has to follow the listed record through every way its name can change here: a
// page turn, an undo and a save. After each, the name it holds finds the task and the other finds
// nothing.
TEST_F(ScheduleTask, ARenameIsFoundUnderTheNameTheRecordHoldsAfterATurnAnUndoAndASave) {
    TaskNode* task = AddTask(3, "OLDNAME");
    ScheduleTaskWindow* w = Open();
    ASSERT_EQ(w->EditState().Edited(), task);
    // Each lookup takes the lock and lets go of it on return, so it is not held while the notebook
    // handles the turns and commands in between.
    auto found = [](const char* name) {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        return FindTaskByName(name);
    };
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_NAME, "NEWNAME");
    Turn(DLG_TASK_MONTHS);   // the turn stores the page into the listed record
    EXPECT_EQ(found("NEWNAME"), task);
    EXPECT_EQ(found("OLDNAME"), nullptr);
    w->Command(CMD_UNDO_CHANGES);
    EXPECT_EQ(found("OLDNAME"), task);
    EXPECT_EQ(found("NEWNAME"), nullptr);
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_NAME, "NEWNAME");
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_EQ(found("NEWNAME"), task);
    EXPECT_EQ(found("OLDNAME"), nullptr);
    EXPECT_TRUE(StoredAsIs(FileBytes(), task));
    // A new task may take the old name, not the new one.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // The second argument is a task to leave out of the search. NEWNAME is taken for a new task,
    // but not for the task that bears it, which could otherwise never be saved under its own name.
    EXPECT_FALSE(TaskNameTaken("OLDNAME", nullptr));
    EXPECT_TRUE(TaskNameTaken("NEWNAME", nullptr));
    EXPECT_FALSE(TaskNameTaken("NEWNAME", task));
}

TEST_F(ScheduleTask, DatesBeyondTheOldFieldYearsSurviveTurnsASaveAndAClose) {
    TaskNode* task = AddTask(3, "WIDE");
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The dates are put straight into the record and written at once, so memory and file agree
        // before the notebook opens and a later difference can only come from the notebook.
        task->rec.rules.earliestDate = {1, 1, 1980};
        task->rec.rules.latestDate = {12, 31, 2060};
        ASSERT_EQ(WriteNodeRecord(*task), 0);
    }
    const EligibilityBlock stored = task->rec.rules;
    ScheduleTaskWindow* w = Open();
    ASSERT_EQ(w->EditState().Edited(), task);
    auto* dates = dynamic_cast<RecordPage*>(Turn(DLG_TASK_DATES_TIMES));
    ASSERT_NE(dates, nullptr);
    // Controls 632 and 635 show the years of the earliest and the latest date. Leaving the page
    // stores its controls back into the record, so a year forced into a narrower range on display
    // would be lost on the next turn.
    EXPECT_EQ(dates->SpinValue(632), 1980);
    EXPECT_EQ(dates->SpinValue(635), 2060);
    Turn(DLG_TASK_WEEK_DAYS);
    EXPECT_EQ(std::memcmp(&task->rec.rules, &stored, sizeof stored), 0) << "the page turn stored nothing";
    EXPECT_FALSE(w->EditState().Modified());
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_DESCRIPTION, "saved with its dates");
    // The dates page is on top again when the save runs, so the save reads these controls too,
    // though only the description was edited.
    Turn(DLG_TASK_DATES_TIMES);
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_EQ(std::memcmp(&task->rec.rules, &stored, sizeof stored), 0);
    EXPECT_EQ(FieldText(task->rec.description), "saved with its dates");
    EXPECT_TRUE(StoredAsIs(FileBytes(), task));
    w->window()->close();
    Pump();
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_EQ(std::memcmp(&task->rec.rules, &stored, sizeof stored), 0);
    EXPECT_TRUE(StoredAsIs(FileBytes(), task));
}

// A copy gets a '$' at the end of its name and is saved without a separate command. If that save
// is refused, as for a duplicate name, the copy stays in the notebook as an unsaved record.
TEST_F(ScheduleTask, CopyMarksTheNameAndSavesAtOnce) {
    AddTask(1, "ABCDEFGHIJKL");
    ScheduleTaskWindow* w = Open();
    PageOf(DLG_TASK_SELECT)->ClickControl(ID_COPY_TASK);
    Pump();
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The original name already fills all 12 characters, so the mark replaces the last one:
        // the L gives way to '$'. The shorter ABC below has room and becomes ABC$.
        EXPECT_EQ(FieldText(gTaskList->rec.name), "ABCDEFGHIJK$");
        EXPECT_EQ(gTaskList->rec.id, 2);
        EXPECT_TRUE(StoredAsIs(FileBytes(), gTaskList));
    }
    EXPECT_EQ(w->TopDialog(), DLG_TASK_NAMES);
    AddTask(3, "ABC");
    // The first round stores ABC$; the second makes the same name from ABC again and is refused as
    // a duplicate. That leaves four tasks: the long name, its copy, ABC and ABC$.
    for (int round = 0; round < 2; ++round) {
        ControlWindow* select = Turn(DLG_TASK_SELECT);
        // The row is found by its exact text, since copies join the list between rounds and ABC$
        // must not be picked in place of ABC.
        for (int i = 0; i < select->ListCount(ID_TASK_LIST); ++i) {
            if (select->ListItemText(ID_TASK_LIST, i) == "ABC") select->ListSelect(ID_TASK_LIST, i);
        }
        select->ClickControl(ID_COPY_TASK);
        Pump();
    }
    EXPECT_EQ(BoxTexts().back(), "Duplicate Task Name");
    EXPECT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_EQ(FieldText(w->EditState().Edited()->rec.name), "ABC$");
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    EXPECT_EQ(gTaskCount, 4);
}

// An event that waits for a task's end blocks its deletion. Once no event does, the delete goes
// through, and as the list is then empty the notebook turns to a new record.
TEST_F(ScheduleTask, DeleteRefusedForAWatchedTaskAndTheLastLeadsToNew) {
    TaskNode* task = AddTask(1, "ONLY");
    EventNode* watch = AddEvent(1, "ONLYEND", EVENT_JOB_TERMINATION, 0, 1);
    ScheduleTaskWindow* w = Open();
    ControlWindow* select = PageOf(DLG_TASK_SELECT);
    select->ClickControl(ID_DELETE_TASK);
    EXPECT_EQ(BoxTexts().back(),
              "There is at least one event that is dependent upon the completion of this task. This task can not be deleted");
    EXPECT_EQ(gTaskList, task);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The event now points at task 9, which is not defined here, so nothing waits for task 1
        // any longer and the second delete is allowed.
        watch->rec.taskId = 9;
        RefileNode(watch);
    }
    // Read now, because the node is gone after the delete and its place in the file could not be
    // found from it.
    const int32_t offset = task->dataOffset;
    select->ClickControl(ID_DELETE_TASK);
    Pump();
    EXPECT_EQ(gTaskList, nullptr);
    EXPECT_EQ(gTaskCount, 0);
    // The delete marks the task's space as free by changing its tag from 'T' to 'F' where it
    // stands.
    EXPECT_EQ(FileBytes()[offset - 8], 'F');
    EXPECT_NE(LogText().find("Task deleted: ONLY"), std::string::npos);
    EXPECT_EQ(w->TopDialog(), DLG_TASK_NAMES);
    EXPECT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_EQ(PageOf(DLG_TASK_NAMES)->ControlText(ID_TASK_NAME), "-- New --");
    // The title names the record shown, the new one, not the task that was deleted.
    EXPECT_EQ(w->window()->windowTitle().toStdString(), "Schedule Task  - -- New -- (--New--)");
}

// Typing on a new record replaces its name: the new-record text is selected when the name
// field gets the focus. A key the full field refuses is said on the status line, with the alarm.
TEST_F(ScheduleTask, TheNewRecordTextIsSelectedAndAFullNameIsSaid) {
    gParms |= PARMS_ALARM;
    ScheduleTaskWindow* w = Open();
    Pump();
    ASSERT_EQ(w->TopDialog(), DLG_TASK_NAMES);
    // The text is selected when the field gets the focus, and for that the window has to be shown
    // and active. Activation may take effect late, hence the wait below instead of a single check.
    w->window()->show();
    w->window()->activateWindow();
    Pump();
    auto* name = PageOf(DLG_TASK_NAMES)->ControlAs<QLineEdit>(ID_TASK_NAME);
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(qeltest::WaitUntil([&] { Pump(); return name->hasFocus(); }, std::chrono::seconds(30)));
    EXPECT_EQ(name->selectedText().toStdString(), "-- New --");
    QTest::keyClicks(name, "Nightly");
    EXPECT_EQ(name->text().toStdString(), "Nightly");
    EXPECT_NE(w->NotebookControl()->StatusLineText().toStdString(), "Names are at most 12 characters.");

    // Seven characters are in the field and twelve fit, so of these nine keys only "Backu" is
    // taken. The other four are refused, and the last refusal leaves the message and the alarm
    // that are checked next.
    QTest::keyClicks(name, "BackupJob");
    EXPECT_EQ(name->text().toStdString(), "NightlyBacku");
    EXPECT_EQ(w->NotebookControl()->StatusLineText().toStdString(), "Names are at most 12 characters.");
    ASSERT_FALSE(services_->Alarms().empty());
    EXPECT_EQ(services_->Alarms().back(), AlarmKind::Error);
    // The next edit brings the page's own status text back.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(w->NotebookControl()->StatusLineText().toStdString(), "Edit Task Details");

    // Back on the page later, a name of the user's own is not selected.
    Turn(DLG_TASK_MONTHS);
    Turn(DLG_TASK_NAMES);
    Pump();
    EXPECT_EQ(name->text().toStdString(), "NightlyBack");
    EXPECT_TRUE(name->selectedText().isEmpty());
}

// After a page turn the edit is already in the listed record, though not in the file. Closing with
// Yes therefore has to put the record back, or the engine would go on with a change the user gave
// up.
TEST_F(ScheduleTask, CloseWhileModifiedAsksAndAnAbandonedEditIsUndone) {
    TaskNode* task = AddTask(1, "KEEP");
    ScheduleTaskWindow* w = Open();
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_DESCRIPTION, "not saved");
    Turn(DLG_TASK_MONTHS);
    EXPECT_EQ(FieldText(task->rec.description), "not saved");   // stored by the page turn
    // Answers are queued before the action that brings up the box. No keeps the window open with
    // its edit, and Yes lets it close.
    services_->AnswerBox(kBoxNo);
    w->window()->close();
    Pump();
    EXPECT_EQ(BoxTexts().back(), "The current task has been modified but not saved. Exit anyway?");
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_TRUE(w->EditState().Modified());
    services_->AnswerBox(kBoxYes);
    w->window()->close();
    Pump();
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_EQ(FieldText(task->rec.description), "test task");
    EXPECT_TRUE(StoredAsIs(FileBytes(), task));
}

TEST_F(ScheduleTask, SelectingAnotherTaskDropsTheEditsWithoutAQuestion) {
    TaskNode* second = AddTask(2, "BBB");
    TaskNode* first = AddTask(1, "AAA");
    ScheduleTaskWindow* w = Open();
    EXPECT_EQ(w->EditState().Edited(), first);
    dynamic_cast<RecordPage*>(Turn(DLG_TASK_NAMES))->SetSpinValue(ID_PRIORITY, 9);
    // Row 1 is BBB. Choosing it must take AAA's priority back from 9 to 0 and clear the modified
    // mark, with no box shown.
    Turn(DLG_TASK_SELECT)->ListSelect(ID_TASK_LIST, 1);
    Pump();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(w->EditState().Edited(), second);
    EXPECT_FALSE(w->EditState().Modified());
    EXPECT_EQ(first->rec.priority, 0);
}

// The links of a new task reach the file before the task does, so dropping the task has to remove
// them everywhere: from the link list, from the event's own chain and from the file.
TEST_F(ScheduleTask, AnAbandonedNewTaskGoesWithItsWrittenLinks) {
    AddTask(1, "LISTED");
    AddEvent(1, "SIG", EVENT_SIGNAL);
    ScheduleTaskWindow* w = Open();
    PageOf(DLG_TASK_SELECT)->ClickControl(ID_NEW_TASK);
    Pump();
    ControlWindow* deps = Turn(DLG_TASK_DEPENDENCIES);
    deps->ListSelect(ID_DEFINED_EVENTS, 0);
    deps->ClickControl(ID_ADD_LINK);
    ASSERT_EQ(gLinkCount, 1);
    const int32_t linkOffset = gLinkList->dataOffset;
    Turn(DLG_TASK_SELECT);   // selects LISTED: the new record is dropped
    EXPECT_FALSE(w->EditState().EditingOwnRecord());
    EXPECT_EQ(gLinkCount, 0);
    EXPECT_EQ(gLinkList, nullptr);
    // A link hangs on its event as well as on its task. If it stayed here, the event would point
    // at a freed node.
    EXPECT_EQ(gEventList->firstLink, nullptr);
    EXPECT_EQ(FileBytes()[linkOffset - 8], 'F');
}

// Adding a link takes effect at once and is not undone with the page edits. The task had 0 links
// when it was opened, so an undo that put the whole record back would leave a count of 0 beside
// one existing link.
TEST_F(ScheduleTask, UndoRestoresAndKeepsTheLinkCount) {
    TaskNode* task = AddTask(1, "UNDO");
    AddEvent(1, "SIG", EVENT_SIGNAL);
    ScheduleTaskWindow* w = Open();
    ControlWindow* names = Turn(DLG_TASK_NAMES);
    names->SetControlText(ID_TASK_DESCRIPTION, "edited");
    ControlWindow* deps = Turn(DLG_TASK_DEPENDENCIES);
    deps->ListSelect(ID_DEFINED_EVENTS, 0);
    deps->ClickControl(ID_ADD_LINK);
    EXPECT_EQ(FieldText(task->rec.description), "edited");
    names = Turn(DLG_TASK_NAMES);
    w->Command(CMD_UNDO_CHANGES);
    EXPECT_EQ(FieldText(task->rec.description), "test task");
    EXPECT_EQ(names->ControlText(ID_TASK_DESCRIPTION), "test task");
    EXPECT_EQ(task->rec.linkCount, 1);
    EXPECT_FALSE(w->EditState().Modified());
}

// A task can leave the list while the notebook shows it. The save must then write nothing and log
// no edit, and the notebook must move on to another record.
TEST_F(ScheduleTask, ATaskARequestRemovedIsNotWritten) {
    TaskNode* task = AddTask(1, "GOING");
    ScheduleTaskWindow* w = Open();
    Turn(DLG_TASK_NAMES);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        RemoveTask(task);
        EXPECT_EQ(FreeNodeRecord(*task), 0);
        FreeNode(task);
        --gTaskCount;
    }
    // Measured after the removal, so that only what the save does can change it.
    const size_t size = FileBytes().size();
    w->Command(CMD_SAVE_CHANGES);
    Pump();
    EXPECT_EQ(FileBytes().size(), size);
    EXPECT_EQ(LogText().find("Task edited"), std::string::npos);
    EXPECT_TRUE(w->EditState().EditingOwnRecord());   // the Select page found no task and made a new one
}

// Each row gives a page, the page Ctrl+PageUp leads to and the one Ctrl+PageDown leads to.
// Followed downwards from 322, the rows pass through all ten pages (320, 321, 315 and so on to
// 316) and come back to 322.
TEST_F(ScheduleTask, ControlPageKeysTurnTheRing) {
    AddTask(1, "RING");
    ScheduleTaskWindow* w = Open();
    const struct {
        int page, up, down;
    } kRing[] = {{322, 317, 320}, {320, 322, 321}, {321, 320, 315}, {315, 321, 319}, {319, 315, 318},
                 {318, 319, 324}, {324, 318, 323}, {323, 324, 317}, {317, 323, 316}, {316, 317, 322}};
    for (const auto& r : kRing) {
        for (bool down : {false, true}) {
            // The previous key has moved the notebook on, so each try starts by turning back to
            // the row's page. The key event is then sent straight to that page and does not depend
            // on the focus.
            Turn(r.page);
            QWidget* page = w->Page(r.page);
            ASSERT_NE(page, nullptr) << r.page;
            QKeyEvent key(QEvent::KeyPress, down ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
            QCoreApplication::sendEvent(page, &key);
            Pump();
            EXPECT_EQ(w->TopDialog(), down ? r.down : r.up) << r.page << (down ? " down" : " up");
        }
    }
}

// ValidateTask's steps in their order, each with its message, page and answer.
TEST_F(ScheduleTask, ValidateTaskSteps) {
    TaskNode* other = AddTask(2, "TAKEN");
    TaskNode* task = AddTask(1, "CHECKED");
    ScheduleTaskWindow* w = Open();
    (void)other;
    // A lambda cannot capture the fixture's member by value, so the cases that need the directory
    // capture this local copy.
    const std::string dir = dir_;
    struct Case {
        const char* what;
        std::function<void(TaskRecord&)> change;
        std::vector<int> answers;
        int result;
        std::vector<std::string> boxes;
        int page;   // 0: no turn
    };
    // A result of 0 accepts the task and 1 refuses it. The boxes are compared as a whole list, so
    // an extra message fails a case just as a lacking one does; some cases expect a message and
    // still an accepted task.
    const std::vector<Case> kCases = {
        {"accepted", [](TaskRecord&) {}, {}, 0, {}, 0},
        {"warn on edit, No", [](TaskRecord&) { gParms = PARMS_WARN_ON_EDIT; }, {kBoxNo}, 1,
         {"Are you sure you want these changes?"}, 0},
        {"warn on edit, Yes", [](TaskRecord&) { gParms = PARMS_WARN_ON_EDIT; }, {kBoxYes}, 0,
         {"Are you sure you want these changes?"}, 0},
        {"no name", [](TaskRecord& r) { SetFieldText(r.name, ""); }, {}, 1, {"Task Name Required."}, 320},
        {"duplicate", [](TaskRecord& r) { SetFieldText(r.name, "TAKEN"); }, {}, 1, {"Duplicate Task Name"}, 320},
        {"dates reversed", [](TaskRecord& r) { r.rules.latestDate = {12, 31, 1992}; }, {}, 1,
         {"End date must be later then start date."}, 315},
        {"equal dates", [](TaskRecord& r) { r.rules.latestDate = r.rules.earliestDate; }, {}, 0, {}, 0},
        {"no program", [](TaskRecord& r) { SetFieldText(r.program, ""); }, {}, 1, {"Program Name Required"}, 317},
        {"missing program, No", [](TaskRecord& r) { SetFieldText(r.program, "/no/such/program"); }, {kBoxNo}, 1,
         {"Program does not exist. Save task anyway?"}, 317},
        {"missing program, Yes", [](TaskRecord& r) { SetFieldText(r.program, "/no/such/program"); }, {kBoxYes}, 0,
         {"Program does not exist. Save task anyway?"}, 0},
        {"missing directory, No", [dir](TaskRecord& r) { SetFieldText(r.workingDirectory, dir + "/none"); }, {kBoxNo}, 1,
         {"Directory does not exist. Save task anyway?"}, 317},
        {"existing directory", [dir](TaskRecord& r) { SetFieldText(r.workingDirectory, dir); }, {}, 0, {}, 0},
        {"midnight", [](TaskRecord& r) {
             // 22:00 to 02:00 runs backwards within one day. It is taken as a span over midnight,
             // so the user is told but the task is accepted.
             r.rules.earliestTime = {22, 0, 0};
             r.rules.latestTime = {2, 0, 0};
             r.rules.calendar.bytes[OPTION_BYTE] |= TASK_WINDOW_SPANS_MIDNIGHT;
         }, {}, 0, {"Start time is greater then end time. Midnight spanning time range assumed."}, 0},
        {"all weekdays D", [](TaskRecord& r) {
             for (int d = 0; d < 7; ++d) r.rules.calendar.setWeekdayCode(d, DAY_DONT_RUN);
         }, {}, 0, {"Job Queue will never be opened. Don't Open has been selected for all days of the week."}, 0},
        {"all month days D", [](TaskRecord& r) {
             for (int d = 1; d <= 31; ++d) r.rules.calendar.setMonthDayCode(d, DAY_DONT_RUN);
         }, {}, 0, {"Job Queue will never be opened. Don't Open has been selected for all days of the month."}, 0},
        {"all month days D but LB", [](TaskRecord& r) {
             for (int d = 1; d <= 31; ++d) r.rules.calendar.setMonthDayCode(d, DAY_DONT_RUN);
             // With this rule set, the same 31 blocked days no longer bring up the warning.
             r.rules.calendar.bytes[SPECIAL_RULE_BYTE] = SPECIAL_RULE_LB;
         }, {}, 0, {}, 0},
        {"no months", [](TaskRecord& r) {
             // The months take twelve bits: January to August fill the low byte, and September to
             // December the lower half of the high one. Only that half is cleared here, so the
             // other bits stay as they were. The next case clears just the low byte, which leaves
             // four months and gives no warning.
             r.rules.calendar.bytes[MONTHS_LOW_BYTE] = 0;
             r.rules.calendar.bytes[MONTHS_HIGH_BYTE] &= 0xF0;
         }, {}, 0, {"Job Queue will never be opened. No months have been selected."}, 0},
        {"September to December", [](TaskRecord& r) { r.rules.calendar.bytes[MONTHS_LOW_BYTE] = 0; }, {}, 0, {}, 0},
    };
    const TaskRecord saved = task->rec;
    for (const Case& c : kCases) {
        Turn(DLG_TASK_SELECT);
        ASSERT_EQ(w->EditState().Edited(), task) << c.what;
        // The record is put back after the turn to the Select page, not before it: leaving a page
        // stores its controls, which could carry the previous case's values into this one.
        task->rec = saved;
        gParms = 0;
        c.change(task->rec);
        // The old services go before the new ones are built, whereas a plain assignment would
        // build the new ones first. Fresh services also start with no boxes recorded and no
        // answers left over.
        services_.reset();
        services_ = std::make_unique<ScriptedPmServices>();
        for (int a : c.answers) services_->AnswerBox(a);
        EXPECT_EQ(ValidateTask(task, w), c.result) << c.what;
        // A refusal turns the notebook to the page with the faulty field. Pending messages are
        // handled before the page on top is checked.
        Pump();
        EXPECT_EQ(BoxTexts(), c.boxes) << c.what;
        EXPECT_EQ(w->TopDialog(), c.page == 0 ? DLG_TASK_SELECT : c.page) << c.what;
    }
    gParms = 0;
}

}  // namespace
}  // namespace tasknb_test

namespace tasknb_test {
namespace {

TEST_F(ScheduleTask, AFailedWriteKeepsTheTaskModifiedAndLogsNoSuccess) {
    TaskNode* task = AddTask(1, "NOWRITE");
    ScheduleTaskWindow* w = Open();
    Turn(DLG_TASK_NAMES)->SetControlText(ID_TASK_DESCRIPTION, "will not land");
    Pump();
    ASSERT_TRUE(w->EditState().Modified());
    // The data file can no longer be written.
    const int writable = gDataFile;
    // A read-only descriptor takes the place of the real one, so writes to the data file fail
    // while reads still work. The writable one stays open meanwhile and is put back after the
    // save.
    gDataFile = open(DataPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(gDataFile, 0);
    w->Command(CMD_SAVE_CHANGES);
    close(gDataFile);
    gDataFile = writable;
    EXPECT_TRUE(w->EditState().Modified());
    EXPECT_EQ(LogText().find("Task edited: NOWRITE"), std::string::npos);
    EXPECT_NE(w->window()->windowTitle().toStdString().find("(Changed)"), std::string::npos);
    // The next save, with the file writable again, lands.
    w->Command(CMD_SAVE_CHANGES);
    EXPECT_FALSE(w->EditState().Modified());
    EXPECT_TRUE(StoredAsIs(FileBytes(), task));
}

}  // namespace
}  // namespace tasknb_test

namespace tasknb_test {
namespace {

// The main window opens the notebook from its menu command and keeps that item checked and
// disabled while it is open. Closing the notebook must make the item available again.
TEST_F(ScheduleTask, TheTasksCommandOpensTheNotebookAndCloseGivesItBack) {
    // Set before the main window is built, so that settings looked up under this directory come
    // from the test's own and not from the user's.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    AddTask(1, "LISTED");
    auto main = std::make_unique<MainWindow>(QStringLiteral("QEL for OS/2 - Version 3"));
    main->show();
    Pump();
    main->Command(CMD_SCHEDULE_TASK);
    Pump();
    QWidget* frame = main->NotebookFrame('T');
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(main->IsMenuItemEnabled(CMD_SCHEDULE_TASK));
    EXPECT_TRUE(main->IsMenuItemChecked(CMD_SCHEDULE_TASK));
    auto* client = dynamic_cast<ScheduleTaskWindow*>(dynamic_cast<NotebookFrame*>(frame)->Client());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->TopDialog(), DLG_TASK_SELECT);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Schedule Task  - LISTED");
    frame->close();
    // The frame pointer is not used after this point. The window is asked for its notebook again
    // instead, since the close may have destroyed the frame.
    Pump();
    EXPECT_EQ(main->NotebookFrame('T'), nullptr);
    EXPECT_TRUE(main->IsMenuItemEnabled(CMD_SCHEDULE_TASK));
    // The main window is destroyed and the events that leaves behind are handled here, while the
    // fixture's data file and services still exist.
    main.reset();
    Pump();
}

}  // namespace
}  // namespace tasknb_test
