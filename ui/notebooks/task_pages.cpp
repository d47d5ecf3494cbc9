// Names & Settings, Dependencies, Session Type and Program Details: the controls of each
// page and how they are filled from a TaskNode and written back.
#include "ui/notebooks/task_pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/pm/alarm.h"
#include "platform/pm/pm_services.h"
#include "resources/string_table.h"
#include "ui/controls/list_fillers.h"
#include "ui/dialogs/events_dialog.h"

namespace {

// Builds four pages of the task notebook and moves values between their controls and a TaskNode.
// Names & Settings, Session Type and Program Details follow one pattern: the constructor registers
// the controls by id, LoadRecord fills them, user changes reach ControlNotified, which calls
// NoteUserEdit, and StoreRecord copies the controls into the record in memory. Dependencies works
// differently: it asks the notebook which task is being edited, keeps that task in task_, and
// adds, removes or changes links at once instead of waiting for a store. Its work on the shared
// lists runs under gEngineLock, while its dialog and its warning box run outside that lock.
TaskNode* TaskOf(uintptr_t record) {
    return reinterpret_cast<TaskNode*>(record);
}

QLabel* Label(QWidget* parent, const char* text) {
    return new QLabel(QString::fromUtf8(text), parent);
}

// Silent unless PARMS_ALARM is set in gParms, so callers can sound a refusal without testing the
// setting themselves.
void Alarm(AlarmKind kind) {
    if ((gParms & PARMS_ALARM) != 0) SoundAlarm(kind);
}

// Shows a box, so call it after the engine lock has been released, as
// TaskDependenciesPage::ControlNotified does.
void Warn(const char* text) {
    ShowMessageBox(MSG_WARNING, text, MB_OK);
}

}  // namespace

// Names & Settings.

TaskNamesPage::TaskNamesPage() {
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    outer->addLayout(form);
    auto* name = new QLineEdit(this);
    name->setMaxLength(NAME_MAX_LENGTH);
    form->addRow(Label(this, "Task Name"), name);
    RegisterControl(ID_TASK_NAME, name);
    auto* description = new QLineEdit(this);
    // The same limit as the cut in StoreRecord. Qt counts UTF-16 units here, while the store cuts
    // a std::string by bytes, so text with accented letters can fit the field and still be
    // shortened when stored.
    description->setMaxLength(DESCRIPTION_FIELD_SIZE - 2);
    form->addRow(Label(this, "Task Description"), description);
    RegisterControl(ID_TASK_DESCRIPTION, description);
    // These are the constants InitNewTask writes into a new record, so the field and the record
    // agree on what an untouched new task contains.
    WatchNewRecordField(ID_TASK_NAME, kNewTaskName, kMsgNameFull);
    WatchNewRecordField(ID_TASK_DESCRIPTION, kNewTaskDescription);
    auto* concurrent = new QSpinBox(this);
    // A QSpinBox holds values inside its range only, so this page can store 0 to 99; a new task
    // starts at 1.
    concurrent->setRange(0, 99);
    form->addRow(Label(this, "Maximum Concurrent Occurances"), concurrent);
    RegisterSpinButton(ID_MAX_CONCURRENT, concurrent);
    auto* queues = new QComboBox(this);
    queues->setMinimumContentsLength(NAME_MAX_LENGTH);
    form->addRow(Label(this, "Job Queue"), queues);
    RegisterControl(ID_JOB_QUEUE_LIST, queues);
    auto* priority = new QSpinBox(this);
    priority->setRange(0, 15);
    form->addRow(Label(this, "Priority Within Queue"), priority);
    RegisterSpinButton(ID_PRIORITY, priority);
    auto* options = new QHBoxLayout();
    auto* recurring = new QRadioButton(QStringLiteral("Reccurring Task"), this);
    auto* once = new QRadioButton(QStringLiteral("Delete Task When Run"), this);
    // Auto-exclusion is off because Qt refuses to uncheck the checked button of an exclusive
    // group, and CheckRunOption sets both buttons itself.
    recurring->setAutoExclusive(false);
    once->setAutoExclusive(false);
    options->addWidget(recurring);
    options->addWidget(once);
    options->addStretch(1);
    outer->addLayout(options);
    RegisterControl(ID_RECURRING, recurring);
    RegisterControl(ID_DELETE_WHEN_RUN, once);
    auto* group = new QGroupBox(QStringLiteral("Dependencies"), this);
    auto* grid = new QGridLayout(group);
    // The order is tied to the control ids: label i belongs to the count at ID_COUNT_JOB + i.
    // LoadRecord fills the first five by the same offsets and the last through ID_COUNT_TOTAL, so
    // that id has to be ID_COUNT_JOB + 5.
    const char* const labels[6] = {"Job", "File Mod.", "Signal", "File Miss.", "Periodic", "Total"};
    for (int i = 0; i < 6; ++i) {
        // Three rows, filled column by column, each label followed by its count. "Periodic" is i =
        // 4: row 1, label in column 2, count in column 3.
        grid->addWidget(Label(group, labels[i]), i % 3, (i / 3) * 2);
        auto* count = new QLabel(QStringLiteral("0"), group);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for four digits keeps the columns from shifting when a count grows.
        count->setMinimumWidth(count->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        grid->addWidget(count, i % 3, (i / 3) * 2 + 1);
        RegisterControl(ID_COUNT_JOB + i, count);
    }
    outer->addWidget(group);
    outer->addStretch(1);
}

// Sets both buttons, not just the one clicked: without auto-exclusion a click on the button
// already checked unchecks it, and this puts the check back.
void TaskNamesPage::CheckRunOption(int id) {
    SetChecked(ID_RECURRING, id == ID_RECURRING);
    SetChecked(ID_DELETE_WHEN_RUN, id == ID_DELETE_WHEN_RUN);
}

void TaskNamesPage::ControlNotified(int id, int code) {
    switch (id) {
    case ID_RECURRING:
    case ID_DELETE_WHEN_RUN:
        if (code == BN_CLICKED) {
            CheckRunOption(id);
            NoteUserEdit();
        }
        break;
    case ID_TASK_NAME:
    case ID_TASK_DESCRIPTION:
        if (code == EN_CHANGE) NoteUserEdit();
        break;
    case ID_MAX_CONCURRENT:
    case ID_PRIORITY:
        if (code == SPBN_CHANGE) NoteUserEdit();
        break;
    case ID_JOB_QUEUE_LIST:
        if (code == LN_SELECT) NoteUserEdit();
        break;
    default:
        break;
    }
}

void TaskNamesPage::LoadRecord(uintptr_t record) {
    const TaskRecord& rec = TaskOf(record)->rec;
    // Filled again at every load, because the lines carry JobQueueNode addresses and queues can
    // come and go between two loads.
    FillJobQueueListBox(ID_JOB_QUEUE_LIST, *this);
    int selected = -1;
    // A task without a queue shows the first line, and the next StoreRecord then gives it that
    // queue's id. With no lines at all the selection is -1.
    if (gJobQueueCount == 0 || rec.jobQueueId == 0) {
        selected = ListCount(ID_JOB_QUEUE_LIST) > 0 ? 0 : -1;
    } else {
        // An id that matches no line leaves the selection at -1, for which StoreRecord writes
        // queue id 0.
        for (int i = 0; i < ListCount(ID_JOB_QUEUE_LIST); ++i) {
            const auto* queue = reinterpret_cast<const JobQueueNode*>(ListItemHandle(ID_JOB_QUEUE_LIST, i));
            if (queue != nullptr && queue->rec.id == rec.jobQueueId) selected = i;
        }
    }
    ListSelect(ID_JOB_QUEUE_LIST, selected);
    SetControlText(ID_TASK_NAME, FieldText(rec.name));
    SetControlText(ID_TASK_DESCRIPTION, FieldText(rec.description));
    SetSpinValue(ID_MAX_CONCURRENT, rec.maxConcurrentRuns);
    // The spin box starts at 0, so a negative priority is shown by its size: -5 appears as 5 and
    // is stored back as 5.
    SetSpinValue(ID_PRIORITY, std::abs(rec.priority));
    // A run option other than these two leaves both buttons as they were.
    if (rec.runOption == RUN_RECURRING) CheckRunOption(ID_RECURRING);
    if (rec.runOption == RUN_DELETE_WHEN_RUN) CheckRunOption(ID_DELETE_WHEN_RUN);
    // Indexed in the order of the labels: job, file modified, signal, file missing, periodic.
    int counts[5] = {};
    for (const LinkNode* link = TaskOf(record)->firstLink; link != nullptr; link = link->nextInTask) {
        // A link without an event counts as a signal, as does any type not named below, so the
        // total equals the length of the chain. Two job links, one file missing and one link
        // without an event give 2, 0, 1, 1, 0 and a total of 4.
        const int16_t type = link->event != nullptr ? link->event->rec.type : EVENT_SIGNAL;
        switch (type) {
        case EVENT_JOB_TERMINATION: ++counts[0]; break;
        case EVENT_FILE_MODIFICATION: ++counts[1]; break;
        case EVENT_FILE_MISSING: ++counts[3]; break;
        case EVENT_PERIODIC: ++counts[4]; break;
        default: ++counts[2]; break;
        }
    }
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        SetControlText(ID_COUNT_JOB + i, std::to_string(counts[i]));
        total += counts[i];
    }
    SetControlText(ID_COUNT_TOTAL, std::to_string(total));
}

// The name is written first, even when it is empty, so that ValidateTask, which a save runs after
// storing the top page, sees the empty name and refuses it. In that case the other fields of the
// record keep their former values.
void TaskNamesPage::StoreRecord(uintptr_t record) {
    TaskNode* task = TaskOf(record);
    TaskRecord& rec = task->rec;
    const std::string name = ControlText(ID_TASK_NAME);
    SetFieldText(rec.name, name.substr(0, NAME_MAX_LENGTH));
    if (name.empty()) {
        // The name in the record has already changed, so the node is filed again on this early way
        // out too.
        RefileNode(task);
        WarnAfterward(QelString(14091), ID_TASK_NAME);
        return;
    }
    SetFieldText(rec.description, ControlText(ID_TASK_DESCRIPTION).substr(0, DESCRIPTION_FIELD_SIZE - 2));
    rec.maxConcurrentRuns = SpinValue(ID_MAX_CONCURRENT);
    rec.priority = SpinValue(ID_PRIORITY);
    // Delete-when-run is the fallback: it is stored whenever the recurring button is unchecked,
    // even if neither button is checked.
    rec.runOption = IsChecked(ID_RECURRING) ? RUN_RECURRING : RUN_DELETE_WHEN_RUN;
    const int selected = ListSelectedIndex(ID_JOB_QUEUE_LIST);
    const auto* queue = reinterpret_cast<const JobQueueNode*>(selected < 0 ? 0 : ListItemHandle(ID_JOB_QUEUE_LIST, selected));
    // A queue that a request removed since the list was filled counts as none.
    bool listed = false;
    // The address from the list line is just compared here. The queue's id is read only after the
    // walk has found the node, since a removed queue may already be released.
    for (const JobQueueNode* q = gJobQueueList; q != nullptr && queue != nullptr; q = q->next) listed |= q == queue;
    rec.jobQueueId = listed ? queue->rec.id : 0;
    // A listed task is found under the name and queue it holds now.
    RefileNode(task);
}

// Dependencies.

TaskDependenciesPage::TaskDependenciesPage() {
    auto* outer = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout();
    auto* name = new QLineEdit(this);
    // Shows which task the links belong to; the name is changed on Names & Settings.
    name->setReadOnly(true);
    nameRow->addWidget(Label(this, "Task Name"));
    nameRow->addWidget(name, 1);
    outer->addLayout(nameRow);
    RegisterControl(ID_TASK_NAME, name);
    auto* lists = new QGridLayout();
    outer->addLayout(lists, 1);
    lists->addWidget(Label(this, "Defined Events"), 0, 0);
    lists->addWidget(Label(this, "Dependencies"), 0, 2);
    auto* events = new QListWidget(this);
    auto* links = new QListWidget(this);
    lists->addWidget(events, 1, 0);
    lists->addWidget(links, 1, 2);
    RegisterControl(ID_DEFINED_EVENTS, events);
    RegisterControl(ID_DEPENDENCIES, links);
    SubclassListBox(ID_DEFINED_EVENTS, *this);
    SubclassListBox(ID_DEPENDENCIES, *this);
    auto* buttons = new QVBoxLayout();
    auto* add = new QPushButton(QStringLiteral("Add  >>"), this);
    auto* remove = new QPushButton(QStringLiteral("<<  Remove"), this);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    lists->addLayout(buttons, 1, 1);
    RegisterControl(ID_ADD_LINK, add);
    RegisterControl(ID_REMOVE_LINK, remove);
    // Two boxes with the same label but different roles: the left one displays the selected
    // event's default, the right one changes the selected link.
    auto* eventReset = new QCheckBox(QStringLiteral("Reset On Run"), this);
    auto* linkReset = new QCheckBox(QStringLiteral("Reset On Run"), this);
    lists->addWidget(eventReset, 2, 0);
    lists->addWidget(linkReset, 2, 2);
    RegisterControl(ID_EVENT_RESET_ON_RUN, eventReset);
    RegisterControl(ID_LINK_RESET_ON_RUN, linkReset);
    // The tilde is the Presentation Manager mark for a mnemonic letter; Qt itself uses an
    // ampersand.
    auto* define = new QPushButton(QtMnemonicText("~Define Event"), this);
    auto* defineRow = new QHBoxLayout();
    defineRow->addStretch(1);
    defineRow->addWidget(define);
    defineRow->addStretch(1);
    outer->addLayout(defineRow);
    RegisterControl(ID_DEFINE_EVENT, define);
}

// The record passed in is ignored. Reload asks the notebook for the current task, so a page turn,
// a closed events dialog and an outdated task_ all go through the same path.
void TaskDependenciesPage::LoadPage(uintptr_t) {
    Reload();
}

// Rebuilds both lists and task_ in one hold of the engine lock, so the lines and the chain they
// were read from agree. The lock has to be recursive: the notebook takes it again on this thread
// while answering the query below.
void TaskDependenciesPage::Reload() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Without defined events there is nothing to link, so the left list is emptied and both
    // buttons are disabled.
    const bool events = gEventCount > 0;
    if (events) FillEventListBox(ID_DEFINED_EVENTS, *this);
    else ListClear(ID_DEFINED_EVENTS);
    EnableControl(ID_ADD_LINK, events);
    EnableControl(ID_REMOVE_LINK, events);
    if (events) FocusControl(ID_DEPENDENCIES);
    // Stays 0 when the notebook has no task or its task is gone. task_ then becomes null, the name
    // is blank and the list of dependencies stays empty.
    uintptr_t answer = 0;
    SendUserMessage(NotebookHandle(), UserMessage{UM_QUERY_TASK_RECORD, 0, 0, {}}, &answer);
    task_ = reinterpret_cast<TaskNode*>(answer);
    SetControlText(ID_TASK_NAME, task_ != nullptr ? FieldText(task_->rec.name) : std::string_view());
    ListClear(ID_DEPENDENCIES);
    // Each line carries the address of its link, which SelectedLink later looks up in the chain
    // before using it.
    for (LinkNode* link = task_ != nullptr ? task_->firstLink : nullptr; link != nullptr; link = link->nextInTask) {
        const std::string_view eventName = link->event != nullptr ? FieldText(link->event->rec.name) : std::string_view();
        ListInsertSorted(ID_DEPENDENCIES, eventName, reinterpret_cast<uintptr_t>(link));
    }
    // Both boxes follow the selected lines, so they are cleared with the old lists and set again
    // by the next LN_SELECT.
    SetChecked(ID_EVENT_RESET_ON_RUN, false);
    SetChecked(ID_LINK_RESET_ON_RUN, false);
}

// Returns null when no line is selected or the event has been removed since the list was filled.
// The address from the line is passed to IsEventListed before anything is read through it; hold
// the engine lock for as long as the result is used.
EventNode* TaskDependenciesPage::SelectedEvent() const {
    const int index = ListSelectedIndex(ID_DEFINED_EVENTS);
    auto* event = reinterpret_cast<EventNode*>(index < 0 ? 0 : ListItemHandle(ID_DEFINED_EVENTS, index));
    return event != nullptr && IsEventListed(event) ? event : nullptr;
}

// Finds the selected line's link by walking the chain of task_ and comparing addresses, so the
// handle of a link no longer in that chain gives null instead of being read.
LinkNode* TaskDependenciesPage::SelectedLink() const {
    const int index = ListSelectedIndex(ID_DEPENDENCIES);
    auto* link = reinterpret_cast<LinkNode*>(index < 0 ? 0 : ListItemHandle(ID_DEPENDENCIES, index));
    for (LinkNode* l = task_ != nullptr ? task_->firstLink : nullptr; l != nullptr && link != nullptr; l = l->nextInTask) {
        if (l == link) return link;
    }
    return nullptr;
}

void TaskDependenciesPage::ControlNotified(int id, int code) {
    if (id == ID_DEFINE_EVENT) {
        if (code == CMD_COMMAND) {
            // The dialog runs without the engine lock, and may remove events and their links:
            // the whole page is filled again afterwards, so no line keeps a released record.
            RunDefineEventsDialog(this, task_);
            Reload();
        }
        return;
    }
    // Notified runs under the engine lock, so it just reports the refusal through this flag. The
    // box comes after the block has released the lock; shown inside it, the box would hold up the
    // engine until the user answered.
    bool ownCompletion = false;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        Notified(id, code, &ownCompletion);
    }
    if (ownCompletion) Warn(QelString(14221).c_str());
}

// Expects the caller to hold the engine lock. It sets ownCompletion for the Add button alone;
// otherwise the caller's false stands.
void TaskDependenciesPage::Notified(int id, int code, bool* ownCompletion) {
    switch (id) {
    case ID_ADD_LINK:
        if (code == CMD_COMMAND) *ownCompletion = !AddLink();
        break;
    case ID_REMOVE_LINK:
        if (code == CMD_COMMAND) RemoveLink();
        break;
    case ID_LINK_RESET_ON_RUN:
        if (code == BN_CLICKED) ToggleResetOnRun();
        break;
    case ID_DEFINED_EVENTS:
        if (code == LN_SELECT) {
            const EventNode* event = SelectedEvent();
            SetChecked(ID_EVENT_RESET_ON_RUN, event != nullptr && event->rec.resetOnRun != 0);
        }
        break;
    case ID_DEPENDENCIES:
        if (code == LN_SELECT) {
            const LinkNode* link = SelectedLink();
            SetChecked(ID_LINK_RESET_ON_RUN, link != nullptr && link->rec.resetOnRun != 0);
        }
        break;
    case ID_EVENT_RESET_ON_RUN:
        // It only shows the event's default for new links: a click changes nothing.
        if (code == BN_CLICKED) {
            const EventNode* event = SelectedEvent();
            // The box has already inverted its own check by now; setting it from the event puts
            // the shown default back.
            SetChecked(ID_EVENT_RESET_ON_RUN, event != nullptr && event->rec.resetOnRun != 0);
        }
        break;
    default:
        break;
    }
}

// Returns false for one case only, an event that is the completion of this same task, which the
// caller then explains in a box. The other refusals return true because they have been dealt with
// here, by a sound, a reload or the writer's own report. A new link is written at once, which is
// why undoing the notebook's edits recounts the chain instead of restoring the old link count.
bool TaskDependenciesPage::AddLink() {
    uintptr_t answer = 0;
    SendUserMessage(NotebookHandle(), UserMessage{UM_QUERY_TASK_RECORD, 0, 0, {}}, &answer);
    // The notebook may have moved to another record, or its task may have been removed, since the
    // page was filled. task_ is compared as an address first, and on a mismatch the page is filled
    // again and the click does nothing more.
    if (reinterpret_cast<TaskNode*>(answer) != task_ || task_ == nullptr) {
        Reload();
        return true;
    }
    EventNode* event = SelectedEvent();
    if (event == nullptr) {
        Alarm(AlarmKind::Warning);
        return true;
    }
    for (const LinkNode* l = task_->firstLink; l != nullptr; l = l->nextInTask) {
        // Duplicates are recognized by event id, so this page links a task to an event at most
        // once.
        if (l->rec.eventId == event->rec.id) {
            Alarm(AlarmKind::Note);
            return true;
        }
    }
    // A task waiting for its own completion could not be started by it. With task id 7 and an
    // event whose taskId is 7, the link is refused. A task id of 0 is left out of the comparison,
    // so an event whose taskId is also 0 does not count as the task's own completion.
    if (event->rec.type == EVENT_JOB_TERMINATION && task_->rec.id != 0 && event->rec.taskId == task_->rec.id) {
        return false;
    }
    // A failed write was reported by the writer; the link is not made.
    LinkNode* link = nullptr;
    if (AddLinkDefinition(task_, event, ChangeSource::Dialog, &link) != 0) return true;
    // The line gets the address of the new link, so it can be selected and removed without a
    // reload.
    ListInsertSorted(ID_DEPENDENCIES, FieldText(event->rec.name), reinterpret_cast<uintptr_t>(link));
    return true;
}

// The definition is removed first and the list line after it, so a failed write leaves the link
// and its line together.
void TaskDependenciesPage::RemoveLink() {
    LinkNode* link = SelectedLink();
    if (link == nullptr) {
        Alarm(AlarmKind::Warning);
        return;
    }
    // A failed write was reported by the writer; the link stays.
    if (RemoveLinkDefinition(link, ChangeSource::Dialog) != 0) return;
    ListDelete(ID_DEPENDENCIES, ListSelectedIndex(ID_DEPENDENCIES));
    // The selection may have moved or gone with the deleted line, so the link is looked up again;
    // the local pointer must not be used after the removal.
    SetChecked(ID_LINK_RESET_ON_RUN, SelectedLink() != nullptr && SelectedLink()->rec.resetOnRun != 0);
}

// Inverts the value stored in the link and ignores the state of the box. With a stored 0 the call
// asks for 1; if that write fails, the link still holds 0 and the last line unchecks the box that
// the click had checked.
void TaskDependenciesPage::ToggleResetOnRun() {
    LinkNode* link = SelectedLink();
    if (link == nullptr) {
        // The click has checked or unchecked the box by itself; with no link behind it, it goes
        // back to unchecked.
        SetChecked(ID_LINK_RESET_ON_RUN, false);
        return;
    }
    // After a failed write (reported by the writer) the box shows the value the link kept.
    static_cast<void>(SetLinkResetOnRun(link, link->rec.resetOnRun == 0));
    SetChecked(ID_LINK_RESET_ON_RUN, link->rec.resetOnRun != 0);
}

// Session Type.

namespace {

// Ties a radio button to the letter kept in TaskRecord::sessionType.
struct SessionButton {
    int id;
    const char* label;
    char letter;
};
// The order sets the place on the page, while the ids do not run in that order, so translate
// between button and letter through the two lookups below and not by arithmetic. No entry may use
// letter 0, which stands for "not found".
constexpr SessionButton kSessionButtons[8] = {{585, "Default", SESSION_DEFAULT},
                                              {579, "Full Screen", SESSION_FULLSCREEN},
                                              {580, "OS/2 Window", SESSION_WINDOW},
                                              {586, "PM", SESSION_PM},
                                              {581, "DOS Full Screen", SESSION_DOS_FULLSCREEN},
                                              {582, "DOS Window", SESSION_DOS_WINDOW},
                                              {583, "Win-OS/2 (Common Win-OS/2 Session)", SESSION_WIN_COMMON},
                                              {584, "Win-OS/2 (Private Win-OS/2 Session)", SESSION_WIN_PRIVATE}};

// A check box and its bit in the OPTION_BYTE of the task's calendar bytes. Unlike the session
// buttons, these can be set in any combination.
struct OptionBox {
    int id;
    const char* label;
    uint8_t bit;
};
constexpr OptionBox kOptionBoxes[3] = {{ID_BACKGROUND, "Background", TASK_BACKGROUND},
                                       {ID_CMD_FILE, "CMD File", TASK_CMD_FILE},
                                       {ID_INDEPENDENT, "Independent Session", TASK_INDEPENDENT_SESSION}};

// In the order of windowLabels in the page's constructor, which pairs the two by index.
constexpr int kWindowButtons[3] = {ID_START_MINIMIZED, ID_START_MAXIMIZED, ID_START_DEFAULT};

}  // namespace

// Returns 0 for a letter without a button; LoadRecord then leaves the session buttons alone.
int SessionButtonOfLetter(char letter) {
    for (const SessionButton& button : kSessionButtons) {
        if (button.letter == letter) return button.id;
    }
    return 0;
}

// Serves two purposes: it gives the letter to store, and in Click a result other than 0 tells that
// the id belongs to the session group.
char SessionLetterOfButton(int id) {
    for (const SessionButton& button : kSessionButtons) {
        if (button.id == id) return button.letter;
    }
    return 0;
}

TaskSessionTypePage::TaskSessionTypePage() {
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Session Type"), this);
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 8; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(kSessionButtons[i].label), group);
        // Click does the exclusion, and it has to be able to uncheck buttons, which Qt refuses in
        // an auto-exclusive group.
        button->setAutoExclusive(false);
        // Two columns of four: "DOS Window" is i = 5 and lands in row 1, column 1.
        grid->addWidget(button, i % 4, i / 4);
        RegisterControl(kSessionButtons[i].id, button);
    }
    auto* lower = new QHBoxLayout();
    outer->addLayout(lower);
    auto* boxes = new QVBoxLayout();
    lower->addLayout(boxes);
    for (const OptionBox& option : kOptionBoxes) {
        auto* box = new QCheckBox(QString::fromUtf8(option.label), this);
        boxes->addWidget(box);
        RegisterControl(option.id, box);
    }
    auto* window = new QGroupBox(QStringLiteral("Window"), this);
    lower->addWidget(window);
    auto* windowColumn = new QVBoxLayout(window);
    const char* const windowLabels[3] = {"Minimized", "Maximized", "Default"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(windowLabels[i]), window);
        button->setAutoExclusive(false);
        windowColumn->addWidget(button);
        RegisterControl(kWindowButtons[i], button);
    }
    outer->addStretch(1);
}

// Checks the given button and unchecks the rest of its own group; the other group is untouched. An
// id from neither group, such as an option check box, changes nothing. LoadRecord calls this
// directly, not through ControlNotified, so setting the buttons from a record does not pass
// through the NoteUserEdit there.
void TaskSessionTypePage::Click(int id) {
    if (SessionLetterOfButton(id) != 0) {
        for (const SessionButton& button : kSessionButtons) SetChecked(button.id, button.id == id);
    } else if (id == ID_START_MINIMIZED || id == ID_START_MAXIMIZED || id == ID_START_DEFAULT) {
        for (int button : kWindowButtons) SetChecked(button, button == id);
    }
}

void TaskSessionTypePage::ControlNotified(int id, int code) {
    if (code != BN_CLICKED) return;
    // A check box has inverted its own check; the plain buttons get theirs set here.
    Click(id);
    NoteUserEdit();
}

void TaskSessionTypePage::LoadRecord(uintptr_t record) {
    const TaskRecord& rec = TaskOf(record)->rec;
    const int session = SessionButtonOfLetter(rec.sessionType);
    if (session != 0) Click(session);
    for (const OptionBox& option : kOptionBoxes) {
        SetChecked(option.id, (rec.rules.calendar.bytes[OPTION_BYTE] & option.bit) != 0);
    }
    const uint8_t window = rec.rules.window;
    // Minimized wins if both bits are set, and Default stands for neither, so one window button is
    // checked after every load.
    Click((window & TASK_START_MINIMIZED) != 0   ? ID_START_MINIMIZED
          : (window & TASK_START_MAXIMIZED) != 0 ? ID_START_MAXIMIZED
                                                 : ID_START_DEFAULT);
}

void TaskSessionTypePage::StoreRecord(uintptr_t record) {
    TaskRecord& rec = TaskOf(record)->rec;
    for (const SessionButton& button : kSessionButtons) {
        // With no session button checked, the record keeps the letter it had.
        if (IsChecked(button.id)) {
            rec.sessionType = button.letter;
            break;
        }
    }
    // The rules block is shared with the calendar pages, so the byte is changed bit by bit: each
    // of the three option bits is set or cleared and the remaining bits stay. With just "CMD File"
    // checked, TASK_CMD_FILE is set and the other two bits are cleared.
    uint8_t& options = rec.rules.calendar.bytes[OPTION_BYTE];
    for (const OptionBox& option : kOptionBoxes) {
        options = static_cast<uint8_t>(IsChecked(option.id) ? options | option.bit : options & ~option.bit);
    }
    // Both bits are cleared before one is set, so a change from minimized to maximized cannot
    // leave both behind. Default adds no bit, and the other bits of the byte are kept.
    uint8_t window = rec.rules.window & static_cast<uint8_t>(~(TASK_START_MINIMIZED | TASK_START_MAXIMIZED));
    if (IsChecked(ID_START_MINIMIZED)) window |= TASK_START_MINIMIZED;
    else if (IsChecked(ID_START_MAXIMIZED)) window |= TASK_START_MAXIMIZED;
    rec.rules.window = window;
}

// Program Details.

namespace {

constexpr int kPickerNames = 6;
constexpr int kPickerModifiers = 8;
constexpr int kFirstPickerName = 14143;
// The modifier texts follow the six name texts directly (14143 to 14148) and take eight ids per
// name, used or not. A change to either count above moves these ids and has to be matched in the
// string table.
constexpr int kFirstPickerModifier = 14149;

// One row per name and one column per modifier, in the order of the picker's two lists. Empty
// entries fill the rows that have fewer modifiers.
const char* const kReplacementCodes[kPickerNames][kPickerModifiers] = {
    {"!DE", "!DI", "!DJ", "!DU", "!De", "!Di", "!Dj", "!Du"},
    {"!TE", "!TI", "!TJ", "!TU", "!Te", "!Ti", "!Tj", "!Tu"},
    {"!XA", "!Xa", "!XF", "!Xf", "!XN", "!X1", "", ""},
    {"!HN", "!HA", "!Ha", "", "", "", "", ""},
    {"!N", "!n", "", "", "", "", "", ""},
    {"!!", "", "", "", "", "", "", ""},
};

// The whole picker, labels and group box included, so that EnablePicker switches it as one.
constexpr int kPickerControls[7] = {ID_PICKER_GROUP,     ID_PICKER_NAME_LABEL, ID_PICKER_MODIFIER_LABEL,
                                    ID_PICKER_NAMES,     ID_PICKER_MODIFIERS,  ID_PICKER_CODE,
                                    ID_PICKER_INSERT};

// Stored path and parameter fields hold at most 259 characters.
std::string FieldCut(std::string text) {
    // Needed although the entry fields have a limit of their own: they stop at 255 UTF-16 units,
    // while this counts bytes. Two hundred two-byte letters fit the field but make 400 bytes.
    if (text.size() > PATH_FIELD_SIZE - 1) text.resize(PATH_FIELD_SIZE - 1);
    return text;
}

}  // namespace

// An index out of range gives an empty code. That covers the -1 of a list without a selection, so
// ShowCode can pass both indexes unchecked. Name 1 with modifier 2 gives "!TJ"; name 4 with
// modifier 5 gives an empty string.
std::string ReplacementCode(int name, int modifier) {
    if (name < 0 || name >= kPickerNames || modifier < 0 || modifier >= kPickerModifiers) return {};
    return kReplacementCodes[name][modifier];
}

TaskProgramPage::TaskProgramPage() {
    auto* outer = new QVBoxLayout(this);
    auto* details = new QGroupBox(QStringLiteral("Program Details"), this);
    outer->addWidget(details);
    auto* grid = new QGridLayout(details);
    const struct {
        int id;
        const char* label;
    } fields[3] = {{ID_PROGRAM_NAME, "Program Name:"}, {ID_PARAMETERS, "Parameters:"}, {ID_WORKING_DIRECTORY, "Working Directory:"}};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(Label(details, fields[i].label), i, 0);
        auto* field = new QLineEdit(details);
        field->setMaxLength(255);
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
        grid->addWidget(field, i, 1);
        RegisterControl(fields[i].id, field);
    }
    auto* find = new QPushButton(QStringLiteral("Find..."), details);
    grid->addWidget(find, 0, 2);
    RegisterControl(ID_FIND_PROGRAM, find);
    auto* picker = new QGroupBox(QStringLiteral("Replacement Variables"), this);
    outer->addWidget(picker);
    RegisterControl(ID_PICKER_GROUP, picker);
    auto* pickerGrid = new QGridLayout(picker);
    auto* nameLabel = Label(picker, "Name");
    auto* modifierLabel = Label(picker, "Modifier");
    pickerGrid->addWidget(nameLabel, 0, 0);
    pickerGrid->addWidget(modifierLabel, 0, 1);
    RegisterControl(ID_PICKER_NAME_LABEL, nameLabel);
    RegisterControl(ID_PICKER_MODIFIER_LABEL, modifierLabel);
    auto* names = new QListWidget(picker);
    auto* modifiers = new QListWidget(picker);
    names->setMinimumHeight(names->fontMetrics().height() * 7);
    pickerGrid->addWidget(names, 1, 0);
    pickerGrid->addWidget(modifiers, 1, 1);
    RegisterControl(ID_PICKER_NAMES, names);
    RegisterControl(ID_PICKER_MODIFIERS, modifiers);
    auto* code = new QLineEdit(picker);
    code->setReadOnly(true);
    code->setMaximumWidth(code->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM")));
    auto* insert = new QPushButton(QtMnemonicText("~Insert"), picker);
    auto* codeColumn = new QVBoxLayout();
    codeColumn->addWidget(code);
    codeColumn->addWidget(insert);
    codeColumn->addStretch(1);
    pickerGrid->addLayout(codeColumn, 1, 2);
    RegisterControl(ID_PICKER_CODE, code);
    RegisterControl(ID_PICKER_INSERT, insert);
    outer->addStretch(1);
    // The picker writes into Parameters, so it stays disabled until that field gets the focus.
    EnablePicker(false);
}

// Turned on by focus in Parameters and off by focus in the other two fields. Focus moving into the
// picker itself changes nothing here, so its lists and Insert button stay usable after the user
// leaves Parameters.
void TaskProgramPage::EnablePicker(bool enabled) {
    for (int id : kPickerControls) EnableControl(id, enabled);
}

// Selecting a name fills this list, and selecting a modifier shows its code; each step is started
// by the LN_SELECT of the list before it.
void TaskProgramPage::FillModifiers() {
    ListClear(ID_PICKER_MODIFIERS);
    const int name = ListSelectedIndex(ID_PICKER_NAMES);
    if (name < 0) return;
    for (int m = 0; m < kPickerModifiers; ++m) {
        // For name 2 and modifier 3 this is 14149 + 8 * 2 + 3 = 14168.
        const int id = kFirstPickerModifier + kPickerModifiers * name + m;
        // The first missing text ends the list. A name's texts therefore have to be without gaps,
        // which also keeps the line number equal to the column that ShowCode looks up.
        if (!HasQelString(id)) break;
        ListInsert(ID_PICKER_MODIFIERS, QelString(id), static_cast<uintptr_t>(m));
    }
    ListSelect(ID_PICKER_MODIFIERS, ListCount(ID_PICKER_MODIFIERS) > 0 ? 0 : -1);
}

void TaskProgramPage::ShowCode() {
    SetControlText(ID_PICKER_CODE,
                   ReplacementCode(ListSelectedIndex(ID_PICKER_NAMES), ListSelectedIndex(ID_PICKER_MODIFIERS)));
}

// Changes in the three entry fields count as edits; choices in the picker do not, as they alter no
// field of the record by themselves.
void TaskProgramPage::ControlNotified(int id, int code) {
    switch (id) {
    case ID_PROGRAM_NAME:
    case ID_WORKING_DIRECTORY:
        if (code == EN_CHANGE) NoteUserEdit();
        if (code == EN_SETFOCUS) EnablePicker(false);
        break;
    case ID_PARAMETERS:
        if (code == EN_CHANGE) NoteUserEdit();
        if (code == EN_SETFOCUS) EnablePicker(true);
        break;
    case ID_PICKER_NAMES:
        if (code == LN_SELECT) FillModifiers();
        break;
    case ID_PICKER_MODIFIERS:
        if (code == LN_SELECT) ShowCode();
        break;
    case ID_PICKER_INSERT:
        if (code == CMD_COMMAND) InsertCode();
        break;
    case ID_FIND_PROGRAM:
        if (code == CMD_COMMAND) FindProgram();
        break;
    default:
        break;
    }
}

void TaskProgramPage::LoadRecord(uintptr_t record) {
    const TaskRecord& rec = TaskOf(record)->rec;
    SetControlText(ID_PROGRAM_NAME, FieldText(rec.program));
    SetControlText(ID_PARAMETERS, FieldText(rec.parameters));
    SetControlText(ID_WORKING_DIRECTORY, FieldText(rec.workingDirectory));
    auto* names = ControlAs<QListWidget>(ID_PICKER_NAMES);
    // Painting is held back while the list is emptied and refilled, so it does not flicker.
    names->setUpdatesEnabled(false);
    ListClear(ID_PICKER_NAMES);
    // Line n is row n of kReplacementCodes, so the names must be inserted in table order.
    for (int n = 0; n < kPickerNames; ++n) ListInsert(ID_PICKER_NAMES, QelString(kFirstPickerName + n), static_cast<uintptr_t>(n));
    names->setUpdatesEnabled(true);
    ListSelect(ID_PICKER_NAMES, -1);
    ListSelect(ID_PICKER_NAMES, 0);
}

void TaskProgramPage::StoreRecord(uintptr_t record) {
    // Linux file names are case-sensitive: the program and the directory keep their case.
    TaskRecord& rec = TaskOf(record)->rec;
    // Empty or nonexistent paths are stored without complaint; ValidateTask checks them when the
    // task is saved.
    SetFieldText(rec.program, FieldCut(ControlText(ID_PROGRAM_NAME)));
    SetFieldText(rec.parameters, FieldCut(ControlText(ID_PARAMETERS)));
    SetFieldText(rec.workingDirectory, FieldCut(ControlText(ID_WORKING_DIRECTORY)));
}

void TaskProgramPage::FindProgram() {
    FileDialogRequest request;
    request.save = false;
    request.title = QelString(14226);
    request.okText = QelString(14018);
    // Linux programs have no common ending: every file is offered.
    std::string chosen;
    // A cancelled dialog or an empty answer leaves the field as it was. A chosen path goes into
    // the field alone and reaches the record with the next store.
    if (CurrentPmServices().ShowFileDialog(request, &chosen) == kDialogOk && !chosen.empty()) {
        SetControlText(ID_PROGRAM_NAME, chosen);
    }
}

void TaskProgramPage::InsertCode() {
    const QString code = QString::fromStdString(ControlText(ID_PICKER_CODE));
    // Blank table entries and a missing selection both end here, before the clipboard is touched.
    if (code.isEmpty()) return;
    // The code also replaces whatever was on the clipboard.
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(code);
    // QLineEdit inserts at the cursor, replaces any selected text and drops what would exceed the
    // field's 255 characters.
    if (auto* parameters = ControlAs<QLineEdit>(ID_PARAMETERS)) parameters->insert(code);
}
