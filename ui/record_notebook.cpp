/*
 * Builds and fills the parts that record notebooks share. Page entries become notebook page
 * definitions, and the Select page's controls are registered on the page under the caller's ids,
 * which is how the selection code later finds the list. The remaining helpers mark titles and
 * copied names in place, or warn about run rules without returning a verdict. No state is kept
 * here between calls.
 */
#include "ui/record_notebook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "resources/string_table.h"
#include "ui/list_fillers.h"

void FillRecordPageTable(NotebookPageDef* table, const RecordPageEntry* pages, int count, int32_t cx, int32_t cy,
                         uint32_t firstPrevious) {
    for (int i = 0; i < count; ++i) {
        NotebookPageDef& entry = table[i];
        // Clears what the caller's table held, so fields not set below keep their defaults.
        entry = NotebookPageDef{};
        entry.dialogProc = pages[i].factory;
        // Text too long for the field is cut and still terminated.
        std::snprintf(entry.statusText, sizeof entry.statusText, "%s", QelString(pages[i].status).c_str());
        std::snprintf(entry.tabText, sizeof entry.tabText, "%s", QelString(pages[i].tab).c_str());
        entry.dialogId = pages[i].dialog;
        entry.focusId = pages[i].focus;
        entry.pageStyle = BKA_MAJOR;
        entry.templateCx = cx;
        entry.templateCy = cy;
        entry.ringPrevious = i == 0 ? firstPrevious : pages[i - 1].dialog;
        // The modulo closes the ring: with 3 pages, page 2 gets (2 + 1) % 3 = 0.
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

void SelectListLine(RecordPage& page, int listId, uintptr_t show) {
    int index = 0;
    for (int i = 0; i < page.ListCount(listId); ++i) {
        // There is no break, so the last match wins; a show of 0 leaves the first line chosen.
        if (show != 0 && page.ListItemHandle(listId, i) == show) index = i;
    }
    // Deselecting first makes the next call a change even if that line was already selected.
    page.ListSelect(listId, -1);
    page.ListSelect(listId, index);
    if (auto* list = page.ControlAs<QListWidget>(listId)) {
        // On an empty list item(0) is null, so nothing scrolls.
        if (QListWidgetItem* item = list->item(index)) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

void MarkTitleOfNewRecord(QWidget* frame) {
    if (frame == nullptr) return;
    QString title = frame->windowTitle();
    const qsizetype bracket = title.indexOf(QLatin1Char('('));
    // A title already marked stays the same, since its own bracket is found and replaced.
    if (bracket >= 0) title = title.left(bracket) + QStringLiteral("(--New--)");
    else title += QStringLiteral(" (--New--)");
    frame->setWindowTitle(title);
}

void MarkCopyName(char (&name)[NAME_FIELD_SIZE]) {
    const size_t length = strnlen(name, NAME_FIELD_SIZE);
    // A 5-character name gets '$' at index 5; a 12-character one loses its last character to '$'
    // at index 11.
    const size_t at = length < static_cast<size_t>(NAME_MAX_LENGTH) ? length : NAME_MAX_LENGTH - 1;
    name[at] = '$';
    name[at + 1] = '\0';
}

void WarnOnRunRules(const EligibilityBlock& rules) {
    auto warn = [](int id) { ShowMessageBox(MSG_WARNING, QelString(id).c_str(), MB_OK); };
    const RunCalendar& calendar = rules.calendar;
    if ((calendar.bytes[OPTION_BYTE] & TASK_WINDOW_SPANS_MIDNIGHT) != 0) warn(14079);
    bool anyWeekday = false;
    for (int d = 0; d < 7; ++d) anyWeekday |= calendar.weekdayCode(d) != DAY_DONT_RUN;
    if (!anyWeekday) warn(14080);
    // A last-day code or a nonzero special rule counts as a month day, even if days 1 to 31 are
    // all off.
    bool anyMonthDay = calendar.lastDayCode() != DAY_DONT_RUN || calendar.bytes[SPECIAL_RULE_BYTE] != 0;
    for (int d = 1; d <= 31; ++d) anyMonthDay |= calendar.monthDayCode(d) != DAY_DONT_RUN;
    if (!anyMonthDay) warn(14081);
    bool anyMonth = false;
    for (int m = 1; m <= 12; ++m) anyMonth |= calendar.monthAllowed(m);
    if (!anyMonth) warn(14082);
}
