// The Job Queue Configuration notebook: the window in which job queues are defined, changed,
// copied and deleted. It keeps its edit state (the job queue being edited, an undo copy of its
// 200 stored bytes, a modified flag); its seven pages copy the record into their controls and
// back.
// ValidateJobQueue is the check a save runs first. Main thread.
#pragma once
#include <QWidget>

#include <cstdint>

#include "include/record_nodes.h"
#include "ui/notebooks/notebook.h"
#include "ui/notebooks/record_notebook.h"

constexpr int NOTEBOOK_JOB_QUEUE_ID = 547;
constexpr int kJobQueueNotebookPages = 7;
constexpr int kJobQueueHelpPanel = 1111;

// Select page controls.
constexpr int ID_QUEUE_COUNT_TEXT = 910;
constexpr int ID_QUEUE_LIST = 466;
constexpr int ID_NEW_QUEUE = 565;
constexpr int ID_COPY_QUEUE = 564;
constexpr int ID_DELETE_QUEUE = 561;

// The codes of UM_TURN_TO_PAGE besides the dialog ids.
constexpr int JOBQ_TURN_NAMES = 1;
constexpr int JOBQ_TURN_DATES_TIMES = 2;

// The values of a new job queue ("--New--", 99 running tasks, class Regular, the default run
// rules), its memory-only tail cleared.
void InitNewJobQueue(JobQueueNode* queue);

class JobQueueWindow : public RecordNotebookWindow {
public:
    JobQueueWindow();
    ~JobQueueWindow() override;

    // The record being edited, the own New or Copy record and the modified flag.
    const RecordEditState<JobQueueNode>& EditState() const { return edit_; }

    // Used by the Select page.
    // Makes the record being edited the job queue (own: the notebook's own New or Copy
    // record). Edits of the record left behind are abandoned.
    void SetJobQueueRecord(JobQueueNode* queue, bool own);
    // Clears every reference to a job queue that is about to be released.
    void ForgetJobQueue(const JobQueueNode* queue);
    // The frame title: "Job Queue Configuration - <name>", with a note in brackets when given.
    void SetTitle(const char* note);
    // Save: 0 when the record was validated and written, kRecordNotSaved when not (the reason
    // was shown or reported, or there was no record to save).
    static constexpr int kRecordNotSaved = -1;
    [[nodiscard]] int Save();

    void NotebookPageSelected(const PageSelectedNotice& notice) override;
    void CloseRequested() override;

protected:
    uintptr_t UserMessageReceived(const UserMessage& message) override;
    void UndoChanges() override;
    // A record that is not saved was refused with a box or its write failure reported, and it
    // stays modified.
    void SaveChanges() override { (void)Save(); }
    void AbandonEdits() override;
    // A key that no control of the pages took sounds the note alarm when it is a virtual key,
    // and the error alarm as well when its code has bit 0x20 (the function keys).
    void keyPressEvent(QKeyEvent* event) override;
    void ReleaseOwnRecord() override;

private:
    void SetUp();
    // Forgets the record being edited, which a request removed, and turns to the Select page.
    void DropRemovedRecord();

    RecordEditState<JobQueueNode> edit_;
};

// The checks of a save, in their order: 0 accepts the job queue, 1 refuses it (after its
// message; the notebook then turns to the page at fault and focuses the field).
int ValidateJobQueue(JobQueueNode* queue, JobQueueWindow* window);

// The menu command: opens the notebook and returns its frame, a NotebookFrame whose client is
// the JobQueueWindow.
QWidget* OpenJobQueueNotebook(QWidget* owner);
