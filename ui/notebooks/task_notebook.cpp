// The Schedule Task notebook window, its Select page (choose, create, copy and delete tasks)
// and ValidateTask.
#include "ui/notebooks/task_notebook.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/calendar/date_text.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/pm/help.h"
#include "resources/string_table.h"
#include "ui/controls/list_fillers.h"
#include "ui/controls/questions.h"
#include "ui/dialogs/dialog_titles.h"
#include "ui/dialogs/list_edit_dialog.h"
#include "ui/notebooks/calendar_pages.h"
#include "ui/notebooks/record_notebook.h"
#include "ui/notebooks/record_page.h"
#include "ui/notebooks/task_pages.h"

namespace {

// The returned pointer points into the task's record, not at a copy, so what a calendar page
// writes through it lands in the record itself. A record of 0 gives null.
EligibilityBlock* TaskBlock(uintptr_t record) {
    return record == 0 ? nullptr : &reinterpret_cast<TaskNode*>(record)->rec.rules;
}

// Counts by walking the task's own link chain: an empty chain gives 0, three links give 3. The
// task must not be null. RestoreUndoCopy relies on this instead of the stored linkCount.
int16_t ChainLength(const TaskNode* task) {
    int16_t count = 0;
    for (const LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) ++count;
    return count;
}

// The values of a new task.
void InitNewTask(TaskNode* task) {
    new (task) TaskNode{};
    TaskRecord& rec = task->rec;
    SetFieldText(rec.name, kNewTaskName);
    SetFieldText(rec.description, kNewTaskDescription);
    rec.runOption = RUN_RECURRING;
    rec.maxConcurrentRuns = 1;
    rec.oqValue = 1;
    rec.rules = DefaultEligibilityBlock();
    rec.sessionType = SESSION_DEFAULT;
}

// The Select page.
class TaskSelectPage : public RecordPage {
public:
    TaskSelectPage() {
        BuildSelectPageControls(*this, ID_TASK_COUNT_TEXT, ID_TASK_LIST, ID_NEW_TASK, ID_COPY_TASK, ID_DELETE_TASK);
    }

    // Compares addresses without reading the task, so it also works when the task has already been
    // released.
    void ForgetTask(const TaskNode* task) {
        if (selected_ == task) selected_ = nullptr;
    }

protected:
    // This page edits no fields of a task: loading it refills the list and selects the given
    // task's line, and the store functions have nothing to write back.
    void LoadPage(uintptr_t record) override { Load(reinterpret_cast<TaskNode*>(record)); }
    void StorePage() override {}
    void LoadRecord(uintptr_t) override {}
    void StoreRecord(uintptr_t) override {}

    void ControlNotified(int id, int code) override {
        switch (id) {
        case ID_TASK_LIST:
            if (code == LN_SELECT) Selected();
            break;
        case ID_NEW_TASK:
            if (code == CMD_COMMAND) New();
            break;
        case ID_COPY_TASK:
            if (code == CMD_COMMAND) Copy();
            break;
        case ID_DELETE_TASK:
            if (code == CMD_COMMAND) Delete();
            break;
        default:
            break;
        }
    }

private:
    // Gives null when the page does not sit in a Schedule Task window, which is why the callers
    // test the result.
    ScheduleTaskWindow* Notebook() const { return dynamic_cast<ScheduleTaskWindow*>(NotebookPage::Window()); }

    void PostNew() {
        // Queued, so New runs from the event loop after the current load or delete has returned
        // and dropped the engine lock. Qt discards the call if the page is destroyed first.
        QMetaObject::invokeMethod(this, [this] { New(); }, Qt::QueuedConnection);
    }

    void ShowCount() {
        SetControlText(ID_TASK_COUNT_TEXT, DefinedCountText(gTaskCount));
    }

    void Load(TaskNode* show) {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (gTaskCount == 0) {
            // The notebook's own new record stays while there is nothing else to show.
            if (Notebook() == nullptr || !Notebook()->EditState().EditingOwnRecord()) PostNew();
            return;
        }
        FillTaskListBox(ID_TASK_LIST, *this, false);
        ShowCount();
        SelectListLine(*this, ID_TASK_LIST, reinterpret_cast<uintptr_t>(show));
    }

    void Selected() {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const int index = ListSelectedIndex(ID_TASK_LIST);
        // No selection (index below 0) becomes a null task. The listed test that follows matters
        // because the list box may still show a task that a request has removed from the engine's
        // list.
        auto* task = reinterpret_cast<TaskNode*>(index < 0 ? 0 : ListItemHandle(ID_TASK_LIST, index));
        if (task == nullptr || !IsTaskListed(task)) return;
        ScheduleTaskWindow* window = Notebook();
        // The page's selection and the notebook's record can differ, for example after another
        // record was set by message. Comparing both avoids restarting the edit, and so losing its
        // undo copy, when the same task is selected again.
        if (task != selected_ || (window != nullptr && window->EditState().Edited() != task)) {
            selected_ = task;
            if (window != nullptr) window->SetTaskRecord(task, false);
        }
        if (window != nullptr) window->SetTitle(nullptr);
    }

    void New() {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        TaskNode* task = nullptr;
        if (CopyTask(nullptr, &task) != 0 || task == nullptr) return;
        InitNewTask(task);
        selected_ = task;
        if (ScheduleTaskWindow* window = Notebook()) {
            window->SetTaskRecord(task, true);
            // The title names the record shown now, the new one, never the one before it.
            window->SetTitle(kNewRecordNote);
        }
        PostUserMessage(NotebookHandle(), UserMessage{UM_TURN_TO_PAGE, TURN_NAMES, 0, {}});
    }

    void Copy() {
        ScheduleTaskWindow* window = Notebook();
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            // The listed test comes before any use of the task, since selected_ may be the address
            // of a task removed by a request.
            if (selected_ == nullptr || !IsTaskListed(selected_)) return;
            TaskNode* copy = nullptr;
            if (CopyTask(selected_, &copy) != 0 || copy == nullptr) return;
            MarkCopyName(copy->rec.name);
            selected_ = copy;
            if (window != nullptr) {
                // Set as the notebook's own record, so the save below adds a new definition
                // instead of modifying the source task. If the save is refused, the copy stays in
                // the notebook as an unsaved record.
                window->SetTaskRecord(copy, true);
                window->SetTitle("Copy");
            }
        }
        // Saved outside the block above because validation can show questions, and no box may wait
        // while the engine lock is held.
        if (window != nullptr) window->Command(CMD_SAVE_CHANGES);
        PostUserMessage(NotebookHandle(), UserMessage{UM_TURN_TO_PAGE, TURN_NAMES, 0, {}});
    }

    void Delete() {
        if ((gParms & PARMS_WARN_ON_DELETE) != 0) {
            // The question names the task of the selected entry, the one a Yes deletes.
            const int index = ListSelectedIndex(ID_TASK_LIST);
            const std::string name = index < 0 ? std::string() : ListItemText(ID_TASK_LIST, index);
            if (AskQuestionAbout(QelString(14086), name) != MBID_YES) return;
        }
        bool watched = false;
        bool failed = false;
        bool none = false;
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            const int index = ListSelectedIndex(ID_TASK_LIST);
            auto* task = reinterpret_cast<TaskNode*>(index < 0 ? 0 : ListItemHandle(ID_TASK_LIST, index));
            if (task == nullptr || !IsTaskListed(task)) return;
            const int32_t rc = RemoveTaskDefinition(task, ChangeSource::Dialog);
            // Refused, or the write failed (reported by the writer): the task stays as it was.
            if (rc == RC_TASK_IS_DEPENDENCY) watched = true;
            if (rc != 0) failed = true;
            else {
                // Nothing of the notebook may point at the released record; the address is
                // only compared.
                if (selected_ == task) selected_ = nullptr;
                if (ScheduleTaskWindow* window = Notebook()) window->ForgetTask(task);
                ListDelete(ID_TASK_LIST, index);
                ShowCount();
                none = gTaskCount == 0;
            }
        }
        if (failed && !watched) return;
        if (watched) {
            ShowRecordWarning(QelString(14220));
            return;
        }
        if (none) PostNew();
        else Load(nullptr);
    }

    TaskNode* selected_ = nullptr;
};

// Each instantiation is a plain function without arguments, the form the page table needs. The two
// templates below do the same for pages that also need TaskBlock, through which shared calendar
// pages find the rules inside a task.
template <class Page>
NotebookPage* MakePage() {
    return new Page();
}

template <class Page>
NotebookPage* MakeCalendarPage() {
    return new Page(&TaskBlock);
}

template <DayCodesPage::Kind kind>
NotebookPage* MakeDayCodesPage() {
    return new DayCodesPage(kind, &TaskBlock);
}

// The pages in tab order; each page's ring neighbours are the pages before and after it, with
// Dependencies followed by Select, and Select preceded by Program Details.
const RecordPageEntry kPages[kTaskNotebookPages] = {
    {&MakePage<TaskSelectPage>, 14097, 14109, DLG_TASK_SELECT, ID_TASK_LIST},
    {&MakePage<TaskNamesPage>, 14098, 14110, DLG_TASK_NAMES, ID_TASK_NAME},
    {&MakeCalendarPage<MonthsPage>, 14101, 14111, DLG_TASK_MONTHS, ID_MONTH_JANUARY},
    {&MakeCalendarPage<DatesTimesPage>, 14102, 14112, DLG_TASK_DATES_TIMES, ID_EARLIEST_MONTH},
    {&MakeDayCodesPage<DayCodesPage::Kind::WeekDays>, 14103, 14113, DLG_TASK_WEEK_DAYS, ID_SUNDAY},
    {&MakeDayCodesPage<DayCodesPage::Kind::MonthDays>, 14104, 14114, DLG_TASK_MONTH_DAYS, ID_MONTH_DAY_1},
    {&MakeCalendarPage<SpecialDaysPage>, 14105, 14115, DLG_TASK_SPECIAL_DAYS, ID_LAST_DAY},
    {&MakePage<TaskSessionTypePage>, 14106, 14116, DLG_TASK_SESSION_TYPE, 579},
    {&MakePage<TaskProgramPage>, 14107, 14117, DLG_TASK_PROGRAM, ID_PROGRAM_NAME},
    {&MakePage<TaskDependenciesPage>, 14108, 14118, DLG_TASK_DEPENDENCIES, ID_DEFINED_EVENTS},
};

// The size of the page dialogs in dialog units: every page fits in it.
constexpr int32_t kPageCx = 380;
constexpr int32_t kPageCy = 190;

// The codes of UM_TURN_TO_PAGE: Names & Settings, Dates & Times, Program Details.
constexpr uint32_t kTurnCodes[3] = {DLG_TASK_NAMES, DLG_TASK_DATES_TIMES, DLG_TASK_PROGRAM};

// The page table; a notebook window of this kind exists at most once at a time.
NotebookPageDef gTaskPageTable[kTaskNotebookPages];

}  // namespace

// No page is built here. The posted UM_INIT runs SetUp from the message loop, after
// OpenScheduleTaskNotebook has placed the window in its frame.
ScheduleTaskWindow::ScheduleTaskWindow()
    : RecordNotebookWindow(gTaskPageTable, kTaskNotebookPages, NOTEBOOK_SCHEDULE_TASK_ID, UM_TASK_RECORD_CHANGED,
                           kTurnCodes, 3) {
    SetHelpPanel(1119);
    PostToSelf(UM_INIT);
}

ScheduleTaskWindow::~ScheduleTaskWindow() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Only the own record goes: the edits of a listed task are undone by a close, not here (the
    // job queue window undoes them in both).
    ReleaseOwnRecord();
}

// The page table must be filled before BuildNotebook, which works from it. Clearing the edit state
// first means the pages start without a record.
void ScheduleTaskWindow::SetUp() {
    edit_.Clear();
    FillRecordPageTable(gTaskPageTable, kPages, kTaskNotebookPages, kPageCx, kPageCy, DLG_TASK_PROGRAM);
    BuildNotebook();
}

void ScheduleTaskWindow::SetTitle(const char* note) {
    const TaskNode* task = edit_.Edited();
    // The text is copied into a string that lives until the call below returns. With no record
    // being edited the name is empty.
    const std::string name = task != nullptr ? std::string(FieldText(task->rec.name)) : std::string();
    SetTitleWithName(window(), 14062, "-", name.c_str(), note);
}

void ScheduleTaskWindow::ReleaseOwnRecord() {
    TaskNode* task = edit_.TakeOwnRecord();
    if (task == nullptr) return;
    // A node allocated later could get the same address. If previous_ kept it,
    // NotebookPageSelected would take the new record for the old one and store stale controls into
    // it.
    if (previous_ == task) previous_ = nullptr;
    // Its links go with it, also those already written to the data file, without a line:
    // no saved definition changes.
    DiscardUnsavedTask(task);
}

void ScheduleTaskWindow::RestoreUndoCopy() {
    // Links were written when they were made: the count follows the chain, not the copy.
    TaskNode* task = edit_.Edited();
    // Example: the undo copy was taken with 2 links and the user then added one. The restore puts
    // back a linkCount of 2 while the chain holds 3, so the 3 counted here is written over it. The
    // callers make sure that the edited record exists.
    const int16_t links = ChainLength(task);
    edit_.RestoreUndoCopy();
    task->rec.linkCount = links;
}

// An own record is released whole, while a listed task gets its stored values back. The listed
// test keeps the restore from writing into a task that has been removed. The modified flag is
// cleared in either case.
void ScheduleTaskWindow::AbandonEdits() {
    if (edit_.EditingOwnRecord()) {
        ReleaseOwnRecord();
    } else if (edit_.Modified() && edit_.Edited() != nullptr && IsTaskListed(edit_.Edited())) {
        // Unsaved edits never stay live for the engine.
        RestoreUndoCopy();
    }
    edit_.ClearModified();
}

void ScheduleTaskWindow::ForgetTask(const TaskNode* task) {
    edit_.Forget(task);
    if (previous_ == task) previous_ = nullptr;
    // Entry 0 of the page table is the Select page, which keeps its own pointer to the task. The
    // cast gives null when that page does not exist.
    if (auto* select = dynamic_cast<TaskSelectPage*>(gTaskPageTable[0].pageWindow)) select->ForgetTask(task);
}

void ScheduleTaskWindow::SetTaskRecord(TaskNode* task, bool own) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Must come before previous_ is read, because abandoning an own record releases it and its
    // address must not be kept. Setting the same task again leaves its edits alone.
    if (task != edit_.Edited()) AbandonEdits();
    // Example: going from task A to task B leaves previous_ at A and the edited record at B. The
    // next page turn sees the difference and does not store A's controls into B; after that turn
    // both are B and storing resumes.
    previous_ = edit_.Edited();
    edit_.Start(task, own);
}

uintptr_t ScheduleTaskWindow::UserMessageReceived(const UserMessage& message) {
    switch (message.msg) {
    case UM_INIT:
        SetUp();
        return 0;
    case UM_SET_TASK_RECORD:
        SetTaskRecord(reinterpret_cast<TaskNode*>(message.mp1), message.mp2 != 0);
        return 0;
    case UM_QUERY_TASK_RECORD: {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // Returns 0 once the record no longer exists, which is how ValidateTask learns that the
        // task it was given is gone.
        return edit_.EditedExists(&IsTaskListed) ? reinterpret_cast<uintptr_t>(edit_.Edited()) : 0;
    }
    case UM_TASK_RECORD_CHANGED:
        SetTitle("Changed");
        edit_.MarkModified();
        return 0;
    case UM_TURN_TO_PAGE:
        TurnTo(message.mp1, static_cast<int>(message.mp2));
        return 0;
    default:
        return 0;
    }
}

void ScheduleTaskWindow::NotebookPageSelected(const PageSelectedNotice& notice) {
    TaskNode* record;
    bool store;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // This must precede the turn, since the page being left would otherwise store into a
        // released record and the next page would load from it.
        if (edit_.Edited() != nullptr && !edit_.EditedExists(&IsTaskListed)) {
            // A request removed the task meanwhile.
            edit_.Clear();
            previous_ = nullptr;
        }
        record = edit_.Edited();
        store = previous_ == record && record != nullptr;
    }
    TurnRecordPage(notice, reinterpret_cast<uintptr_t>(record), store);
    // Read again instead of using the local record, because the turn may load the Select page, and
    // a selection there can change the record being edited.
    previous_ = edit_.Edited();
}

void ScheduleTaskWindow::UndoChanges() {
    TaskNode* record;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (!edit_.EditedExists(&IsTaskListed)) return;
        RestoreUndoCopy();
        record = edit_.Edited();
    }
    // A Select page on top is left as it is.
    SendToTopPage(UM_INIT, reinterpret_cast<uintptr_t>(record));
    // Title and flag are reset after the page has reloaded, so a change notice sent while its
    // controls are being filled does not leave the task marked as changed.
    SetTitle(nullptr);
    edit_.ClearModified();
}

void ScheduleTaskWindow::DropRemovedRecord() {
    edit_.Clear();
    previous_ = nullptr;
    TurnTo(0, 0);
}

void ScheduleTaskWindow::SaveChanges() {
    // The other pages stored their controls when they were left; the page on top has not, so its
    // values must be fetched before the record is checked and written.
    SendToTopPage(UM_STORE_PAGE, 0);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (edit_.Edited() == nullptr) return;
        if (!edit_.EditedExists(&IsTaskListed)) {
            // A request removed the listed task meanwhile: nothing is written.
            DropRemovedRecord();
            return;
        }
    }
    // Runs without the lock because it may wait for the user. That is why the record's existence
    // is tested again afterwards.
    if (ValidateTask(edit_.Edited(), this) != 0) return;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (!edit_.EditedExists(&IsTaskListed)) {
            DropRemovedRecord();
            return;
        }
        TaskNode* task = edit_.Edited();
        // An own record is not yet in the engine's list and is added. A listed task was edited in
        // place, so its own record is passed as the new values.
        const int32_t rc = edit_.EditingOwnRecord() ? AddTaskDefinition(task, ChangeSource::Dialog)
                                                    : ModifyTaskDefinition(task, task->rec, ChangeSource::Dialog);
        if (rc != 0) {
            // The failure was reported; the task stays modified and nothing is logged as done.
            edit_.MarkModified();
            return;
        }
        edit_.Saved();
    }
    SetTitle(nullptr);
}

void ScheduleTaskWindow::CloseRequested() {
    CloseAfterQuestion(edit_.Modified(), 14071);
}

int ValidateTask(TaskNode* task, ScheduleTaskWindow* window) {
    const WindowHandle notebook = window != nullptr ? window->Handle() : 0;
    auto turn = [notebook](int code, int focus) { PostTurnToPage(notebook, code, focus); };
    if ((gParms & PARMS_WARN_ON_EDIT) != 0 && AskRecordQuestion(QelString(14073)) != MBID_YES) return 1;
    // Each step reads the record under the engine lock; no box is shown while it is held.
    std::string name, program, directory;
    bool duplicate = false;
    int32_t dateOrder = COMPARE_EQUAL;
    EligibilityBlock rules;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // A task that a request removed since the save began is not read.
        uintptr_t edited = reinterpret_cast<uintptr_t>(task);
        if (notebook != 0) SendUserMessage(notebook, UserMessage{UM_QUERY_TASK_RECORD, 0, 0, {}}, &edited);
        if (edited != reinterpret_cast<uintptr_t>(task)) return 1;
        name = FieldText(task->rec.name);
        program = FieldText(task->rec.program);
        directory = FieldText(task->rec.workingDirectory);
        rules = task->rec.rules;
        duplicate = TaskNameTaken(name, task);
        dateOrder = CompareRunRuleDates(rules);
    }
    if (name.empty()) {
        ShowRecordWarning(QelString(14074));
        turn(TURN_NAMES, 0);
        return 1;
    }
    if (duplicate) {
        ShowRecordWarning(QelString(14092));
        turn(TURN_NAMES, ID_TASK_NAME);
        return 1;
    }
    if (dateOrder == COMPARE_EARLIER) {
        ShowRecordWarning(QelString(14076));
        turn(TURN_DATES_TIMES, ID_LATEST_DAY);
        return 1;
    }
    if (program.empty()) {
        ShowRecordWarning("Program Name Required");
        turn(TURN_PROGRAM, ID_PROGRAM_NAME);
        return 1;
    }
    std::string path = program;
    if (QueryPathKind(path.data(), false) != PATH_IS_FILE && AskRecordQuestion("Program does not exist. Save task anyway?") != MBID_YES) {
        turn(TURN_PROGRAM, ID_PROGRAM_NAME);
        return 1;
    }
    path = directory;
    if (!directory.empty() && QueryPathKind(path.data(), true) != PATH_IS_DIRECTORY &&
        AskRecordQuestion("Directory does not exist. Save task anyway?") != MBID_YES) {
        turn(TURN_PROGRAM, ID_WORKING_DIRECTORY);
        return 1;
    }
    WarnOnRunRules(rules);
    return 0;
}

QWidget* OpenScheduleTaskNotebook(QWidget*) {
    NotebookFrame* frame = MakeRecordNotebookFrame(NOTEBOOK_SCHEDULE_TASK_ID, 14062, 1119);
    frame->SetClient(new ScheduleTaskWindow());
    return frame;
}
