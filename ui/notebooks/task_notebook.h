// The Schedule Task notebook: the window in which tasks are defined, changed, copied and
// deleted. It keeps its edit state (the task being edited, an undo copy of its stored bytes, a
// modified flag) and the task of the last page turn; its ten pages copy the record into their
// controls and back. ValidateTask is the check
// a save runs first. Main thread.
#pragma once
#include <QWidget>

#include <cstdint>

#include "include/record_nodes.h"
#include "platform/pm/control_window.h"
#include "ui/notebooks/notebook.h"
#include "ui/notebooks/record_notebook.h"

constexpr int NOTEBOOK_SCHEDULE_TASK_ID = 546;
constexpr int kTaskNotebookPages = 10;

// Select page controls.
constexpr int ID_TASK_COUNT_TEXT = 909;
constexpr int ID_TASK_LIST = 460;
constexpr int ID_NEW_TASK = 554;
constexpr int ID_COPY_TASK = 564;
constexpr int ID_DELETE_TASK = 561;

// The codes of UM_TURN_TO_PAGE besides the dialog ids.
constexpr int TURN_NAMES = 1;
constexpr int TURN_DATES_TIMES = 2;
constexpr int TURN_PROGRAM = 3;

class ScheduleTaskWindow : public RecordNotebookWindow {
public:
    ScheduleTaskWindow();
    ~ScheduleTaskWindow() override;

    // The record being edited, the own New or Copy record and the modified flag.
    const RecordEditState<TaskNode>& EditState() const { return edit_; }

    // Used by the Select page.
    // Makes the record being edited the task (own: the notebook's own New or Copy record).
    void SetTaskRecord(TaskNode* task, bool own);
    // Clears every reference to a task that is about to be released.
    void ForgetTask(const TaskNode* task);
    // The frame title: "Schedule Task - <name>", with a note in brackets when given.
    void SetTitle(const char* note);

    void NotebookPageSelected(const PageSelectedNotice& notice) override;
    void CloseRequested() override;

protected:
    uintptr_t UserMessageReceived(const UserMessage& message) override;
    void UndoChanges() override;
    void SaveChanges() override;
    // The own New or Copy record goes with its links.
    void AbandonEdits() override;
    void ReleaseOwnRecord() override;

private:
    void SetUp();
    // Forgets the record being edited, which a request removed, and turns to the Select page.
    void DropRemovedRecord();
    // Restores the record being edited from its undo copy. Under the engine lock.
    void RestoreUndoCopy();

    RecordEditState<TaskNode> edit_;
    // The task being edited at the last page turn or before the last change of record. Only
    // this notebook keeps it: a task page left by a turn stores into the record only when the
    // record did not change since the page was loaded; the job queue pages always store.
    TaskNode* previous_ = nullptr;
};

// The checks of a save, in their order: 0 accepts the task, 1 refuses it (after its message;
// the notebook then turns to the page at fault and focuses the field).
int ValidateTask(TaskNode* task, ScheduleTaskWindow* window);

// The menu command: opens the notebook (the main window refuses it while no job queue
// exists) and returns its frame, a NotebookFrame whose client is the ScheduleTaskWindow.
QWidget* OpenScheduleTaskNotebook(QWidget* owner);
