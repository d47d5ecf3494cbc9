// The signal and reset dialogs: their family table, the one request sender they share, and
// the two dialog layouts (314: one list; 330: tasks and their dependencies).
#include "ui/dialogs/signal_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "include/api_records.h"
#include "include/fixed_text.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/pm/alarm.h"
#include "platform/pm/help.h"
#include "ui/controls/dialog_controls.h"
#include "ui/controls/list_fillers.h"
#include "ui/controls/list_selection.h"
#include "ui/main/main_window_commands.h"

namespace {

// Lets the user pick events, tasks or task and event pairs and sends signal or reset requests for
// them. One table row per command supplies the title, button text, request code and kind, so two
// dialog classes cover all the commands. Both classes read names from their list lines and pass
// them to SendSignalRequest, which puts a block on the input queue and polls until it is answered
// or the program stops. InitDialog must succeed before a dialog is run.
constexpr uint16_t kSignalDataLength = sizeof(SignalData);
// Stops the build if the layout of SignalData changes, because its size is sent as the data length
// of every request.
static_assert(kSignalDataLength == 28);
// The longest single wait for an answer, and so roughly the longest time before a shutdown is
// noticed.
constexpr int kAnswerPollMs = 25;
constexpr int kNameLength = 12;

// The fourth column selects tasks rather than events for the list, and the last two go into the
// request unchanged. A new row also needs the right template number, as RunSignalResetDialog
// chooses the class by it.
constexpr SignalDialogMember kMembers[] = {
    {CMD_SIGNAL_EVENT, 314, "QEL for OS/2 - Signal Event", false, "~Signal", REQ_SIGNAL, SIGNAL_EVENT},
    {CMD_RESET_EVENT, 314, "QEL for OS/2 - Reset Event", false, "Re~set", REQ_RESET, RESET_EVENT},
    {CMD_SIGNAL_TASK, 314, "QEL for OS/2 - Signal Task", true, "~Signal", REQ_SIGNAL, SIGNAL_TASK},
    {CMD_RESET_TASK, 314, "QEL for OS/2 - Reset Task", true, "Re~set", REQ_RESET, RESET_TASK},
    {CMD_SIGNAL_TASK_EVENT_LINK, 330, "QEL for OS/2 - Signal Task/Event Link", true, "~Signal", REQ_SIGNAL,
     SIGNAL_TASK_EVENT},
    {CMD_RESET_TASK_EVENT_LINK, 330, "QEL for OS/2 - Reset Task/Event Link", true, "Re~set", REQ_RESET,
     RESET_TASK_EVENT},
};

// Dereferences without a check, so it is only for commands that have a row in kMembers, as the
// constructors at the end use it.
const SignalDialogMember& Member(int command) { return *SignalDialogMemberFor(command); }

void WarningAlarm() {
    if ((gParms & PARMS_ALARM) != 0) {
        SoundAlarm(AlarmKind::Warning);
    }
}

// The text of a list line as a name: the lines hold the names themselves, so a request never
// reads a record that the server may have removed meanwhile.
std::string LineName(const ControlWindow& dialog, int listBoxId, int index) {
    return dialog.ListItemText(listBoxId, index).substr(0, kNameLength);
}

QListWidget* AddList(QelDialog& dialog, int id) {
    auto* list = new QListWidget(&dialog);
    list->setMinimumWidth(QFontMetrics(list->font()).horizontalAdvance(QString(16, 'M')));
    dialog.RegisterControl(id, list);
    return list;
}

}  // namespace

// The pointer leads into the constant table and stays valid for the whole run; dialogs can keep a
// reference to it. A command without a row gives nullptr.
const SignalDialogMember* SignalDialogMemberFor(int command) {
    for (const SignalDialogMember& member : kMembers) {
        if (member.command == command) {
            return &member;
        }
    }
    return nullptr;
}

// Blocks its caller until there is an answer. The return value is either the server's answer, a
// queue error, or IPC_CLOSED when the program is stopping, so the caller cannot always tell them
// apart by origin.
int32_t SendSignalRequest(uint16_t requestCode, int16_t kind, std::string_view firstName,
                          std::string_view secondName) {
    // The block is shared with the queued element, so a wait given up at the stop never leaves
    // the server a freed block.
    auto block = std::make_shared<RequestBlock>();
    // Clears the fields not set below, so the request carries no leftover values.
    std::memset(block.get(), 0, sizeof(RequestBlock));
    block->requestCode = requestCode;
    block->dataLength = kSignalDataLength;
    block->data.signal.kind = kind;
    SetFieldText(block->data.signal.firstName, firstName.substr(0, kNameLength));
    SetFieldText(block->data.signal.secondName, secondName.substr(0, kNameLength));
    // Must precede the write: once the block is queued the answer may arrive at any moment, and
    // storing the pending mark later could overwrite it.
    StoreResultWord(*block, RC_PENDING);

    InputQueue* queue = gInputQueue;
    // A queue that does not exist is treated like a failed write and reported with IPC_CLOSED.
    // Past this check queue is therefore not null.
    const int written = queue != nullptr ? queue->write(0, kRequestBlockSize, 0, block) : IPC_CLOSED;
    if (written != 0) {
        char text[kLogLineSize];
        std::snprintf(text, sizeof text, "Write QEL Shared Queue failed, RC: %ld", static_cast<long>(written));
        ShowMessageBox(MSG_WARNING, text, MB_OK);
        return written;
    }
    // Waits in short slices instead of one long wait so that gShuttingDown is looked at between
    // them. Only a timeout goes round again; any other error ends the wait.
    while (!gShuttingDown) {
        int32_t answer = RC_PENDING;
        const int rc = queue->waitForAnswer(*block, &answer, kAnswerPollMs);
        if (rc == 0) {
            return answer;
        }
        if (rc != IPC_TIMEOUT) {
            return rc;
        }
    }
    return IPC_CLOSED;
}

// Builds the window with the wording of Signal Event; InitDialog replaces title, button and
// heading from the table row.
SignalResetDialog::SignalResetDialog(const SignalDialogMember& member, QWidget* parent)
    : QelDialog(parent), member_(member) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddDialogLabel(*this, kHeading, "Events"));
    layout->addWidget(AddList(*this, kList), 1);
    auto* buttons = new QHBoxLayout;
    AddDialogButton(*this, buttons, kAction, "~Signal");
    // Cancel is the default button, so Enter alone sends no request.
    AddDialogButton(*this, buttons, kCancel, "Ca~ncel")->setDefault(true);
    AddDialogButton(*this, buttons, kHelp, "~Help");
    layout->addLayout(buttons);
    setWindowTitle(QStringLiteral("QEL for OS/2 - Signal Event"));
    SetHelpPanel(kHelpPanel);
}

// Returns false after telling the user that the list is empty and dismissing the dialog, and the
// caller must then not run it.
bool SignalResetDialog::InitDialog() {
    adjustSize();
    CenterOnScreen();
    SetDialogAccelerators();
    SubclassListBox(kList, *this);
    const int lines = member_.tasks ? FillTaskListBox(kList, *this, false) : FillEventListBox(kList, *this);
    if (lines <= 0) {
        ShowMessageBox(MSG_WARNING, member_.tasks ? "No Tasks Defined." : "No Events Defined.", MB_OK);
        DismissDialog(kCancel);
        return false;
    }
    FocusControl(kList);
    setWindowTitle(QString::fromUtf8(member_.title));
    SetControlText(kAction, member_.actionText);
    if (member_.tasks) {
        SetControlText(kHeading, "Tasks");
    }
    return true;
}

// Sends one request with an empty second name and leaves the dialog open for another. Without a
// selection it only sounds the alarm, if that is switched on.
void SignalResetDialog::SendSelected() {
    const int index = FirstSelectedListLine(*this, kList);
    if (index < 0) {
        WarningAlarm();
        return;
    }
    SendSignalRequest(member_.requestCode, member_.kind, LineName(*this, kList, index), {});
}

void SignalResetDialog::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND) {
        return;
    }
    switch (id) {
    case kAction:
    // Opening a list line does the same as pressing the action button.
    case CMD_LIST_OPEN: SendSelected(); break;
    case kHelp: DisplayHelpPanel(kHelpPanel); break;
    case kCancel: DismissDialog(kCancel); break;
    default: break;
    }
}

TaskEventLinkDialog::TaskEventLinkDialog(const SignalDialogMember& member, QWidget* parent)
    : QelDialog(parent), member_(member) {
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* tasks = new QVBoxLayout;
    tasks->addWidget(AddDialogLabel(*this, kTasksHeading, "Tasks"));
    tasks->addWidget(AddList(*this, kTaskList), 1);
    auto* events = new QVBoxLayout;
    events->addWidget(AddDialogLabel(*this, kLinksHeading, "Dependencies"));
    events->addWidget(AddList(*this, kEventList), 1);
    // Several dependencies of the one chosen task can be signalled or reset in a single go.
    AllowMultipleSelection(*this, kEventList);
    lists->addLayout(tasks);
    lists->addLayout(events);
    layout->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout;
    AddDialogButton(*this, buttons, kAction, "~Signal");
    AddDialogButton(*this, buttons, kCancel, "Ca~ncel")->setDefault(true);
    AddDialogButton(*this, buttons, kHelp, "~Help");
    layout->addLayout(buttons);
    setWindowTitle(QStringLiteral("QEL for OS/2 - Signal Task/Event Link"));
    SetHelpPanel(kHelpPanel);
}

bool TaskEventLinkDialog::InitDialog() {
    adjustSize();
    CenterOnScreen();
    SetDialogAccelerators();
    if (FillTaskListBox(kTaskList, *this, false) <= 0) {
        ShowMessageBox(MSG_WARNING, "No Tasks Defined.", MB_OK);
        DismissDialog(kCancel);
        return false;
    }
    // Selecting the first task sends the notice that fills the dependency list, so that list is
    // not filled here directly.
    ListSelect(kTaskList, 0);
    FocusControl(kEventList);
    setWindowTitle(QString::fromUtf8(member_.title));
    SetControlText(kAction, member_.actionText);
    return true;
}

// Rebuilds the event list from the links of the selected task. With no task selected, or one that
// has since been removed, the list is left empty.
void TaskEventLinkDialog::FillDependencies() {
    QWidget* list = ControlById(kEventList);
    // Painting is held back until the list is complete, which avoids flicker while lines are
    // inserted one by one.
    list->setUpdatesEnabled(false);
    ListClear(kEventList);
    const int index = FirstSelectedListLine(*this, kTaskList);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        const auto* task = reinterpret_cast<const TaskNode*>(ListItemHandle(kTaskList, index));
        // The task is read only after it is found in the list, and the lock is kept while its
        // chain of links is walked.
        if (index >= 0 && IsTaskListed(task)) {
            for (const LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) {
                // A link need not have an event; those without one get no line.
                if (link->event != nullptr) {
                    ListInsertSorted(kEventList, FieldText(link->event->rec.name).substr(0, kNameLength),
                                     reinterpret_cast<uintptr_t>(link->event));
                }
            }
        }
    }
    list->setUpdatesEnabled(true);
}

// Needs a task and at least one event. Sends one request for each event, one after the other: a
// task with three selected events gives three requests, each waited for before the next, and a
// failed one does not stop the rest.
void TaskEventLinkDialog::SendSelected() {
    const int taskIndex = FirstSelectedListLine(*this, kTaskList);
    const std::vector<int> events = SelectedListLines(*this, kEventList);
    if (taskIndex < 0 || events.empty()) {
        WarningAlarm();
        return;
    }
    const std::string task = LineName(*this, kTaskList, taskIndex);
    // All names are copied before the first request goes out, so a change to the lists during a
    // wait cannot alter what is sent.
    std::vector<std::string> names;
    for (int line : events) {
        names.push_back(LineName(*this, kEventList, line));
    }
    for (const std::string& event : names) {
        SendSignalRequest(member_.requestCode, member_.kind, task, event);
    }
}

void TaskEventLinkDialog::ControlNotified(int id, int code) {
    // Only a new task changes the dependencies; selecting events is noted when the action button
    // is pressed.
    if (id == kTaskList && code == LN_SELECT) {
        FillDependencies();
        return;
    }
    if (code != CMD_COMMAND) {
        return;
    }
    switch (id) {
    case kAction: SendSelected(); break;
    case kHelp: DisplayHelpPanel(kHelpPanel); break;
    case kCancel: DismissDialog(kCancel); break;
    default: break;
    }
}

// These classes add no behaviour; each ties its base dialog to one row of the table.
SignalEventDlgProc::SignalEventDlgProc(QWidget* parent) : SignalResetDialog(Member(CMD_SIGNAL_EVENT), parent) {}
ResetEventDlgProc::ResetEventDlgProc(QWidget* parent) : SignalResetDialog(Member(CMD_RESET_EVENT), parent) {}
SignalTaskDlgProc::SignalTaskDlgProc(QWidget* parent) : SignalResetDialog(Member(CMD_SIGNAL_TASK), parent) {}
ResetTaskDlgProc::ResetTaskDlgProc(QWidget* parent) : SignalResetDialog(Member(CMD_RESET_TASK), parent) {}
SignalTaskEventLinkDlgProc::SignalTaskEventLinkDlgProc(QWidget* parent)
    : TaskEventLinkDialog(Member(CMD_SIGNAL_TASK_EVENT_LINK), parent) {}
ResetTaskEventLinkDlgProc::ResetTaskEventLinkDlgProc(QWidget* parent)
    : TaskEventLinkDialog(Member(CMD_RESET_TASK_EVENT_LINK), parent) {}

// Does nothing for a command without a table row. Template 330 gets the dialog with two lists and
// every other row the one with a single list.
void RunSignalResetDialog(int command, QWidget* owner) {
    const SignalDialogMember* member = SignalDialogMemberFor(command);
    if (member == nullptr) {
        return;
    }
    if (member->templateId == 330) {
        TaskEventLinkDialog dialog(*member, owner);
        if (dialog.InitDialog()) dialog.RunModal();
    } else {
        SignalResetDialog dialog(*member, owner);
        if (dialog.InitDialog()) dialog.RunModal();
    }
}
