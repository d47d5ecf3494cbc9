// Pieces shared by the two record notebooks (Schedule Task, Job Queue Configuration): their
// edit state, their window's page turns, Save/Undo commands and close, the page table filled
// from a list of pages, the Select page's controls and its selection, the marks of a new
// record's title and a copy's name, and the warnings of a save on run rules that can never let
// the record through. Main thread.
#pragma once
#include <cstdint>
#include <string>

#include "engine/store/lists.h"
#include "include/run_calendar.h"
#include "include/stored_records.h"
#include "ui/notebooks/notebook.h"
#include "ui/notebooks/record_page.h"

class QWidget;

// What a record notebook edits: the record being edited (a listed record, or the notebook's
// own New or Copy record, which enters the list at its first save), the undo copy of its stored
// bytes, and the modified flag ("(Changed)" in the title). Node is TaskNode or JobQueueNode.
// Main thread; what reads or writes a record's bytes runs under the engine lock, as the
// records are the engine's.
template <class Node>
class RecordEditState {
public:
    // The record being edited; nullptr before the first selection and after it went.
    Node* Edited() const { return edited_; }
    // Whether the record being edited changed since it was selected, undone or saved.
    bool Modified() const { return modified_; }
    // Whether the record being edited is the notebook's own New or Copy record, not yet saved.
    bool EditingOwnRecord() const { return edited_ != nullptr && edited_ == own_; }
    // Whether the record being edited still exists: the own record, or one that listed (the
    // list's lookup) finds. Under the engine lock.
    bool EditedExists(bool (*listed)(const Node*)) const {
        return edited_ != nullptr && (edited_ == own_ || listed(edited_));
    }

    // Makes node the record being edited (own: the notebook's own New or Copy record), takes
    // its undo copy and clears the modified flag. Under the engine lock.
    void Start(Node* node, bool own) {
        edited_ = node;
        if (own) own_ = node;
        if (node != nullptr) undo_ = node->rec;
        modified_ = false;
    }
    void MarkModified() { modified_ = true; }
    void ClearModified() { modified_ = false; }
    // No record is edited any more, and none is modified; the own record stays the notebook's.
    void Clear() {
        edited_ = nullptr;
        modified_ = false;
    }
    // Clears the state when node, about to be released, is the record being edited.
    void Forget(const Node* node) {
        if (edited_ == node) Clear();
    }
    // Copies the undo copy back into the record being edited, which exists, and files it again
    // under its name as it was. Under the engine lock.
    void RestoreUndoCopy() {
        edited_->rec = undo_;
        RefileNode(edited_);
    }
    // After the record being edited was written: it is no longer the notebook's own (the list
    // holds it now), its undo copy is taken again and the modified flag cleared. Under the
    // engine lock.
    void Saved() {
        if (own_ == edited_) own_ = nullptr;
        undo_ = edited_->rec;
        modified_ = false;
    }
    // Gives up the own record: returns it (nullptr when there is none) for the caller to
    // release; it is no longer the record being edited.
    Node* TakeOwnRecord() {
        Node* node = own_;
        own_ = nullptr;
        if (node != nullptr && edited_ == node) edited_ = nullptr;
        return node;
    }

private:
    Node* edited_ = nullptr;
    Node* own_ = nullptr;
    decltype(Node::rec) undo_{};
    bool modified_ = false;
};

// The Save button of the notebook frame's title row.
constexpr int CMD_NOTEBOOK_SAVE_BUTTON = 573;

// The window of a notebook that edits one record at a time, its first page the Select page.
class RecordNotebookWindow : public NotebookWindow {
public:
    // turnCodes: the dialog ids that the codes 1..turnCodeCount of UM_TURN_TO_PAGE name.
    RecordNotebookWindow(NotebookPageDef* table, int pageCount, int notebookId, uint32_t changeNotice,
                         const uint32_t* turnCodes, int turnCodeCount);

    // The page window of a dialog id, once it was shown; nullptr before.
    QWidget* Page(int dialogId) const;
    // The dialog id of the page on top (0 before the notebook is built).
    int TopDialog() const;

protected:
    // Undo and Save of the menu, and the Save button of the title row.
    void ControlNotified(int id, int code) override;
    virtual void UndoChanges() = 0;
    virtual void SaveChanges() = 0;
    // Restores a changed listed record from the undo copy, or releases the own New or Copy
    // record. Under the engine lock.
    virtual void AbandonEdits() = 0;
    virtual void ReleaseOwnRecord() = 0;

    // Turns to the page of a UM_TURN_TO_PAGE code and focuses the control focusId (0: none).
    void TurnTo(uintptr_t code, int focusId);
    // Sends a message to the page on top unless it is the Select page.
    void SendToTopPage(uint32_t msg, uintptr_t mp1);
    // The close gesture: unless changed and the question questionId is not answered Yes, the
    // edits are abandoned, the own record released and the main window asked to close the
    // notebook (hidden when there is no main window).
    void CloseAfterQuestion(bool changed, int questionId);

private:
    const uint32_t* turnCodes_;
    int turnCodeCount_;
};

// The frame of a record notebook: its title the string titleId, its help panel, and the Save
// button in the title row. The caller sets the client.
NotebookFrame* MakeRecordNotebookFrame(int notebookId, int titleId, int helpPanel);

// The boxes of the record notebooks: a warning question (Yes/No, No the default; returns the
// button) and a warning with OK.
int AskRecordQuestion(const std::string& question);
void ShowRecordWarning(const std::string& text);

// Posts UM_TURN_TO_PAGE with the code and the control to focus to the notebook (none when 0).
void PostTurnToPage(WindowHandle notebook, int code, int focusId);

// How the latest date of the run rules compares with their earliest (COMPARE_EARLIER: the
// latest lies before the earliest).
int32_t CompareRunRuleDates(const EligibilityBlock& rules);

// One page of a record notebook, with the string ids of its status and tab texts.
struct RecordPageEntry {
    NotebookPageProc factory;
    int status;
    int tab;
    uint32_t dialog;
    uint32_t focus;
};

// Fills the table from the pages: texts from the string table, major pages of cx by cy dialog
// units, and the keyboard ring of the pages before and after each (the last page's next is the
// first; the first page's previous is firstPrevious).
void FillRecordPageTable(NotebookPageDef* table, const RecordPageEntry* pages, int count, int32_t cx, int32_t cy,
                         uint32_t firstPrevious);

// The Select page's controls: the count text, the list (subclassed) and the push buttons
// New, Copy and Delete.
void BuildSelectPageControls(RecordPage& page, int countId, int listId, int newId, int copyId, int deleteId);

// Selects the line whose handle is show (the first line when none is) and scrolls it to the
// top. The selection notifies the page.
void SelectListLine(RecordPage& page, int listId, uintptr_t show);

// The note of a title while the record shown is a new one: "Schedule Task  - -- New -- (--New--)".
inline constexpr const char* kNewRecordNote = "--New--";

// Marks a copy's name with '$': appended to a name shorter than 12 characters, else as its
// twelfth character.
void MarkCopyName(char (&name)[NAME_FIELD_SIZE]);

// The warnings of a save that goes on: a time window over midnight (14079), and no weekday
// (14080), no day of the month (14081) or no month (14082) that lets the record through.
void WarnOnRunRules(const EligibilityBlock& rules);
