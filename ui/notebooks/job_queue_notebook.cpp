// The Job Queue Configuration notebook window, its Select page (choose, create, copy and
// delete job queues) and ValidateJobQueue.
#include "ui/notebooks/job_queue_notebook.h"

#include <QKeyEvent>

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
#include "include/run_calendar.h"
#include "platform/pm/alarm.h"
#include "resources/string_table.h"
#include "ui/controls/list_fillers.h"
#include "ui/controls/questions.h"
#include "ui/dialogs/dialog_titles.h"
#include "ui/dialogs/list_edit_dialog.h"
#include "ui/notebooks/calendar_pages.h"
#include "ui/notebooks/job_queue_pages.h"
#include "ui/notebooks/record_notebook.h"
#include "ui/notebooks/record_page.h"

namespace {

// The Select page.
class JobQueueSelectPage : public RecordPage {
public:
    JobQueueSelectPage() {
        UseJobQueueTextColour(this);
        BuildSelectPageControls(*this, ID_QUEUE_COUNT_TEXT, ID_QUEUE_LIST, ID_NEW_QUEUE, ID_COPY_QUEUE, ID_DELETE_QUEUE);
    }

    void ForgetJobQueue(const JobQueueNode* queue) {
        if (selected_ == queue) selected_ = nullptr;
    }

protected:
    void LoadPage(uintptr_t record) override { Load(reinterpret_cast<JobQueueNode*>(record)); }
    void StorePage() override {}
    void LoadRecord(uintptr_t) override {}
    void StoreRecord(uintptr_t) override {}

    void ControlNotified(int id, int code) override {
        switch (id) {
        case ID_QUEUE_LIST:
            if (code == LN_SELECT) Selected();
            break;
        case ID_NEW_QUEUE:
            if (code == CMD_COMMAND) New();
            break;
        case ID_COPY_QUEUE:
            if (code == CMD_COMMAND) Copy();
            break;
        case ID_DELETE_QUEUE:
            if (code == CMD_COMMAND) Delete();
            break;
        default:
            break;
        }
    }

private:
    JobQueueWindow* Notebook() const { return dynamic_cast<JobQueueWindow*>(NotebookPage::Window()); }

    void PostNew() {
        QMetaObject::invokeMethod(this, [this] { New(); }, Qt::QueuedConnection);
    }

    void PostTurnToNames() {
        PostUserMessage(NotebookHandle(), UserMessage{UM_TURN_TO_PAGE, JOBQ_TURN_NAMES, 0, {}});
    }

    void ShowCount() {
        SetControlText(ID_QUEUE_COUNT_TEXT, DefinedCountText(gJobQueueCount));
    }

    void Load(JobQueueNode* show) {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (gJobQueueCount == 0 || gJobQueueList == nullptr) {
            // The notebook's own new record stays while there is nothing else to show.
            if (Notebook() == nullptr || !Notebook()->EditState().EditingOwnRecord()) PostNew();
            return;
        }
        FillJobQueueListBox(ID_QUEUE_LIST, *this);
        ShowCount();
        SelectListLine(*this, ID_QUEUE_LIST, reinterpret_cast<uintptr_t>(show));
    }

    void Selected() {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const int index = ListSelectedIndex(ID_QUEUE_LIST);
        auto* queue = reinterpret_cast<JobQueueNode*>(index < 0 ? 0 : ListItemHandle(ID_QUEUE_LIST, index));
        if (queue == nullptr || !IsJobQueueListed(queue)) return;
        selected_ = queue;
        JobQueueWindow* window = Notebook();
        if (window == nullptr) return;
        // The record being edited selected again (a turn back to this page, Undo) keeps its
        // changes and its undo copy.
        if (window->EditState().Edited() == queue) {
            window->SetTitle(window->EditState().Modified() ? "Changed" : nullptr);
            return;
        }
        window->SetJobQueueRecord(queue, false);
        window->SetTitle(nullptr);
    }

    void New() {
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            JobQueueNode* queue = nullptr;
            if (CopyJobQueue(nullptr, &queue) != 0 || queue == nullptr) return;
            InitNewJobQueue(queue);
            selected_ = queue;
            if (JobQueueWindow* window = Notebook()) {
            window->SetJobQueueRecord(queue, true);
            // The title names the record shown now, the new one, never the one before it.
            window->SetTitle(kNewRecordNote);
        }
        }
        PostTurnToNames();
    }

    void Copy() {
        JobQueueWindow* window = Notebook();
        JobQueueNode* copy = nullptr;
        JobQueueNode* source = nullptr;
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            source = selected_;
            const bool exists = source != nullptr && (IsJobQueueListed(source) ||
                                                      (window != nullptr && window->EditState().Edited() == source));
            if (!exists) return;
            if (CopyJobQueue(source, &copy) != 0 || copy == nullptr) return;
            MarkCopyName(copy->rec.name);
        }
        // The source is validated and saved first, while it is still the record being edited.
        const int saved = window != nullptr ? window->Save() : JobQueueWindow::kRecordNotSaved;
        if (saved != 0) {
            {
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                FreeNode(copy);
            }
            Load(source);
            return;
        }
        selected_ = copy;
        window->SetJobQueueRecord(copy, true);
        window->SetTitle("Copy");
        PostTurnToNames();
    }

    void Delete() {
        JobQueueNode* queue = nullptr;
        bool defined = false;
        std::string name;
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            const int index = ListSelectedIndex(ID_QUEUE_LIST);
            queue = reinterpret_cast<JobQueueNode*>(index < 0 ? 0 : ListItemHandle(ID_QUEUE_LIST, index));
            if (queue == nullptr || !IsJobQueueListed(queue)) return;
            name = std::string(FieldText(queue->rec.name));
            defined = JobQueueHasTasks(queue->rec.id);
        }
        if (defined) {
            ShowRecordWarning(QelString(16007));
            return;
        }
        if ((gParms & PARMS_WARN_ON_DELETE) != 0 && AskQuestionAbout(QelString(14085), name) != MBID_YES) return;
        bool none = false;
        bool failed = false;
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            // The box let other threads run: the queue may be gone or have a task by now.
            if (!IsJobQueueListed(queue)) {
                Load(nullptr);
                return;
            }
            const int32_t rc = RemoveJobQueueDefinition(queue, ChangeSource::Dialog);
            // Refused, or the write failed (reported by the writer): the queue stays as it was.
            if (rc == RC_JOB_QUEUE_IN_USE) defined = true;
            if (rc != 0) failed = true;
            else {
                // Nothing of the notebook may point at the released record; the address is
                // only compared.
                if (selected_ == queue) selected_ = nullptr;
                if (JobQueueWindow* window = Notebook()) window->ForgetJobQueue(queue);
                for (int i = 0; i < ListCount(ID_QUEUE_LIST); ++i) {
                    if (ListItemHandle(ID_QUEUE_LIST, i) == reinterpret_cast<uintptr_t>(queue)) {
                        ListDelete(ID_QUEUE_LIST, i);
                        break;
                    }
                }
                ShowCount();
                none = gJobQueueCount == 0;
            }
        }
        if (failed && !defined) return;
        if (defined) {
            ShowRecordWarning(QelString(16007));
            return;
        }
        if (none) PostNew();
        else Load(nullptr);
    }

    JobQueueNode* selected_ = nullptr;
};

template <class Page>
NotebookPage* MakePage() {
    return new Page();
}

// The pages in tab order; each page's ring neighbours are the pages before and after it, the
// ring closing from Special Days back to Select.
const RecordPageEntry kPages[kJobQueueNotebookPages] = {
    {&MakePage<JobQueueSelectPage>, 14099, 14109, DLG_JOBQ_SELECT, ID_QUEUE_LIST},
    {&MakeJobQueueNamesPage, 14100, 14110, DLG_JOBQ_NAMES, ID_QUEUE_NAME},
    {&MakeJobQueueMonthsPage, 14101, 14111, DLG_JOBQ_MONTHS, ID_MONTH_JANUARY},
    {&MakeJobQueueDatesTimesPage, 14102, 14112, DLG_JOBQ_DATES_TIMES, ID_EARLIEST_MONTH},
    {&MakeJobQueueWeekDaysPage, 14103, 14113, DLG_JOBQ_WEEK_DAYS, ID_SUNDAY},
    {&MakeJobQueueMonthDaysPage, 14104, 14114, DLG_JOBQ_MONTH_DAYS, ID_MONTH_DAY_1},
    {&MakeJobQueueSpecialDaysPage, 14105, 14115, DLG_JOBQ_SPECIAL_DAYS, ID_LAST_DAY},
};

// The size of the page dialogs in dialog units: every page fits in it, the 16 sliders of a
// Day of Month row beside their legend included.
constexpr int32_t kPageCx = 380;
constexpr int32_t kPageCy = 190;

// The codes of UM_TURN_TO_PAGE: Names & Settings, Dates & Times.
constexpr uint32_t kTurnCodes[2] = {DLG_JOBQ_NAMES, DLG_JOBQ_DATES_TIMES};

// The page table; a notebook window of this kind exists at most once at a time.
NotebookPageDef gJobQueuePageTable[kJobQueueNotebookPages];

}  // namespace

void InitNewJobQueue(JobQueueNode* queue) {
    new (queue) JobQueueNode{};
    JobQueueRecord& rec = queue->rec;
    SetFieldText(rec.name, kNewJobQueueName);
    SetFieldText(rec.description, kNewJobQueueDescription);
    rec.maxRunningTasks = 99;
    rec.rules = DefaultEligibilityBlock();
    rec.priorityClass = PRIORITY_REGULAR;
    rec.priorityDelta = 0;
}

JobQueueWindow::JobQueueWindow()
    : RecordNotebookWindow(gJobQueuePageTable, kJobQueueNotebookPages, NOTEBOOK_JOB_QUEUE_ID, UM_JOB_QUEUE_RECORD_CHANGED,
                           kTurnCodes, 2) {
    SetHelpPanel(kJobQueueHelpPanel);
    PostToSelf(UM_INIT);
}

JobQueueWindow::~JobQueueWindow() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // The edits are undone as a close undoes them, also for a window destroyed without one (the
    // task window leaves them to the close).
    AbandonEdits();
    ReleaseOwnRecord();
}

void JobQueueWindow::SetUp() {
    edit_.Clear();
    FillRecordPageTable(gJobQueuePageTable, kPages, kJobQueueNotebookPages, kPageCx, kPageCy, DLG_JOBQ_SPECIAL_DAYS);
    BuildNotebook();
}

void JobQueueWindow::SetTitle(const char* note) {
    const JobQueueNode* queue = edit_.Edited();
    const std::string name = queue != nullptr ? std::string(FieldText(queue->rec.name)) : std::string();
    SetTitleWithName(window(), 14063, "-", name.c_str(), note);
}

void JobQueueWindow::ReleaseOwnRecord() {
    if (JobQueueNode* queue = edit_.TakeOwnRecord()) FreeNode(queue);
}

void JobQueueWindow::AbandonEdits() {
    if (edit_.EditingOwnRecord()) {
        ReleaseOwnRecord();
    } else if (edit_.Modified() && edit_.Edited() != nullptr && IsJobQueueListed(edit_.Edited())) {
        // Unsaved edits never stay live for the engine.
        edit_.RestoreUndoCopy();
    }
    edit_.ClearModified();
}

void JobQueueWindow::ForgetJobQueue(const JobQueueNode* queue) {
    edit_.Forget(queue);
    if (auto* select = dynamic_cast<JobQueueSelectPage*>(gJobQueuePageTable[0].pageWindow)) select->ForgetJobQueue(queue);
}

void JobQueueWindow::SetJobQueueRecord(JobQueueNode* queue, bool own) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    if (queue != edit_.Edited()) AbandonEdits();
    edit_.Start(queue, own);
}

uintptr_t JobQueueWindow::UserMessageReceived(const UserMessage& message) {
    switch (message.msg) {
    case UM_INIT:
        SetUp();
        return 0;
    case UM_SET_JOB_QUEUE_RECORD:
        SetJobQueueRecord(reinterpret_cast<JobQueueNode*>(message.mp1), message.mp2 != 0);
        return 1;
    case UM_QUERY_JOB_QUEUE_RECORD: {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        return edit_.EditedExists(&IsJobQueueListed) ? reinterpret_cast<uintptr_t>(edit_.Edited()) : 0;
    }
    case UM_JOB_QUEUE_RECORD_CHANGED:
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

void JobQueueWindow::NotebookPageSelected(const PageSelectedNotice& notice) {
    JobQueueNode* record;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (edit_.Edited() != nullptr && !edit_.EditedExists(&IsJobQueueListed)) {
            // A request removed the job queue meanwhile.
            edit_.Clear();
        }
        record = edit_.Edited();
    }
    TurnRecordPage(notice, reinterpret_cast<uintptr_t>(record), record != nullptr);
}

void JobQueueWindow::UndoChanges() {
    JobQueueNode* record;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (!edit_.EditedExists(&IsJobQueueListed)) return;
        edit_.RestoreUndoCopy();
        record = edit_.Edited();
    }
    // Every page reloads, the Select page too.
    const NotebookPageDef* top = TopEntry();
    if (top != nullptr && top->pageWindow != nullptr) {
        PostUserMessage(top->pageWindow->Handle(), UserMessage{UM_INIT, reinterpret_cast<uintptr_t>(record), 0, {}});
    }
    SetTitle(nullptr);
    edit_.ClearModified();
}

void JobQueueWindow::DropRemovedRecord() {
    edit_.Clear();
    TurnTo(0, 0);
}

int JobQueueWindow::Save() {
    SendToTopPage(UM_STORE_PAGE, 0);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (edit_.Edited() == nullptr) return kRecordNotSaved;
        if (!edit_.EditedExists(&IsJobQueueListed)) {
            // A request removed the listed job queue meanwhile: nothing is written.
            DropRemovedRecord();
            return kRecordNotSaved;
        }
    }
    if (ValidateJobQueue(edit_.Edited(), this) != 0) return kRecordNotSaved;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        if (!edit_.EditedExists(&IsJobQueueListed)) {
            DropRemovedRecord();
            return kRecordNotSaved;
        }
        JobQueueNode* queue = edit_.Edited();
        // The own record is new while it is not in the list, whatever its place in the data
        // file; an add that fails leaves it out of the list.
        const int32_t rc = edit_.EditingOwnRecord() ? AddJobQueueDefinition(queue, ChangeSource::Dialog)
                                                    : ModifyJobQueueDefinition(queue, queue->rec, ChangeSource::Dialog);
        if (rc != 0) {
            // The failure was reported; the queue stays modified and nothing is logged as done.
            edit_.MarkModified();
            return kRecordNotSaved;
        }
        edit_.Saved();
    }
    SetTitle(nullptr);
    return 0;
}

void JobQueueWindow::keyPressEvent(QKeyEvent* event) {
    const int key = VirtualKeyCode(event->key());
    if (key != 0) {
        SoundAlarm(AlarmKind::Note);
        if ((key & 0x20) != 0) SoundAlarm(AlarmKind::Error);
    }
    RecordNotebookWindow::keyPressEvent(event);
}

void JobQueueWindow::CloseRequested() {
    CloseAfterQuestion(edit_.Modified(), 14072);
}

int ValidateJobQueue(JobQueueNode* queue, JobQueueWindow* window) {
    const WindowHandle notebook = window != nullptr ? window->Handle() : 0;
    auto turn = [notebook](int code, int focus) { PostTurnToPage(notebook, code, focus); };
    if ((gParms & PARMS_WARN_ON_EDIT) != 0 && AskRecordQuestion(QelString(14073)) != MBID_YES) return 1;
    // The record is read under the engine lock; no box is shown while it is held.
    std::string name;
    bool duplicate = false;
    int32_t dateOrder = COMPARE_EQUAL;
    EligibilityBlock rules;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        name = FieldText(queue->rec.name);
        rules = queue->rec.rules;
        duplicate = JobQueueNameTaken(name, queue);
        dateOrder = CompareRunRuleDates(rules);
    }
    if (name.empty()) {
        ShowRecordWarning(QelString(14089));
        turn(JOBQ_TURN_NAMES, 0);
        return 1;
    }
    if (duplicate) {
        ShowRecordWarning(QelString(14075));
        turn(JOBQ_TURN_NAMES, ID_QUEUE_NAME);
        return 1;
    }
    if (dateOrder == COMPARE_EARLIER) {
        ShowRecordWarning(QelString(14076));
        turn(JOBQ_TURN_DATES_TIMES, ID_LATEST_DAY);
        return 1;
    }
    WarnOnRunRules(rules);
    return 0;
}

QWidget* OpenJobQueueNotebook(QWidget*) {
    NotebookFrame* frame = MakeRecordNotebookFrame(NOTEBOOK_JOB_QUEUE_ID, 14063, kJobQueueHelpPanel);
    frame->SetClient(new JobQueueWindow());
    return frame;
}
