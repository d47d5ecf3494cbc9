// The Names & Settings, Dependencies, Session Type and Program Details pages on their own,
// against a FakeNotebook that answers for the task being edited.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include <mutex>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/ui_task_notebook/notebook_fixture.h"
#include "ui/notebooks/task_pages.h"

namespace tasknb_test {
namespace {

// Exercises four task pages one at a time: each is attached to a fake notebook, loaded with
// UM_INIT, worked through its controls by id, and for the pages with stored fields written back
// with UM_STORE_PAGE. The checks then compare the controls with the task record. The dependencies
// page is different, since its clicks reach the record, the data file and the log without a store
// message. Change notices and focus effects are checked only after Pump. Each message must return
// 0.
void Send(MessageReceiver* page, uint32_t msg, uintptr_t mp1 = 0) {
    ASSERT_EQ(SendUserMessage(page->Handle(), UserMessage{msg, mp1, 0, {}}), 0);
}

// The init message carries the task as an integer in mp1, so the pointer must stay valid while the
// page uses it.
uintptr_t Of(TaskNode* task) {
    return reinterpret_cast<uintptr_t>(task);
}

using TaskPages = NotebookTest;

TEST_F(TaskPages, SessionLettersToButtonsAndBack) {
    TaskNode* task = AddTask(1, "SESS");
    FakeNotebook notebook(Of(task));
    TaskSessionTypePage page;
    notebook.Attach(page);
    const struct {
        char letter;
        int button;
    } kCases[] = {{'-', 585}, {'F', 579}, {'W', 580}, {'P', 586}, {'D', 581}, {'d', 582}, {'X', 583}, {'x', 584}};
    // Each letter makes a full round trip: load it, see that its button alone is checked, spoil
    // the record, then store.
    for (const auto& c : kCases) {
        task->rec.sessionType = c.letter;
        Send(&page, UM_INIT, Of(task));
        for (const auto& other : kCases) EXPECT_EQ(page.IsChecked(other.button), other.button == c.button) << c.letter;
        // The question mark is no letter of the table, so the right letter can only come back from
        // the checked button.
        task->rec.sessionType = '?';
        Send(&page, UM_STORE_PAGE);
        EXPECT_EQ(task->rec.sessionType, c.letter);
    }
    // Only the three option bits of byte 12 and the two window bits change.
    task->rec.rules.calendar.bytes[OPTION_BYTE] = 0x4F;
    // Both window bits are set at once, with 0x04 as a foreign bit. The page shows this as
    // minimized only, so the store drops the maximized bit and must still keep 0x04.
    task->rec.rules.window = TASK_START_MINIMIZED | TASK_START_MAXIMIZED | 0x04;
    const EligibilityBlock before = task->rec.rules;
    Send(&page, UM_INIT, Of(task));
    EXPECT_TRUE(page.IsChecked(ID_START_MINIMIZED));
    EXPECT_FALSE(page.IsChecked(ID_START_MAXIMIZED));
    page.ClickControl(ID_BACKGROUND);
    page.ClickControl(ID_INDEPENDENT);
    page.ClickControl(582);
    EXPECT_FALSE(page.IsChecked(586));
    Send(&page, UM_STORE_PAGE);
    EXPECT_EQ(task->rec.rules.calendar.bytes[OPTION_BYTE], 0x4F | TASK_BACKGROUND | TASK_INDEPENDENT_SESSION);
    EXPECT_EQ(task->rec.rules.window, TASK_START_MINIMIZED | 0x04);
    EXPECT_EQ(task->rec.sessionType, SESSION_DOS_WINDOW);
    // The twelve calendar bytes in front of the option byte must come through the store untouched.
    EXPECT_EQ(std::memcmp(&task->rec.rules.calendar, &before.calendar, 12), 0);
    Pump();
    // Three clicks give three notices. The count runs from the start of the test, so the nine
    // loads and nine stores added none.
    EXPECT_EQ(notebook.Count(UM_TASK_RECORD_CHANGED), 3);
}

TEST_F(TaskPages, ProgramFieldsPickerAndFileDialog) {
    TaskNode* task = AddTask(1, "PROG", "/opt/Tools/Run.sh");
    SetFieldText(task->rec.workingDirectory, "/srv/Work Dir");
    SetFieldText(task->rec.parameters, "a b");
    FakeNotebook notebook(Of(task));
    TaskProgramPage page;
    notebook.Attach(page);
    // Qt gives the keyboard focus only to a visible widget, and the picker checks below depend on
    // focus changes.
    page.show();
    Send(&page, UM_INIT, Of(task));
    Pump();
    // Filling the fields from the record must not count as an edit by the user.
    EXPECT_EQ(notebook.Count(UM_TASK_RECORD_CHANGED), 0);
    EXPECT_EQ(page.ControlText(ID_PROGRAM_NAME), "/opt/Tools/Run.sh");
    // The picker follows the focus: on in the parameters, off in the program and directory.
    EXPECT_FALSE(page.IsControlEnabled(ID_PICKER_INSERT));
    page.FocusControl(ID_PARAMETERS);
    Pump();
    EXPECT_TRUE(page.IsControlEnabled(ID_PICKER_INSERT));
    EXPECT_TRUE(page.IsControlEnabled(ID_PICKER_NAMES));
    page.FocusControl(ID_PROGRAM_NAME);
    Pump();
    EXPECT_FALSE(page.IsControlEnabled(ID_PICKER_NAMES));
    // The picker is switched on again first. Otherwise it would still be off from the program
    // field, and the directory check would prove nothing.
    page.FocusControl(ID_PARAMETERS);
    Pump();
    page.FocusControl(ID_WORKING_DIRECTORY);
    Pump();
    EXPECT_FALSE(page.IsControlEnabled(ID_PICKER_CODE));
    // Holiday has three modifiers; N/H gives !HA, inserted at the cursor.
    page.ListSelect(ID_PICKER_NAMES, 3);
    EXPECT_EQ(page.ListCount(ID_PICKER_MODIFIERS), 3);
    page.ListSelect(ID_PICKER_MODIFIERS, 1);
    EXPECT_EQ(page.ListItemText(ID_PICKER_MODIFIERS, 1), "N/H");
    EXPECT_EQ(page.ControlText(ID_PICKER_CODE), "!HA");
    page.FocusControl(ID_PARAMETERS);
    Pump();
    // Position 2 in "a b" lies between the blank and the b, so inserting !HA gives "a !HAb".
    page.ControlAs<QLineEdit>(ID_PARAMETERS)->setCursorPosition(2);
    page.ClickControl(ID_PICKER_INSERT);
    EXPECT_EQ(page.ControlText(ID_PARAMETERS), "a !HAb");
    // Insert also leaves the code on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "!HA");
    // Expected number of modifiers for names 0 to 5; entry 3 is Holiday with its three.
    const int counts[6] = {8, 8, 6, 3, 2, 1};
    for (int n = 0; n < 6; ++n) {
        page.ListSelect(ID_PICKER_NAMES, n);
        EXPECT_EQ(page.ListCount(ID_PICKER_MODIFIERS), counts[n]) << n;
    }
    // A cancelled file dialog changes nothing; OK puts the chosen path in.
    services_->AnswerFileDialog(kDialogCancel);
    page.ClickControl(ID_FIND_PROGRAM);
    EXPECT_EQ(page.ControlText(ID_PROGRAM_NAME), "/opt/Tools/Run.sh");
    // The answer is set before the click, because the dialog is asked for and answered while the
    // click is handled.
    services_->AnswerFileDialog(kDialogOk, "/usr/bin/Chosen");
    page.ClickControl(ID_FIND_PROGRAM);
    EXPECT_EQ(page.ControlText(ID_PROGRAM_NAME), "/usr/bin/Chosen");
    // The cancelled request is recorded too, which makes two. The assertion also guards the
    // indexing below.
    ASSERT_EQ(services_->FileDialogs().size(), 2u);
    EXPECT_EQ(services_->FileDialogs()[0].title, "QEL for OS/2 - Select Program Name for Task");
    EXPECT_EQ(services_->FileDialogs()[0].filter, "");
    // Case is kept.
    Send(&page, UM_STORE_PAGE);
    EXPECT_EQ(FieldText(task->rec.program), "/usr/bin/Chosen");
    EXPECT_EQ(FieldText(task->rec.workingDirectory), "/srv/Work Dir");
    EXPECT_EQ(FieldText(task->rec.parameters), "a !HAb");
}

TEST_F(TaskPages, NamesPageLoadsAndStores) {
    TaskNode* task = AddTask(1, "NAMES");
    {
        // The job queue list belongs to the shared engine state, so it is changed under the engine
        // lock. The block ends the hold before any page gets a message.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        JobQueueNode* q = NewNode<JobQueueNode>();
        q->rec.id = 2;
        SetFieldText(q->rec.name, "AQUEUE");
        AddJobQueueAtHead(q);
        ++gJobQueueCount;
    }
    AddEvent(1, "JOBEND", EVENT_JOB_TERMINATION);
    AddEvent(2, "SIG", EVENT_SIGNAL);
    FakeNotebook notebook(Of(task));
    TaskNamesPage page;
    notebook.Attach(page);
    TaskDependenciesPage links;
    notebook.Attach(links);
    Send(&links, UM_INIT);
    // Links the task to both events through the other page, so that the names page has
    // dependencies to count when it loads.
    for (int i = 0; i < 2; ++i) {
        links.ListSelect(ID_DEFINED_EVENTS, i);
        links.ClickControl(ID_ADD_LINK);
    }
    task->rec.priority = -7;
    task->rec.jobQueueId = 99;   // no such queue
    task->rec.runOption = RUN_DELETE_WHEN_RUN;
    Send(&page, UM_INIT, Of(task));
    EXPECT_EQ(page.ListSelectedIndex(ID_JOB_QUEUE_LIST), -1);
    // The spin field shows the priority without its sign: -7 appears as 7, and 7 is what the store
    // writes.
    EXPECT_EQ(page.SpinValue(ID_PRIORITY), 7);
    EXPECT_TRUE(page.IsChecked(ID_DELETE_WHEN_RUN));
    EXPECT_FALSE(page.IsChecked(ID_RECURRING));
    // One job termination and one signal give a 1 in their own fields, and the last field holds
    // the total of 2.
    const char* kCounts[6] = {"1", "0", "1", "0", "0", "2"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(page.ControlText(ID_COUNT_JOB + i), kCounts[i]) << i;
    Send(&page, UM_STORE_PAGE);
    // With no queue selected the store writes 0, replacing the unknown 99.
    EXPECT_EQ(task->rec.jobQueueId, 0);
    // Job queue id 0 selects the first queue by name; the description takes 98 characters.
    Send(&page, UM_INIT, Of(task));
    EXPECT_EQ(page.ListSelectedIndex(ID_JOB_QUEUE_LIST), 0);
    page.SetControlText(ID_TASK_DESCRIPTION, std::string(120, 'd'));
    page.ClickControl(ID_RECURRING);
    Send(&page, UM_STORE_PAGE);
    // The first queue in the list was selected by the load, so the store now writes its id, 2.
    EXPECT_EQ(task->rec.jobQueueId, 2);
    EXPECT_EQ(FieldText(task->rec.description), std::string(98, 'd'));
    EXPECT_EQ(task->rec.runOption, RUN_RECURRING);
    EXPECT_EQ(task->rec.priority, 7);
    // An empty name is stored empty with warning 14091, and nothing else of the page.
    page.SetControlText(ID_TASK_NAME, "");
    // Changed together with the empty name to show that the store stops there: the record keeps 1,
    // not 42.
    page.SetSpinValue(ID_MAX_CONCURRENT, 42);
    Send(&page, UM_STORE_PAGE);
    EXPECT_EQ(FieldText(task->rec.name), "");
    EXPECT_EQ(task->rec.maxConcurrentRuns, 1);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Task Name Required");
}

TEST_F(TaskPages, DependenciesWriteLinksAtOnce) {
    TaskNode* task = AddTask(4, "DEPS");
    // The last argument, 4, is the id of the task above, which makes this the event of the task's
    // own end.
    AddEvent(1, "OWNEND", EVENT_JOB_TERMINATION, 0, 4);
    AddEvent(2, "FILEGONE", EVENT_FILE_MISSING, 1);
    gParms = PARMS_ALARM;
    FakeNotebook notebook(Of(task));
    TaskDependenciesPage page;
    notebook.Attach(page);
    Send(&page, UM_INIT);
    ASSERT_EQ(page.ListCount(ID_DEFINED_EVENTS), 2);
    EXPECT_EQ(page.ControlText(ID_TASK_NAME), "DEPS");
    // The size before the first link is where its record will be appended, so later offsets count
    // from here.
    const size_t sizeBefore = FileBytes().size();
    // FILEGONE sorts first; its default reset-on-run is set.
    page.ListSelect(ID_DEFINED_EVENTS, 0);
    EXPECT_TRUE(page.IsChecked(ID_EVENT_RESET_ON_RUN));
    page.ClickControl(ID_ADD_LINK);
    // Adding the same event twice must leave one link, one alarm and one record in the file.
    page.ClickControl(ID_ADD_LINK);
    EXPECT_EQ(page.ListCount(ID_DEPENDENCIES), 1);
    EXPECT_EQ(task->rec.linkCount, 1);
    EXPECT_EQ(gLinkCount, 1);
    ASSERT_EQ(services_->Alarms().size(), 1u);
    EXPECT_EQ(services_->Alarms()[0], AlarmKind::Note);
    // The file grows by 20 bytes, one record, although Add was clicked twice.
    EXPECT_EQ(FileBytes().size(), sizeBefore + 8 + 12);
    EXPECT_NE(LogText().find("Event FILEGONE added for Task DEPS"), std::string::npos);
    page.ListSelect(ID_DEPENDENCIES, 0);
    EXPECT_TRUE(page.IsChecked(ID_LINK_RESET_ON_RUN));
    page.ClickControl(ID_LINK_RESET_ON_RUN);
    // The click alone changes the link in memory; no store message was sent.
    EXPECT_EQ(task->firstLink->rec.resetOnRun, 0);
    EXPECT_EQ(FileBytes()[sizeBefore + 8 + 9], 0);   // rewritten in place
    // The event that watches this task's own end is refused.
    page.ListSelect(ID_DEFINED_EVENTS, 1);
    page.ClickControl(ID_ADD_LINK);
    EXPECT_EQ(BoxTexts().back(), "A task can not be dependent upon its own completion.");
    EXPECT_EQ(page.ListCount(ID_DEPENDENCIES), 1);
    // Remove frees the record in the data file.
    page.ListSelect(ID_DEPENDENCIES, 0);
    page.ClickControl(ID_REMOVE_LINK);
    EXPECT_EQ(page.ListCount(ID_DEPENDENCIES), 0);
    EXPECT_EQ(task->rec.linkCount, 0);
    EXPECT_EQ(gLinkCount, 0);
    // The first byte of the appended record turns to 'F', the mark of a freed record.
    EXPECT_EQ(FileBytes()[sizeBefore], 'F');
    // Nothing is left to remove, so this click only sounds the warning.
    page.ClickControl(ID_REMOVE_LINK);
    EXPECT_EQ(services_->Alarms().back(), AlarmKind::Warning);
}

TEST_F(TaskPages, DependenciesWithoutEventsDisableAddAndRemove) {
    TaskNode* task = AddTask(1, "LONE");
    FakeNotebook notebook(Of(task));
    TaskDependenciesPage page;
    notebook.Attach(page);
    Send(&page, UM_INIT);
    EXPECT_FALSE(page.IsControlEnabled(ID_ADD_LINK));
    EXPECT_FALSE(page.IsControlEnabled(ID_REMOVE_LINK));
    AddEvent(1, "LATER", EVENT_SIGNAL);
    // The page is loaded again so that it sees the new event and enables Add.
    Send(&page, UM_INIT);
    EXPECT_TRUE(page.IsControlEnabled(ID_ADD_LINK));
}

}  // namespace
}  // namespace tasknb_test
