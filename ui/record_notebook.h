// Pieces shared by the two record notebooks (Schedule Task, Job Queue Configuration): the page
// table filled from a list of pages, the Select page's controls and its selection, the marks
// of a new record's title and a copy's name, and the warnings of a save on run rules that can
// never let the record through. Main thread.
#pragma once
#include <cstdint>

#include "include/run_calendar.h"
#include "include/stored_records.h"
#include "ui/notebook.h"
#include "ui/record_page.h"

class QWidget;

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

// Marks the frame's title for a new record: the text from "(" on becomes "(--New--)", or
// " (--New--)" is appended.
void MarkTitleOfNewRecord(QWidget* frame);

// Marks a copy's name with '$': appended to a name shorter than 12 characters, else as its
// twelfth character.
void MarkCopyName(char (&name)[NAME_FIELD_SIZE]);

// The warnings of a save that goes on: a time window over midnight (14079), and no weekday
// (14080), no day of the month (14081) or no month (14082) that lets the record through.
void WarnOnRunRules(const EligibilityBlock& rules);
