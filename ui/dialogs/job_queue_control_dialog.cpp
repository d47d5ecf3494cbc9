// The Job Queue Control dialog: the sorted queue list, the waiting list of the selected queue,
// and the Block, Delete, Select All and Refresh buttons. Every node a line carries is checked
// under the engine lock to be still listed before it is used: the clock check, the dispatch
// thread and the request server change the queues meanwhile.
#include "ui/dialogs/job_queue_control_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>
#include <string>
#include <string_view>

#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/event_sem.h"
#include "platform/pm/help.h"
#include "resources/string_table.h"
#include "ui/controls/dialog_controls.h"
#include "ui/controls/list_fillers.h"
#include "ui/controls/list_selection.h"

namespace {

// Shows the job queues beside the tasks waiting in the selected one, and lets the user block a
// queue or remove waiting tasks. Refresh fills the queue list and selects a line; that selection
// leads to ShowSelectedQueue, which fills the waiting list, its heading and the caption of the
// block button. The methods that act on a queue get it from SelectedQueue while holding
// gEngineLock and keep the lock for as long as they use the node.
constexpr int kStringUnblock = 14199;   // "Un~Block"
constexpr int kStringBlock = 14200;     // "~Block"
constexpr std::size_t kNameLength = 12;

// List lines are compared with record names cut to the same twelve characters, so a longer name
// still matches its own line.
std::string_view ListedName(std::string_view name) { return name.substr(0, kNameLength); }

}  // namespace

JobQueueControlDlgProc::JobQueueControlDlgProc(QWidget* parent) : QelDialog(parent) {
    setWindowTitle(QStringLiteral("Job Queue Control"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QGridLayout;
    auto list = [this](int id) {
        auto* widget = new QListWidget(this);
        widget->setMinimumWidth(QFontMetrics(widget->font()).horizontalAdvance(QString(16, 'M')));
        RegisterControl(id, widget);
        return widget;
    };
    lists->addWidget(AddDialogLabel(*this, kQueuesHeading, "Job Queues"), 0, 0);
    lists->addWidget(AddDialogLabel(*this, kWaitingHeading, "Queued Tasks"), 0, 1);
    lists->addWidget(list(kQueueList), 1, 0);
    lists->addWidget(list(kWaitingList), 1, 1);
    // Only the waiting list takes several selected lines; the queue list is read through its first
    // selected line.
    AllowMultipleSelection(*this, kWaitingList);
    layout->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout;
    AddDialogButton(*this, buttons, kSelectAll, "Select All");
    AddDialogButton(*this, buttons, kBlock, "Block");
    AddDialogButton(*this, buttons, kRefresh, "Refresh");
    // Cancel is the default button, so Enter does not block a queue or delete a task by accident.
    AddDialogButton(*this, buttons, kCancel, "Ca~ncel")->setDefault(true);
    AddDialogButton(*this, buttons, kHelp, "Help");
    AddDialogButton(*this, buttons, kDelete, "Delete");
    layout->addLayout(buttons);
    SetHelpPanel(kHelpPanel);
}

// Kept out of the constructor because it can end the dialog: the caller must run the dialog only
// when this returns true.
bool JobQueueControlDlgProc::InitDialog() {
    adjustSize();
    SetDialogAccelerators();
    return Refresh();
}

// Also serves the Refresh button, so a dialog already open ends here when the last queue has gone.
// Returns false in that case.
bool JobQueueControlDlgProc::Refresh() {
    int32_t count = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The count is copied under the lock and used after it is released. Zero skips the fill
        // and goes straight to the message.
        count = gJobQueueList != nullptr ? gJobQueueCount : 0;
    }
    if (count == 0 || FillJobQueueListBox(kQueueList, *this) <= 0) {
        ShowMessageBox(MSG_WARNING, "No Job Queues Defined.", MB_OK);
        DismissDialog(kCancel);
        return false;
    }
    SetControlText(kQueuesHeading, "Job Queues (" + std::to_string(count) + ")");
    // Selecting the first queue fills the waiting list; a list that keeps its first line
    // selected is filled all the same.
    if (FirstSelectedListLine(*this, kQueueList) == 0) {
        ShowSelectedQueue();
    } else {
        ListSelect(kQueueList, 0);
    }
    FocusControl(kQueueList);
    return true;
}

JobQueueNode* JobQueueControlDlgProc::SelectedQueue() const {
    const int index = FirstSelectedListLine(*this, kQueueList);
    if (index < 0) {
        return nullptr;
    }
    auto* queue = reinterpret_cast<JobQueueNode*>(ListItemHandle(kQueueList, index));
    // The order matters: the record is read only after the node is known to be listed. The name
    // test then rejects a node at the same address that belongs to a different queue than the line
    // shows.
    if (!IsJobQueueListed(queue) || ListedName(FieldText(queue->rec.name)) != ListItemText(kQueueList, index)) {
        return nullptr;
    }
    return queue;
}

void JobQueueControlDlgProc::ShowSelectedQueue() {
    // One hold covers the lookup, the fill and the count, so the heading agrees with the lines.
    // With 3 waiting tasks it reads "Queued Tasks (3)"; with no valid queue the count is 0 and the
    // button says Block.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    const JobQueueNode* queue = SelectedQueue();
    FillQueuedTaskListBox(queue, kWaitingList, *this);
    const int waiting = queue != nullptr ? queue->waitingTasks : 0;
    SetControlText(kWaitingHeading, "Queued Tasks (" + std::to_string(waiting) + ")");
    const bool blocked = queue != nullptr && queue->rec.blocked != 0;
    SetControlText(kBlock, QelString(blocked ? kStringUnblock : kStringBlock));
}

// The variable unblocked holds the state before the change, and so tells which way the toggle
// goes. A queue with blocked set gives true: it is stored as not blocked, the button turns to
// Block and the semaphore is posted.
void JobQueueControlDlgProc::ToggleBlock() {
    bool unblocked = false;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        JobQueueNode* queue = SelectedQueue();
        if (queue == nullptr) {
            return;
        }
        // A failed write was reported by the writer: the queue stays as it was.
        unblocked = queue->rec.blocked != 0;
        if (SetJobQueueBlocked(queue, !unblocked) != 0) return;
    }
    SetControlText(kBlock, QelString(unblocked ? kStringBlock : kStringUnblock));
    // Posted only when a queue was opened, as blocking one lets no task start. It comes after the
    // lock is released, so a thread it wakes does not run into the lock held here.
    if (unblocked && gCheckJobQSem != nullptr) {
        gCheckJobQSem->post();
    }
}

void JobQueueControlDlgProc::DeleteSelected() {
    // Held through the whole loop, so neither the queue nor its entries can be removed by another
    // thread between the check and the removal.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    JobQueueNode* queue = SelectedQueue();
    if (queue == nullptr) {
        return;
    }
    for (std::vector<int> lines = SelectedListLines(*this, kWaitingList); !lines.empty();
         lines = SelectedListLines(*this, kWaitingList)) {
        const int line = lines.front();
        auto* entry = reinterpret_cast<QueuedTaskNode*>(ListItemHandle(kWaitingList, line));
        // An entry the dispatcher started or the server flushed since the list was filled is
        // gone already: only its line goes.
        if (IsQueuedTaskListed(queue, entry) &&
            ListedName(FieldText(entry->rec.name)) == ListItemText(kWaitingList, line)) {
            RemoveQueuedTask(queue, entry);
        }
        ListDelete(kWaitingList, line);
        RepaintStatusConsole();
    }
}

void JobQueueControlDlgProc::SelectAll() {
    for (int line = 0; line < ListCount(kWaitingList); ++line) {
        SelectListLine(*this, kWaitingList, line, true);
    }
}

void JobQueueControlDlgProc::ControlNotified(int id, int code) {
    // A selection notice matters only from the queue list; selecting waiting tasks has no effect
    // until a button is pressed.
    if (id == kQueueList && code == LN_SELECT) {
        ShowSelectedQueue();
        return;
    }
    if (code != CMD_COMMAND) {
        return;
    }
    switch (id) {
    case kRefresh: Refresh(); break;
    case kBlock: ToggleBlock(); break;
    case kDelete: DeleteSelected(); break;
    case kSelectAll: SelectAll(); break;
    case kHelp: DisplayHelpPanel(kHelpPanel); break;
    case kCancel: DismissDialog(kCancel); break;
    default: break;
    }
}

void RunJobQueueControlDialog(QWidget* owner) {
    JobQueueControlDlgProc dialog(owner);
    // A dialog that InitDialog has already dismissed must not be run.
    if (dialog.InitDialog()) dialog.RunModal();
}
