// The Schedule Task notebook window, its Select page (choose, create, copy and delete tasks)
// and ValidateTask.
#include "ui/notebooks/task_notebook.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/calendar/date_text.h"
#include "engine/store/definitions.h"
#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "engine/log/log.h"
#include "engine/log/console_lines.h"
#include "engine/state/settings.h"
#include "include/fixed_text.h"
#include "platform/pm/help.h"
#include "resources/string_table.h"
#include "ui/notebooks/calendar_pages.h"
#include "ui/notebooks/record_page.h"
#include "ui/dialogs/dialog_titles.h"
#include "ui/controls/list_fillers.h"
#include "ui/notebooks/record_notebook.h"
#include "ui/notebooks/task_pages.h"

namespace {

EligibilityBlock* TaskBlock(uintptr_t record) {
    return record == 0 ? nullptr : &reinterpret_cast<TaskNode*>(record)->rec.rules;
}

int16_t ChainLength(const TaskNode* task) {
    int16_t count = 0;
    for (const LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) ++count;
    return count;
}

// The values of a new task.
void InitNewTask(TaskNode* task) {
    new (task) TaskNode{};
    TaskRecord& rec = task->rec;
    SetFieldText(rec.name, "-- New --");
    SetFieldText(rec.description, "-- New Task --");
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

    void ForgetTask(const TaskNode* task) {
        if (selected_ == task) selected_ = nullptr;
    }

protected:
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
    ScheduleTaskWindow* Notebook() const { return dynamic_cast<ScheduleTaskWindow*>(NotebookPage::Window()); }

    void PostNew() {
        QMetaObject::invokeMethod(this, [this] { New(); }, Qt::QueuedConnection);
    }

    void ShowCount() {
        SetControlText(ID_TASK_COUNT_TEXT, "(" + std::to_string(gTaskCount) + " Defined)");
    }

    void Load(TaskNode* show) {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (gTaskCount == 0) {
            // The notebook's own new record stays while there is nothing else to show.
            if (Notebook() == nullptr || !Notebook()->EditingNewRecord()) PostNew();
            return;
        }
        FillTaskListBox(ID_TASK_LIST, *this, false);
        ShowCount();
        SelectListLine(*this, ID_TASK_LIST, reinterpret_cast<uintptr_t>(show));
    }

    void Selected() {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const int index = ListSelectedIndex(ID_TASK_LIST);
        auto* task = reinterpret_cast<TaskNode*>(index < 0 ? 0 : ListItemHandle(ID_TASK_LIST, index));
        if (task == nullptr || !IsTaskListed(task)) return;
        ScheduleTaskWindow* window = Notebook();
        if (task != selected_ || (window != nullptr && window->EditedTask() != task)) {
            selected_ = task;
            if (window != nullptr) window->SetTaskRecord(task, false);
        }
        if (window != nullptr) window->SetTitle(nullptr);
    }

    void New() {
        if (ScheduleTaskWindow* window = Notebook()) MarkTitleOfNewRecord(window->window());
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        TaskNode* task = nullptr;
        if (CopyTask(nullptr, &task) != 0 || task == nullptr) return;
        InitNewTask(task);
        selected_ = task;
        if (ScheduleTaskWindow* window = Notebook()) window->SetTaskRecord(task, true);
        PostUserMessage(NotebookHandle(), UserMessage{UM_TURN_TO_PAGE, TURN_NAMES, 0, {}});
    }

    void Copy() {
        ScheduleTaskWindow* window = Notebook();
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            if (selected_ == nullptr || !IsTaskListed(selected_)) return;
            TaskNode* copy = nullptr;
            if (CopyTask(selected_, &copy) != 0 || copy == nullptr) return;
            MarkCopyName(copy->rec.name);
            selected_ = copy;
            if (window != nullptr) {
                window->SetTaskRecord(copy, true);
                window->SetTitle("Copy");
            }
        }
        if (window != nullptr) window->Command(CMD_SAVE_CHANGES);
        PostUserMessage(NotebookHandle(), UserMessage{UM_TURN_TO_PAGE, TURN_NAMES, 0, {}});
    }

    void Delete() {
        if ((gParms & PARMS_WARN_ON_DELETE) != 0 && AskRecordQuestion(QelString(14086)) != MBID_YES) return;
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

ScheduleTaskWindow::ScheduleTaskWindow()
    : RecordNotebookWindow(gTaskPageTable, kTaskNotebookPages, NOTEBOOK_SCHEDULE_TASK_ID, UM_TASK_RECORD_CHANGED,
                           kTurnCodes, 3) {
    SetHelpPanel(1119);
    PostToSelf(UM_INIT);
}

ScheduleTaskWindow::~ScheduleTaskWindow() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    ReleaseOwnRecord();
}

void ScheduleTaskWindow::SetUp() {
    editing_ = nullptr;
    modified_ = false;
    FillRecordPageTable(gTaskPageTable, kPages, kTaskNotebookPages, kPageCx, kPageCy, DLG_TASK_PROGRAM);
    BuildNotebook();
}

bool ScheduleTaskWindow::EditedTaskExists() const {
    return editing_ != nullptr && (editing_ == ownNew_ || IsTaskListed(editing_));
}

void ScheduleTaskWindow::SetTitle(const char* note) {
    const std::string name = editing_ != nullptr ? std::string(FieldText(editing_->rec.name)) : std::string();
    SetTitleWithName(window(), 14062, "-", name.c_str(), note);
}

void ScheduleTaskWindow::ReleaseOwnRecord() {
    if (ownNew_ == nullptr) return;
    TaskNode* task = ownNew_;
    ownNew_ = nullptr;
    if (editing_ == task) editing_ = nullptr;
    if (previous_ == task) previous_ = nullptr;
    // Its links go with it, also those already written to the data file, without a line:
    // no saved definition changes.
    DiscardUnsavedTask(task);
}

void ScheduleTaskWindow::AbandonEdits() {
    if (editing_ != nullptr && editing_ == ownNew_) {
        ReleaseOwnRecord();
    } else if (modified_ && editing_ != nullptr && IsTaskListed(editing_)) {
        // Unsaved edits never stay live for the engine.
        const int16_t links = ChainLength(editing_);
        editing_->rec = undo_;
        editing_->rec.linkCount = links;
    }
    modified_ = false;
}

void ScheduleTaskWindow::ForgetTask(const TaskNode* task) {
    if (editing_ == task) {
        editing_ = nullptr;
        modified_ = false;
    }
    if (previous_ == task) previous_ = nullptr;
    if (auto* select = dynamic_cast<TaskSelectPage*>(gTaskPageTable[0].pageWindow)) select->ForgetTask(task);
}

void ScheduleTaskWindow::SetTaskRecord(TaskNode* task, bool own) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    if (task != editing_) AbandonEdits();
    previous_ = editing_;
    editing_ = task;
    if (own) ownNew_ = task;
    if (task != nullptr) undo_ = task->rec;
    modified_ = false;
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
        return EditedTaskExists() ? reinterpret_cast<uintptr_t>(editing_) : 0;
    }
    case UM_TASK_RECORD_CHANGED:
        SetTitle("Changed");
        modified_ = true;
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
        if (editing_ != nullptr && !EditedTaskExists()) {
            // A request removed the task meanwhile.
            editing_ = previous_ = nullptr;
            modified_ = false;
        }
        record = editing_;
        store = previous_ == editing_ && editing_ != nullptr;
    }
    TurnRecordPage(notice, reinterpret_cast<uintptr_t>(record), store);
    previous_ = editing_;
}

void ScheduleTaskWindow::UndoChanges() {
    TaskNode* record;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (!EditedTaskExists()) return;
        // Links were written when they were made: the count follows the chain, not the copy.
        const int16_t links = ChainLength(editing_);
        editing_->rec = undo_;
        editing_->rec.linkCount = links;
        record = editing_;
    }
    SendToTopPage(UM_INIT, reinterpret_cast<uintptr_t>(record));
    SetTitle(nullptr);
    modified_ = false;
}

void ScheduleTaskWindow::DropRemovedRecord() {
    editing_ = previous_ = nullptr;
    modified_ = false;
    TurnTo(0, 0);
}

void ScheduleTaskWindow::SaveChanges() {
    SendToTopPage(UM_STORE_PAGE, 0);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (editing_ == nullptr) return;
        if (!EditedTaskExists()) {
            // A request removed the listed task meanwhile: nothing is written.
            DropRemovedRecord();
            return;
        }
    }
    if (ValidateTask(editing_, this) != 0) return;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (!EditedTaskExists()) {
            DropRemovedRecord();
            return;
        }
        TaskNode* task = editing_;
        const bool isNew = task == ownNew_;
        const int32_t rc = isNew ? AddTaskDefinition(task, ChangeSource::Dialog)
                                 : ModifyTaskDefinition(task, task->rec, ChangeSource::Dialog);
        if (rc != 0) {
            // The failure was reported; the task stays modified and nothing is logged as done.
            modified_ = true;
            return;
        }
        if (isNew) ownNew_ = nullptr;
        undo_ = task->rec;
    }
    SetTitle(nullptr);
    modified_ = false;
}

void ScheduleTaskWindow::CloseRequested() {
    CloseAfterQuestion(modified_, 14071);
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
        for (const TaskNode* t = gTaskList; t != nullptr; t = t->next) {
            if (t != task && strncmp(t->rec.name, task->rec.name, NAME_MAX_LENGTH) == 0) duplicate = true;
        }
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
