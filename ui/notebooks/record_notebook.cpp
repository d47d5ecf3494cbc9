/*
 * Gives the record notebooks their common behaviour: a window class that handles commands, page
 * turns and closing, and free functions for their frame, page table, Select page and warnings.
 * Menu and button commands end in the window's undo and save methods, while a close asks about
 * pending edits, drops them under the engine lock and then leaves the removal of the window to the
 * main window. The page table must be filled before the notebook is built from it, since filling
 * resets each entry. The first table entry is treated as the Select page, which gets no messages
 * meant for an editing page.
 */
#include "ui/notebooks/record_notebook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/calendar/date_text.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "resources/string_table.h"
#include "ui/controls/list_fillers.h"
#include "ui/controls/questions.h"

RecordNotebookWindow::RecordNotebookWindow(NotebookPageDef* table, int pageCount, int notebookId, uint32_t changeNotice,
                                           const uint32_t* turnCodes, int turnCodeCount)
    : NotebookWindow(table, pageCount, notebookId, changeNotice), turnCodes_(turnCodes), turnCodeCount_(turnCodeCount) {}

// The result is nullptr both for a dialog that is not in the table and for a page that has not
// been shown yet, because page windows are made on first show.
QWidget* RecordNotebookWindow::Page(int dialogId) const {
    const NotebookPageDef* entry = EntryOfDialog(static_cast<uint32_t>(dialogId));
    return entry == nullptr ? nullptr : entry->pageWindow;
}

int RecordNotebookWindow::TopDialog() const {
    const NotebookPageDef* entry = TopEntry();
    return entry == nullptr ? 0 : static_cast<int>(entry->dialogId);
}

// The menu item and the Save button in the title row take the same path.
void RecordNotebookWindow::ControlNotified(int id, int code) {
    if (code != CMD_COMMAND) return;
    switch (id) {
    case CMD_UNDO_CHANGES: UndoChanges(); break;
    case CMD_SAVE_CHANGES:
    case CMD_NOTEBOOK_SAVE_BUTTON: SaveChanges(); break;
    default: break;   // Help and Default have no function in these notebooks
    }
}

void RecordNotebookWindow::TurnTo(uintptr_t code, int focusId) {
    TurnToPageOf(code, turnCodes_, turnCodeCount_);
    // The turn has to come first, so that TopPage() is the page turned to. A focusId of 0 leaves
    // the focus where the page turn put it.
    if (focusId != 0) {
        if (NotebookPage* top = TopPage()) top->FocusControl(focusId);
    }
}

void RecordNotebookWindow::SendToTopPage(uint32_t msg, uintptr_t mp1) {
    const NotebookPageDef* top = TopEntry();
    // Passes over the first page of the table and a page whose window has not been made.
    if (top != nullptr && top != &PageTable()[0] && top->pageWindow != nullptr) {
        SendUserMessage(top->pageWindow->Handle(), UserMessage{msg, mp1, 0, {}});
    }
}

void RecordNotebookWindow::CloseAfterQuestion(bool changed, int questionId) {
    // The question appears only when there are changes, and any answer but yes keeps the notebook
    // open with its edits. It is asked before the lock is taken, so the engine isn't held up while
    // the user decides.
    if (changed && AskRecordQuestion(QelString(questionId)) != MBID_YES) return;
    {
        // The edits are dropped before the record is released, both under one hold of the lock.
        // The block ends the hold before the main window is told.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        AbandonEdits();
        ReleaseOwnRecord();
    }
    const WindowHandle main = MainWindowHandle();
    // The message is posted, not sent, so this method can return before the main window destroys
    // the notebook. Without a main window the notebook is only hidden.
    if (main != 0) PostUserMessage(main, UserMessage{UM_CLOSE_NOTEBOOK, static_cast<uintptr_t>(NotebookId()), 0, {}});
    else window()->hide();
}

// The frame comes back without a client; the caller sets one.
NotebookFrame* MakeRecordNotebookFrame(int notebookId, int titleId, int helpPanel) {
    auto* frame = new NotebookFrame(notebookId, QString::fromStdString(QelString(titleId)));
    frame->SetHelpPanel(helpPanel);
    frame->AddTitleButton(CMD_NOTEBOOK_SAVE_BUTTON, "Save");
    return frame;
}

int AskRecordQuestion(const std::string& question) {
    return AskQuestion(question);
}

void ShowRecordWarning(const std::string& text) {
    ShowMessageBox(MSG_WARNING, text.c_str(), MB_OK);
}

// The code and the focus id travel in the order in which TurnTo takes them. A handle of 0 posts
// nothing.
void PostTurnToPage(WindowHandle notebook, int code, int focusId) {
    if (notebook != 0) {
        PostUserMessage(notebook, UserMessage{UM_TURN_TO_PAGE, static_cast<uintptr_t>(code), static_cast<uintptr_t>(focusId), {}});
    }
}

int32_t CompareRunRuleDates(const EligibilityBlock& rules) {
    char earliest[kDateTextSize] = {}, latest[kDateTextSize] = {};
    FormatUsaDate(rules.earliestDate, earliest, DATE_MODE_LONG_YEAR);
    FormatUsaDate(rules.latestDate, latest, DATE_MODE_LONG_YEAR);
    // The latest date is the first operand; swapping the two would turn the sign of the result
    // round for every caller.
    return CompareDates(latest, earliest);
}

void FillRecordPageTable(NotebookPageDef* table, const RecordPageEntry* pages, int count, int32_t cx, int32_t cy,
                         uint32_t firstPrevious) {
    for (int i = 0; i < count; ++i) {
        NotebookPageDef& entry = table[i];
        // Clears the whole entry, including the page id and page window that the builder writes
        // back, so a table in use by a notebook must not be filled again.
        entry = NotebookPageDef{};
        entry.dialogProc = pages[i].factory;
        // Longer texts are cut to 31 characters and the closing zero.
        std::snprintf(entry.statusText, sizeof entry.statusText, "%s", QelString(pages[i].status).c_str());
        std::snprintf(entry.tabText, sizeof entry.tabText, "%s", QelString(pages[i].tab).c_str());
        entry.dialogId = pages[i].dialog;
        entry.focusId = pages[i].focus;
        entry.pageStyle = BKA_MAJOR;
        entry.templateCx = cx;
        entry.templateCy = cy;
        entry.ringPrevious = i == 0 ? firstPrevious : pages[i - 1].dialog;
        // The last page leads back to the first: with 6 pages, entry 5 takes (5 + 1) % 6 = 0.
        // Going back from the first page leads to firstPrevious instead, which the caller chooses.
        entry.ringNext = pages[(i + 1) % count].dialog;
    }
}

void BuildSelectPageControls(RecordPage& page, int countId, int listId, int newId, int copyId, int deleteId) {
    auto* outer = new QVBoxLayout(&page);
    auto* count = new QLabel(&page);
    outer->addWidget(count);
    page.RegisterControl(countId, count);
    auto* list = new QListWidget(&page);
    list->setMinimumHeight(list->fontMetrics().height() * 10);
    outer->addWidget(list, 1);
    page.RegisterControl(listId, list);
    // Names the list by its id, so the list is registered first.
    SubclassListBox(listId, page);
    auto* buttons = new QHBoxLayout();
    const struct {
        int id;
        const char* text;
    } kButtons[3] = {{newId, "N~ew"}, {copyId, "~Copy"}, {deleteId, "~Delete"}};
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(QtMnemonicText(b.text), &page);
        buttons->addWidget(button);
        page.RegisterControl(b.id, button);
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);
}

// Selects the line whose handle is show, or the first line when show is 0 or not found. If several
// lines carry the handle, the last one wins.
void SelectListLine(RecordPage& page, int listId, uintptr_t show) {
    int index = 0;
    for (int i = 0; i < page.ListCount(listId); ++i) {
        if (show != 0 && page.ListItemHandle(listId, i) == show) index = i;
    }
    // Clearing the selection first makes the next call a real change even when the line was
    // selected already.
    page.ListSelect(listId, -1);
    page.ListSelect(listId, index);
    if (auto* list = page.ControlAs<QListWidget>(listId)) {
        // An empty list has no item at 0, so nothing is scrolled.
        if (QListWidgetItem* item = list->item(index)) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

void MarkCopyName(char (&name)[NAME_FIELD_SIZE]) {
    const size_t length = strnlen(name, NAME_FIELD_SIZE);
    // A name below the maximum length gets the mark appended; a name at the maximum loses its last
    // character to it, so the result never grows past NAME_MAX_LENGTH.
    const size_t at = length < static_cast<size_t>(NAME_MAX_LENGTH) ? length : NAME_MAX_LENGTH - 1;
    name[at] = '$';
    name[at + 1] = '\0';
}

// Shows one message for each condition found and changes nothing in the rules. A calendar with no
// week day, month day or month set gives three messages in a row.
void WarnOnRunRules(const EligibilityBlock& rules) {
    auto warn = [](int id) { ShowRecordWarning(QelString(id)); };
    const RunCalendar& calendar = rules.calendar;
    if ((calendar.bytes[OPTION_BYTE] & TASK_WINDOW_SPANS_MIDNIGHT) != 0) warn(14079);
    bool anyWeekday = false;
    for (int d = 0; d < 7; ++d) anyWeekday |= calendar.weekdayCode(d) != DAY_DONT_RUN;
    if (!anyWeekday) warn(14080);
    // The last day of the month and the special rule count as month days, so a calendar with only
    // one of these set gives no warning here.
    bool anyMonthDay = calendar.lastDayCode() != DAY_DONT_RUN || calendar.bytes[SPECIAL_RULE_BYTE] != 0;
    for (int d = 1; d <= 31; ++d) anyMonthDay |= calendar.monthDayCode(d) != DAY_DONT_RUN;
    if (!anyMonthDay) warn(14081);
    bool anyMonth = false;
    for (int m = 1; m <= 12; ++m) anyMonth |= calendar.monthAllowed(m);
    if (!anyMonth) warn(14082);
}
