// The editing pages of the Job Queue Configuration notebook: Names & Settings, and the five
// calendar pages of the record notebooks over the job queue's EligibilityBlock, with the
// queue's own slider labels ("Open", "Don't Open") and text colour. Each follows the
// record-notebook protocol: UM_INIT with the JobQueueNode fills the controls, UM_STORE_PAGE
// writes them back, a user edit posts UM_JOB_QUEUE_RECORD_CHANGED. Main thread.
#pragma once
#include <cstdint>

#include "ui/notebooks/notebook.h"
#include "ui/notebooks/record_page.h"

// Dialog ids of the seven pages.
constexpr int DLG_JOBQ_DATES_TIMES = 305;
constexpr int DLG_JOBQ_MONTH_DAYS = 306;
constexpr int DLG_JOBQ_WEEK_DAYS = 307;
constexpr int DLG_JOBQ_NAMES = 308;
constexpr int DLG_JOBQ_MONTHS = 309;
constexpr int DLG_JOBQ_SELECT = 310;
constexpr int DLG_JOBQ_SPECIAL_DAYS = 311;

// Names & Settings controls.
constexpr int ID_QUEUE_NAME = 368;
constexpr int ID_QUEUE_DESCRIPTION = 370;
constexpr int ID_QUEUE_MAX_RUNNING = 642;
constexpr int ID_QUEUE_PRIORITY_CLASS = 643;
constexpr int ID_QUEUE_DELTA_PLUS = 609;
constexpr int ID_QUEUE_DELTA_MINUS = 610;
constexpr int ID_QUEUE_DELTA = 644;

// The description characters the page stores (the field holds more).
constexpr int kQueueDescriptionStored = 98;

// The priority class spin button's positions: 0 'I', 1 'R', 2 'C', 3 'S', 4 'T'. The position
// of a letter is -1 for any other letter; the letter of a position outside 0 to 4 is 0.
int PriorityClassPosition(char letter);
char PriorityClassOfPosition(int position);

class JobQueueNamesPage : public RecordPage {
public:
    JobQueueNamesPage();

protected:
    void ControlNotified(int id, int code) override;
    void LoadRecord(uintptr_t record) override;
    void StoreRecord(uintptr_t record) override;

private:
    void CheckSign(int id);
};

// Gives a page of this notebook its text colour (dark red).
void UseJobQueueTextColour(QWidget* page);

// The page procedures of the notebook's table.
NotebookPage* MakeJobQueueNamesPage();
NotebookPage* MakeJobQueueMonthsPage();
NotebookPage* MakeJobQueueDatesTimesPage();
NotebookPage* MakeJobQueueWeekDaysPage();
NotebookPage* MakeJobQueueMonthDaysPage();
NotebookPage* MakeJobQueueSpecialDaysPage();
