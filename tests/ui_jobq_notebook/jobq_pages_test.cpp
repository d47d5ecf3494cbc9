// The pages of the Job Queue Configuration notebook: the delta and class both ways, an empty
// name on a page turn, the description's length, the calendar pages' labels, colour, ring and
// change notices over a job queue.
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cstring>
#include <mutex>

#include "engine/state/engine_state.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "tests/ui_jobq_notebook/jobq_fixture.h"
#include "ui/notebooks/calendar_pages.h"
#include "ui/notebooks/job_queue_pages.h"

namespace jobqnb_test {
namespace {

using JobQueuePages = JobQueueNotebookTest;

TEST_F(JobQueuePages, DeltaAndClassBothWays) {
    JobQueueNode* queue = AddQueue(1, "PRIO");
    JobQueueWindow* w = Open();
    ASSERT_EQ(w->EditState().Edited(), queue);
    const struct {
        int32_t delta;
        char letter;
        int magnitude;
        bool minus;
        int position;
        const char* text;
    } kCases[] = {{-5, 'I', 5, true, 0, "Idle Time"},   {0, 'R', 0, false, 1, "Regular"},
                  {31, 'C', 31, false, 2, "Time Critical"}, {-31, 'S', 31, true, 3, "Server"},
                  {7, 'T', 7, false, 4, "Task Priority"}};
    for (const auto& c : kCases) {
        Turn(DLG_JOBQ_SELECT);
        queue->rec.priorityDelta = c.delta;
        queue->rec.priorityClass = c.letter;
        RecordPage* names = Turn(DLG_JOBQ_NAMES);
        EXPECT_EQ(names->SpinValue(ID_QUEUE_DELTA), c.magnitude) << c.delta;
        EXPECT_EQ(names->IsChecked(ID_QUEUE_DELTA_MINUS), c.minus) << c.delta;
        EXPECT_EQ(names->IsChecked(ID_QUEUE_DELTA_PLUS), !c.minus) << c.delta;
        EXPECT_EQ(names->SpinValue(ID_QUEUE_PRIORITY_CLASS), c.position) << c.letter;
        EXPECT_EQ(names->ControlAs<QSpinBox>(ID_QUEUE_PRIORITY_CLASS)->text().toStdString(), c.text);
        EXPECT_FALSE(w->EditState().Modified()) << "a load is no edit";
        queue->rec.priorityDelta = 99;
        queue->rec.priorityClass = '?';
        Turn(DLG_JOBQ_MONTHS);
        EXPECT_EQ(queue->rec.priorityDelta, c.delta);
        EXPECT_EQ(queue->rec.priorityClass, c.letter);
    }
    // "-" with a magnitude of 0 stores 0; the sign buttons stay exclusive.
    RecordPage* names = Turn(DLG_JOBQ_NAMES);
    names->SetSpinValue(ID_QUEUE_DELTA, 0);
    names->ClickControl(ID_QUEUE_DELTA_MINUS);
    EXPECT_FALSE(names->IsChecked(ID_QUEUE_DELTA_PLUS));
    Turn(DLG_JOBQ_MONTHS);
    EXPECT_EQ(queue->rec.priorityDelta, 0);
    EXPECT_TRUE(w->EditState().Modified());
    // A letter of no class leaves the spin button as it was and is replaced at the next store.
    Turn(DLG_JOBQ_SELECT);
    queue->rec.priorityClass = 'X';
    names = Turn(DLG_JOBQ_NAMES);
    EXPECT_EQ(names->SpinValue(ID_QUEUE_PRIORITY_CLASS), 4);
    Turn(DLG_JOBQ_MONTHS);
    EXPECT_EQ(queue->rec.priorityClass, 'T');
}

TEST_F(JobQueuePages, EmptyNameOnATurnWarnsAndStoresNothingElse) {
    JobQueueNode* queue = AddQueue(1, "NAMED");
    JobQueueWindow* w = Open();
    RecordPage* names = Turn(DLG_JOBQ_NAMES);
    const JobQueueRecord before = queue->rec;
    names->SetControlText(ID_QUEUE_NAME, "");
    names->SetControlText(ID_QUEUE_DESCRIPTION, "not stored");
    names->SetSpinValue(ID_QUEUE_MAX_RUNNING, 1);
    Turn(DLG_JOBQ_MONTHS);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Job Queue Name Required"});
    EXPECT_EQ(queue->rec.name[0], '\0');
    JobQueueRecord expected = before;
    std::memset(expected.name, 0, sizeof expected.name);
    EXPECT_EQ(std::memcmp(&queue->rec, &expected, sizeof expected), 0);
    // The save then refuses it with the validation's own message.
    w->Command(534);
    Pump();
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts().back(), "Job Queue Name Required");
    EXPECT_EQ(w->TopDialog(), DLG_JOBQ_NAMES);
}

TEST_F(JobQueuePages, DescriptionTakesTheNinetyEightCharactersStored) {
    JobQueueNode* queue = AddQueue(1, "LONG");
    Open();
    RecordPage* names = Turn(DLG_JOBQ_NAMES);
    const std::string text(120, 'd');
    names->ControlAs<QLineEdit>(ID_QUEUE_DESCRIPTION)->setText(QString::fromStdString(text));
    EXPECT_EQ(names->ControlText(ID_QUEUE_DESCRIPTION).size(), 98u);
    Turn(DLG_JOBQ_MONTHS);
    EXPECT_EQ(FieldText(queue->rec.description), std::string(98, 'd'));
    EXPECT_EQ(queue->rec.description[98], '\0');
}

TEST_F(JobQueuePages, CalendarPagesOfAQueue) {
    JobQueueNode* queue = AddQueue(1, "CAL");
    JobQueueWindow* w = Open();
    // The ring, in the order of the notebook's table.
    const struct {
        int dialog, previous, next;
    } kRing[] = {{310, 311, 308}, {308, 310, 309}, {309, 308, 305}, {305, 309, 307},
                 {307, 305, 306}, {306, 307, 311}, {311, 306, 310}};
    for (const auto& r : kRing) {
        const NotebookPageDef* entry = w->EntryOfDialog(static_cast<uint32_t>(r.dialog));
        ASSERT_NE(entry, nullptr) << r.dialog;
        EXPECT_EQ(entry->ringPrevious, static_cast<uint32_t>(r.previous)) << r.dialog;
        EXPECT_EQ(entry->ringNext, static_cast<uint32_t>(r.next)) << r.dialog;
    }
    const QColor darkRed(0x80, 0, 0);
    for (int dialog : {DLG_JOBQ_SELECT, DLG_JOBQ_NAMES, DLG_JOBQ_MONTHS, DLG_JOBQ_DATES_TIMES, DLG_JOBQ_WEEK_DAYS,
                       DLG_JOBQ_MONTH_DAYS, DLG_JOBQ_SPECIAL_DAYS}) {
        RecordPage* page = Turn(dialog);
        ASSERT_NE(page, nullptr) << dialog;
        EXPECT_EQ(page->palette().color(QPalette::WindowText) == darkRed, dialog != DLG_JOBQ_DATES_TIMES) << dialog;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            EXPECT_NE(label->text(), QStringLiteral("Run")) << dialog;
            EXPECT_NE(label->text(), QStringLiteral("Don't Run")) << dialog;
        }
    }
    int open = 0;
    for (QLabel* label : PageOf(DLG_JOBQ_SPECIAL_DAYS)->findChildren<QLabel*>()) {
        open += label->text() == QStringLiteral("Open") || label->text() == QStringLiteral("Don't Open");
    }
    EXPECT_EQ(open, 4);   // the legend of the four-position slider and of the on-off sliders

    // Day of Week edits the queue's own block and marks it changed.
    EXPECT_FALSE(w->EditState().Modified());
    RecordPage* week = Turn(DLG_JOBQ_WEEK_DAYS);
    EXPECT_EQ(week->SliderPosition(ID_SUNDAY), 1);
    week->SetSliderPosition(ID_SUNDAY, 0);
    Pump();
    EXPECT_TRUE(w->EditState().Modified());
    Turn(DLG_JOBQ_MONTHS);
    EXPECT_EQ(queue->rec.rules.calendar.weekdayCode(0), DAY_DONT_RUN);
    EXPECT_EQ(queue->rec.rules.calendar.bytes[1] & 0xC0, 0xC0);
    // Only October: byte 11 is 0 and byte 12's month bits are 0x02, its midnight bit kept.
    queue->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_WINDOW_SPANS_MIDNIGHT;
    RecordPage* months = Turn(DLG_JOBQ_MONTHS);
    for (int m = 0; m < 12; ++m) months->SetChecked(ID_MONTH_JANUARY + m, m == 9);
    Turn(DLG_JOBQ_SELECT);
    EXPECT_EQ(queue->rec.rules.calendar.bytes[MONTHS_LOW_BYTE], 0x00);
    EXPECT_EQ(queue->rec.rules.calendar.bytes[MONTHS_HIGH_BYTE], 0x02 | TASK_WINDOW_SPANS_MIDNIGHT);
    // The date fields take years up to 2037, and a loaded latest date of 12/31/2037 shows.
    RecordPage* dates = Turn(DLG_JOBQ_DATES_TIMES);
    EXPECT_EQ(dates->SpinValue(635), 2037);
    EXPECT_EQ(dates->SpinValue(634), 31);
}

}  // namespace
}  // namespace jobqnb_test
