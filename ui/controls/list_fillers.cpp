// The four list fillers over the in-memory lists, and the list box subclass that turns the
// open gesture into command 550 and hands Ctrl+PageUp and Ctrl+PageDown to its dialog.
#include "ui/controls/list_fillers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>

#include <mutex>
#include <string_view>

#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "platform/pm/control_window.h"

namespace {

// Each filler passes Refill a walk over one engine list, and Refill clears the box, holds
// gEngineLock and inserts a line for each node the walk hands over. A line's handle is the address
// of the node itself, not a copy, so it can outlive the node; the Is...Listed functions at the end
// tell whether it has. Separately, SubclassListBox ties a list to its dialog through an event
// filter and a queued call, so that opening a line runs the dialog's command later.
constexpr std::size_t kListNameLength = 12;

// Names shorter than the limit come back whole, and a 15-character name keeps its first 12. The
// result is a view into the node's own text, so it must be used while the node exists.
std::string_view ListName(std::string_view name) { return name.substr(0, kListNameLength); }

// Empties the list and fills it from the nodes that `add` hands over, painted once at the end.
template <class Walk>
int Refill(int listBoxId, ControlWindow& dialog, Walk walk) {
    QWidget* list = dialog.ControlById(listBoxId);
    if (list == nullptr) {
        return kNoSuchControl;
    }
    list->setUpdatesEnabled(false);
    int rc = dialog.ListClear(listBoxId);
    if (rc == 0) {
        // The lock covers the whole walk, so the walk callbacks read the lists without locking
        // again.
        const std::lock_guard lock(gEngineLock);
        walk([&](std::string_view name, const void* node) {
            const int at = dialog.ListInsertSorted(listBoxId, ListName(name), reinterpret_cast<uintptr_t>(node));
            if (at < 0) {
                // A failed insert does not stop the walk; the code of the last failure replaces
                // the line count as the result.
                rc = at;
            }
        });
    }
    list->setUpdatesEnabled(true);
    return rc < 0 ? rc : dialog.ListCount(listBoxId);
}

// The node is only compared by address, not read, so a pointer whose node is gone may be asked
// about. Null gives false.
template <class Node>
bool IsInList(const Node* head, const Node* node) {
    for (const Node* at = head; at != nullptr; at = at->next) {
        if (at == node) {
            return true;
        }
    }
    return false;
}

}  // namespace

int FillTaskListBox(int listBoxId, ControlWindow& dialog, bool leaveOutIndependent) {
    return Refill(listBoxId, dialog, [&](auto add) {
        for (const TaskNode* task = gTaskList; task != nullptr; task = task->next) {
            const bool independent = (task->rec.rules.calendar.bytes[OPTION_BYTE] & TASK_INDEPENDENT_SESSION) != 0;
            if (!(leaveOutIndependent && independent)) {
                add(FieldText(task->rec.name), task);
            }
        }
    });
}

int FillJobQueueListBox(int listBoxId, ControlWindow& dialog) {
    return Refill(listBoxId, dialog, [&](auto add) {
        for (const JobQueueNode* queue = gJobQueueList; queue != nullptr; queue = queue->next) {
            add(FieldText(queue->rec.name), queue);
        }
    });
}

int FillEventListBox(int listBoxId, ControlWindow& dialog) {
    return Refill(listBoxId, dialog, [&](auto add) {
        for (const EventNode* event = gEventList; event != nullptr; event = event->next) {
            add(FieldText(event->rec.name), event);
        }
    });
}

int FillQueuedTaskListBox(const JobQueueNode* jobQueue, int listBoxId, ControlWindow& dialog) {
    return Refill(listBoxId, dialog, [&](auto add) {
        // The queue must be found in its list before firstWaiting is read. An unknown or null
        // queue adds nothing, so the box stays empty and the result is its line count.
        if (jobQueue == nullptr || !IsInList<JobQueueNode>(gJobQueueList, jobQueue)) {
            return;
        }
        for (const QueuedTaskNode* entry = jobQueue->firstWaiting; entry != nullptr; entry = entry->next) {
            add(FieldText(entry->rec.name), entry);
        }
    });
}

namespace {

// ListBoxSubclassProc: the event filter on a subclassed list box.
class ListBoxSubclassProc : public QObject {
public:
    // The list becomes the parent of the filter, so the filter is deleted together with it.
    ListBoxSubclassProc(QListWidget* list, ControlWindow& dialog, QWidget* dialogWidget)
        : QObject(list), dialog_(&dialog), dialogWidget_(dialogWidget) {
        connect(list, &QListWidget::itemActivated, this, [this] { PostOpenCommand(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || dialogWidget_ == nullptr) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool pageKey = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        // This tests the Ctrl bit alone, so Ctrl+Shift+PageUp goes to the dialog too.
        if (pageKey && (key->modifiers() & Qt::ControlModifier) != 0) {
            // postEvent takes ownership of its event, so a new one is made; the event being
            // filtered still belongs to Qt.
            QCoreApplication::postEvent(dialogWidget_.data(),
                                        new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void PostOpenCommand() {
        QPointer<QWidget> target = dialogWidget_;
        ControlWindow* dialog = dialog_;
        QMetaObject::invokeMethod(
            target.data(), [target, dialog] {
                // The call runs from the event loop after the signal handler has returned, so the
                // dialog may be gone by then; the QPointer is then null.
                if (target != nullptr) {
                    dialog->Command(CMD_LIST_OPEN);
                }
            },
            Qt::QueuedConnection);
    }

    ControlWindow* dialog_;
    QPointer<QWidget> dialogWidget_;
};

// The widget of the dialog: the nearest window around the list that has controls by id.
QWidget* DialogWidgetOf(QWidget* list, ControlWindow& dialog) {
    for (QWidget* at = list->parentWidget(); at != nullptr; at = at->parentWidget()) {
        // The search compares with this very dialog, so another ControlWindow nested between the
        // list and the dialog is passed over.
        if (dynamic_cast<ControlWindow*>(at) == &dialog) {
            return at;
        }
    }
    return nullptr;
}

}  // namespace

int SubclassListBox(int listBoxId, ControlWindow& dialog) {
    auto* list = dialog.ControlAs<QListWidget>(listBoxId);
    if (list == nullptr) {
        return dialog.ControlById(listBoxId) == nullptr ? kNoSuchControl : kWrongControlKind;
    }
    QWidget* dialogWidget = DialogWidgetOf(list, dialog);
    if (dialogWidget == nullptr) {
        return kNoSuchControl;
    }
    // Each call adds another filter with its own connection, so call this once per list; a second
    // call would make one opening post the command twice.
    list->installEventFilter(new ListBoxSubclassProc(list, dialog, dialogWidget));
    return 0;
}

bool IsTaskListed(const TaskNode* task) { return IsInList<TaskNode>(gTaskList, task); }

bool IsEventListed(const EventNode* event) { return IsInList<EventNode>(gEventList, event); }

bool IsJobQueueListed(const JobQueueNode* jobQueue) { return IsInList<JobQueueNode>(gJobQueueList, jobQueue); }

// The queue is checked first because firstWaiting may be read only from a queue that still exists.
// No lock is taken here, so the caller must hold gEngineLock around the question and its use of
// the node.
bool IsQueuedTaskListed(const JobQueueNode* jobQueue, const QueuedTaskNode* entry) {
    return IsJobQueueListed(jobQueue) && IsInList<QueuedTaskNode>(jobQueue->firstWaiting, entry);
}
