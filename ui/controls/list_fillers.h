// The list boxes of the dialogs and notebook pages that name defined objects: each line
// carries, as its handle, the in-memory node that it names (TaskNode*, JobQueueNode*,
// EventNode* or QueuedTaskNode*, as uintptr_t), and the lines stand in ascending text order
// whatever the order of the nodes in memory. Nothing is selected after a refill; the caller
// selects. Main thread only; each filler takes the engine lock around its walk of the list.
#pragma once
#include <cstdint>

#include "include/record_nodes.h"

class ControlWindow;
class QWidget;

// The command a list box gives its dialog when a line is opened (double click or Enter).
inline constexpr int CMD_LIST_OPEN = 550;

// Refills the list with the names of all tasks; with leaveOutIndependent, the tasks whose
// option bit TASK_INDEPENDENT_SESSION is set are left out. Returns the number of lines, or a
// negative code of ControlWindow when the dialog has no list of that id.
int FillTaskListBox(int listBoxId, ControlWindow& dialog, bool leaveOutIndependent);

// Refills the list with the names of all job queues.
int FillJobQueueListBox(int listBoxId, ControlWindow& dialog);

// Refills the list with the names of all events.
int FillEventListBox(int listBoxId, ControlWindow& dialog);

// Refills the list with the task names of the entries waiting in the job queue; a task that
// waits twice gives two lines with the same text and different handles.
int FillQueuedTaskListBox(const JobQueueNode* jobQueue, int listBoxId, ControlWindow& dialog);

// Installs ListBoxSubclassProc on a list box of a dialog or page: opening a line (double
// click or Enter) posts command CMD_LIST_OPEN to the dialog, and Ctrl+PageUp and
// Ctrl+PageDown go to the dialog (the page turn of a notebook) instead of scrolling the list.
// The dialog is the nearest window around the list that has controls by id. Returns 0, or
// kNoSuchControl when the dialog has no list of that id.
int SubclassListBox(int listBoxId, ControlWindow& dialog);

// Whether a node that a line carries is still in its list (a dialog that keeps a node across
// user actions asks before it uses it). Under the engine lock.
bool IsTaskListed(const TaskNode* task);
bool IsEventListed(const EventNode* event);
bool IsJobQueueListed(const JobQueueNode* jobQueue);
bool IsQueuedTaskListed(const JobQueueNode* jobQueue, const QueuedTaskNode* entry);
