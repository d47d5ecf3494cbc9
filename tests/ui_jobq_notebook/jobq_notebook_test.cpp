// The Job Queue Configuration notebook driven by control id: the first New record, Save in
// place and at the head, ValidateJobQueue step by step, Copy, Delete, Undo and Close.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "tests/ui_jobq_notebook/jobq_fixture.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"
#include "ui/notebooks/calendar_pages.h"
#include "ui/notebooks/job_queue_pages.h"

namespace jobqnb_test {
namespace {

using JobQueueNotebook = JobQueueNotebookTest;

// Follows one queue from the unsaved New record to a listed one. The first save adds it and the
// second edits it, because after the first the notebook edits the listed node itself.
TEST_F(JobQueueNotebook, NoQueueGivesANewRecordWhoseSavesAddThenEdit) {
    // With no queue in the list, a highest id of 4 shows where the new id comes from: the save
    // must give 5.
    gMaxJobQueueId = 4;
    JobQueueWindow* w = Open();
    EXPECT_EQ(w->TopDialog(), DLG_JOBQ_NAMES);
    ASSERT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_FALSE(w->EditState().Modified());
    const JobQueueRecord& rec = w->EditState().Edited()->rec;
    // A new record carries id 0 until it is saved, so abandoning it uses up no id.
    EXPECT_EQ(rec.id, 0);
    EXPECT_EQ(FieldText(rec.name), "--New--");
    EXPECT_EQ(FieldText(rec.description), "-- New Job Queue --");
    EXPECT_EQ(rec.blocked, 0);
    EXPECT_EQ(rec.maxRunningTasks, 99);
    EXPECT_EQ(rec.priorityClass, 'R');
    EXPECT_EQ(rec.priorityDelta, 0);
    const uint8_t kCalendar[RunCalendar::kSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0x3F, 0x00, 0xFF, 0x0F};
    // Compares all the bytes, so the unused bits count too; a new record has them set.
    EXPECT_EQ(std::memcmp(rec.rules.calendar.bytes, kCalendar, sizeof kCalendar), 0);
    EXPECT_EQ(rec.rules.earliestDate.year, 1993);
    EXPECT_EQ(rec.rules.latestDate.month, 12);
    EXPECT_EQ(rec.rules.latestDate.day, 31);
    EXPECT_EQ(rec.rules.latestDate.year, 2037);
    EXPECT_EQ(rec.rules.latestTime.hours, 23);
    EXPECT_EQ(rec.rules.latestTime.seconds, 59);
    // Offset 0 marks a record that has no place in the data file yet; the save gives it one.
    EXPECT_EQ(w->EditState().Edited()->dataOffset, 0);
    RecordPage* names = PageOf(DLG_JOBQ_NAMES);
    EXPECT_EQ(names->ControlText(ID_QUEUE_NAME), "--New--");
    EXPECT_EQ(names->SpinValue(ID_QUEUE_MAX_RUNNING), 99);

    names->SetControlText(ID_QUEUE_NAME, "FIRST");
    // Waiting messages are handled before the changed flag and the title are read.
    Pump();
    EXPECT_TRUE(w->EditState().Modified());
    EXPECT_NE(Title().find("(Changed)"), std::string::npos);
    w->Command(534);
    JobQueueNode* saved = nullptr;
    int32_t offset = 0;
    {
        // The engine's lists are read under gEngineLock. The block ends the hold before the test
        // goes on to drive the window.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        saved = gJobQueueList;
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(FieldText(saved->rec.name), "FIRST");
        EXPECT_EQ(saved->rec.id, 5);
        EXPECT_EQ(gMaxJobQueueId, 5);
        EXPECT_EQ(gJobQueueCount, 1);
        EXPECT_TRUE(StoredAsIs(FileBytes(), saved));
        offset = saved->dataOffset;
    }
    EXPECT_NE(LogText().find("Job Queue added: FIRST"), std::string::npos);
    EXPECT_FALSE(w->EditState().Modified());
    // The edited node is now the one in gJobQueueList. This is what makes the next save an edit
    // instead of a second add.
    EXPECT_FALSE(w->EditState().EditingOwnRecord());
    EXPECT_EQ(Title(), "Job Queue Configuration  - FIRST");

    names->SetControlText(ID_QUEUE_DESCRIPTION, "second save");
    // Measured before the second save: an equal size and an equal offset together show that the
    // record was overwritten in place.
    const size_t size = FileBytes().size();
    w->Command(573);   // the Save button of the title row
    EXPECT_EQ(saved->dataOffset, offset);
    EXPECT_EQ(FileBytes().size(), size);
    EXPECT_TRUE(StoredAsIs(FileBytes(), saved));
    EXPECT_EQ(FieldText(saved->rec.description), "second save");
    EXPECT_NE(LogText().find("Job Queue edited: FIRST"), std::string::npos);
    // Still 1: the second save did not link the node into the list again.
    EXPECT_EQ(gJobQueueCount, 1);
    EXPECT_TRUE(BoxTexts().empty());
}

// Calls ValidateJobQueue directly with a candidate that is in no list. Each step spoils one thing
// in an otherwise valid record and states the boxes, the result, the page and the focus that must
// follow.
TEST_F(JobQueueNotebook, ValidationStepByStep) {
    // Gives the duplicate step a name to collide with, and makes the notebook open on Select
    // instead of on a New record.
    AddQueue(1, "OTHER");
    struct Step {
        const char* what;
        // The value of gParms for the step. When it is not 0, the answer No is scripted as well.
        uint32_t parms;
        // Applied to a freshly set up record, so nothing carries over from the step before.
        std::function<void(JobQueueRecord&)> change;
        // The boxes of this step alone, in order and word for word; an empty list means that none
        // may appear.
        std::vector<std::string> boxes;
        // 1 refuses the record and 0 accepts it. A box does not imply a refusal: the "never be
        // opened" messages come with 0.
        int result;
        int page;   // the page turned to, 0 when none
        int focus;  // the control that gets the focus, 0 when none
    };
    const std::string kNever = "Job Queue will never be opened. ";
    const Step kSteps[] = {
        {"warn on edit", PARMS_WARN_ON_EDIT, [](JobQueueRecord&) {}, {"Are you sure you want these changes?"}, 1, 0, 0},
        {"empty name", 0, [](JobQueueRecord& r) { r.name[0] = '\0'; }, {"Job Queue Name Required"}, 1, DLG_JOBQ_NAMES, 0},
        {"duplicate name", 0, [](JobQueueRecord& r) { SetFieldText(r.name, "OTHER"); }, {"Duplicate Job Queue Name."}, 1,
         DLG_JOBQ_NAMES, ID_QUEUE_NAME},
        {"dates reversed", 0, [](JobQueueRecord& r) { r.rules.latestDate = {12, 31, 1992}; },
         {"End date must be later then start date."}, 1, DLG_JOBQ_DATES_TIMES, ID_LATEST_DAY},
        {"equal dates", 0, [](JobQueueRecord& r) { r.rules.latestDate = r.rules.earliestDate; }, {}, 0, 0, 0},
        {"midnight", 0,
         [](JobQueueRecord& r) {
             // From 22:00 to 06:00 the end lies before the start. With the midnight option set as
             // well, this gives a notice and the record is still accepted.
             r.rules.earliestTime = {22, 0, 0};
             r.rules.latestTime = {6, 0, 0};
             r.rules.calendar.bytes[OPTION_BYTE] |= TASK_WINDOW_SPANS_MIDNIGHT;
         },
         {"Start time is greater then end time. Midnight spanning time range assumed."}, 0, 0, 0},
        {"no weekday", 0,
         [](JobQueueRecord& r) {
             r.rules.calendar.bytes[0] = 0x00;
             // 0xC0 is not zero, so a plain test of the byte would take these bits for a chosen
             // weekday. The expected warning shows that they are masked out.
             r.rules.calendar.bytes[1] = 0xC0;   // the unused bits set, as in a new record
         },
         {kNever + "Don't Open has been selected for all days of the week."}, 0, 0, 0},
        {"no month day", 0,
         [](JobQueueRecord& r) {
             // Bytes 2 to 9 hold the days of the month; with all of them clear the queue has no
             // day left to open on.
             for (int i = 2; i <= 9; ++i) r.rules.calendar.bytes[i] = 0;
         },
         {kNever + "Don't Open has been selected for all days of the month."}, 0, 0, 0},
        {"only a special day", 0,
         [](JobQueueRecord& r) {
             for (int i = 2; i <= 9; ++i) r.rules.calendar.bytes[i] = 0;
             // The days are cleared as in the step before, but a special day rule counts as a day,
             // so no warning is due.
             r.rules.calendar.bytes[SPECIAL_RULE_BYTE] = SPECIAL_RULE_15A;
         },
         {}, 0, 0, 0},
        {"no month", 0,
         [](JobQueueRecord& r) {
             r.rules.calendar.bytes[MONTHS_LOW_BYTE] = 0;
             // Clears the low four bits, which hold the last four months, and keeps the upper
             // four. The next step clears just the low byte, and September to December are then
             // enough to pass.
             r.rules.calendar.bytes[MONTHS_HIGH_BYTE] &= 0xF0;
         },
         {kNever + "No months have been selected."}, 0, 0, 0},
        {"September to December", 0, [](JobQueueRecord& r) { r.rules.calendar.bytes[MONTHS_LOW_BYTE] = 0; }, {}, 0, 0, 0},
    };
    JobQueueWindow* w = Open();
    ASSERT_EQ(w->TopDialog(), DLG_JOBQ_SELECT);
    for (const Step& step : kSteps) {
        // Every step starts from Select, so that a page turn made by the validation can be told
        // from one left by the step before.
        Turn(DLG_JOBQ_SELECT);
        // The recorded boxes pile up over the whole test; this marks where those of the step
        // begin.
        const size_t before = BoxTexts().size();
        // The test owns this node: it is never linked into gJobQueueList and is freed at the end
        // of the step.
        JobQueueNode* queue = NewNode<JobQueueNode>();
        InitNewJobQueue(queue);
        // A name that no queue has, so that the duplicate check trips in its own step alone.
        SetFieldText(queue->rec.name, "CANDIDATE");
        step.change(queue->rec);
        gParms = step.parms;
        if (step.parms != 0) services_->AnswerBox(MBID_NO);
        EXPECT_EQ(ValidateJobQueue(queue, w), step.result) << step.what;
        Pump();
        const std::vector<std::string> all = BoxTexts();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), step.boxes) << step.what;
        EXPECT_EQ(w->TopDialog(), step.page == 0 ? DLG_JOBQ_SELECT : step.page) << step.what;
        if (step.focus != 0) {
            QWidget* focused = PageOf(step.page)->ControlAs<QWidget>(step.focus);
            ASSERT_NE(focused, nullptr);
            // Asks the window for its focus widget, not the application, so the check does not
            // need the window to be active.
            EXPECT_EQ(focused->window()->focusWidget(), focused) << step.what;
        }
        FreeNode(queue);
        // Put back at once, so that the warning flag does not reach the next step.
        gParms = 0;
    }
}

// Copy first saves the source, then edits a copy that belongs to the notebook and joins the list
// when it is saved. The end of the name is marked with '$', and that marked name has to be free at
// the save.
TEST_F(JobQueueNotebook, CopySavesTheSourceAndEditsTheMarkedCopy) {
    JobQueueNode* nightly = AddQueue(1, "NIGHTLY");
    AddQueue(2, "ABCDEFGHIJKL");
    JobQueueWindow* w = Open();
    RecordPage* select = PageOf(DLG_JOBQ_SELECT);
    ASSERT_EQ(select->ListItemText(ID_QUEUE_LIST, 1), "NIGHTLY");
    select->ListSelect(ID_QUEUE_LIST, 1);
    EXPECT_EQ(w->EditState().Edited(), nightly);
    // Saving the source goes through the usual question, so Yes has to be scripted even though
    // NIGHTLY was not changed.
    gParms = PARMS_WARN_ON_EDIT;
    services_->AnswerBox(MBID_YES);
    select->ClickControl(ID_COPY_QUEUE);
    Pump();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Are you sure you want these changes?"});
    EXPECT_NE(LogText().find("Job Queue edited: NIGHTLY"), std::string::npos);
    EXPECT_TRUE(StoredAsIs(FileBytes(), nightly));
    // The copy is not listed yet: it has id 0 and the count stays 2 until the save below.
    ASSERT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_EQ(FieldText(w->EditState().Edited()->rec.name), "NIGHTLY$");
    EXPECT_EQ(w->EditState().Edited()->rec.id, 0);
    EXPECT_EQ(w->TopDialog(), DLG_JOBQ_NAMES);
    EXPECT_EQ(Title(), "Job Queue Configuration  - NIGHTLY$ (Copy)");
    EXPECT_EQ(gJobQueueCount, 2);
    // Without the flag the save of the copy asks nothing, and no further answer has to be
    // scripted.
    gParms = 0;
    w->Command(534);
    EXPECT_NE(LogText().find("Job Queue added: NIGHTLY$"), std::string::npos);
    EXPECT_EQ(gJobQueueCount, 3);
    EXPECT_EQ(gJobQueueList->rec.id, 3);

    // Twelve characters: the twelfth becomes '$'.
    select = Turn(DLG_JOBQ_SELECT);
    select->ListSelect(ID_QUEUE_LIST, 0);
    ASSERT_EQ(FieldText(w->EditState().Edited()->rec.name), "ABCDEFGHIJKL");
    select->ClickControl(ID_COPY_QUEUE);
    Pump();
    // The name already fills its 12 characters, so '$' replaces the last one: ABCDEFGHIJKL becomes
    // ABCDEFGHIJK$.
    EXPECT_EQ(FieldText(w->EditState().Edited()->rec.name), "ABCDEFGHIJK$");

    // A second copy of NIGHTLY meets the first: its save is refused.
    select = Turn(DLG_JOBQ_SELECT);
    // NIGHTLY is looked up by its text, as the added NIGHTLY$ may have shifted the lines.
    for (int i = 0; i < select->ListCount(ID_QUEUE_LIST); ++i) {
        if (select->ListItemText(ID_QUEUE_LIST, i) == "NIGHTLY") select->ListSelect(ID_QUEUE_LIST, i);
    }
    select->ClickControl(ID_COPY_QUEUE);
    Pump();
    w->Command(534);
    Pump();
    EXPECT_EQ(BoxTexts().back(), "Duplicate Job Queue Name.");
    // ABCDEFGHIJK$ was never saved and the second NIGHTLY$ was refused, so there are still three
    // queues. The refused copy stays in the notebook on the Names page, where it can be renamed.
    EXPECT_EQ(gJobQueueCount, 3);
    EXPECT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_EQ(w->TopDialog(), DLG_JOBQ_NAMES);
}

TEST_F(JobQueueNotebook, DeleteIsRefusedWhileATaskNamesTheQueue) {
    JobQueueNode* used = AddQueue(3, "USED");
    // The task refers to the queue by its id, 3, not by its name.
    AddTask(1, "WORKER", 3);
    // The flag would bring up the delete question, but no answer is scripted. The single box
    // expected shows that the check for tasks comes before the question.
    gParms = PARMS_WARN_ON_DELETE;
    JobQueueWindow* w = Open();
    const std::vector<uint8_t> file = FileBytes();
    PageOf(DLG_JOBQ_SELECT)->ClickControl(ID_DELETE_QUEUE);
    Pump();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"There is at least one task defined to this queue. A queue can not be "
                                                   "deleted if there are any tasks defined to it."});
    EXPECT_EQ(gJobQueueList, used);
    EXPECT_EQ(gJobQueueCount, 1);
    // The file is compared byte for byte with its state before the click, so a refused delete may
    // not even mark the record.
    EXPECT_EQ(FileBytes(), file);
    EXPECT_EQ(w->EditState().Edited(), used);
}

TEST_F(JobQueueNotebook, DeleteOfTheLastQueueFreesItsRecordAndLeadsToNew) {
    JobQueueNode* only = AddQueue(2, "ONLY");
    // Taken before the delete, because the node leaves the list with it and the place in the file
    // is checked afterwards.
    const int32_t offset = only->dataOffset;
    gParms = PARMS_WARN_ON_DELETE;
    services_->AnswerBox(MBID_YES);
    JobQueueWindow* w = Open();
    // Blanked so that "(0 Defined)" further down can come from nothing but a refresh made by the
    // delete.
    PageOf(DLG_JOBQ_SELECT)->SetControlText(ID_QUEUE_COUNT_TEXT, "");
    PageOf(DLG_JOBQ_SELECT)->ClickControl(ID_DELETE_QUEUE);
    Pump();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Are you sure you want to delete this job queue?\n\nONLY"});
    EXPECT_EQ(gJobQueueList, nullptr);
    EXPECT_EQ(gJobQueueCount, 0);
    EXPECT_EQ(PageOf(DLG_JOBQ_SELECT)->ControlText(ID_QUEUE_COUNT_TEXT), "(0 Defined)");
    const std::vector<uint8_t> file = FileBytes();
    ASSERT_GT(file.size(), static_cast<size_t>(offset));
    // Eight bytes stand before the data of a record: the kind at offset - 8 and the length at
    // offset - 4. A delete changes the kind to 'F' and leaves the length at 200.
    EXPECT_EQ(file[offset - 8], 'F');
    int32_t length = 0;
    std::memcpy(&length, file.data() + offset - 4, 4);
    EXPECT_EQ(length, 200);
    EXPECT_NE(LogText().find("Job queue deleted: ONLY"), std::string::npos);
    // With no queue left to select, the notebook goes on to a New record, as it does when it opens
    // on an empty list.
    ASSERT_TRUE(w->EditState().EditingOwnRecord());
    EXPECT_EQ(FieldText(w->EditState().Edited()->rec.name), "--New--");
    EXPECT_EQ(w->TopDialog(), DLG_JOBQ_NAMES);
}

// A listed queue is edited in its own node, while its saved state is kept aside. Undo, the choice
// of another queue and Close each have to bring that state back.
TEST_F(JobQueueNotebook, AbandonedEditsAndUndoRestoreTheUndoCopy) {
    JobQueueNode* first = AddQueue(1, "FIRST");
    AddQueue(2, "SECOND");
    JobQueueWindow* w = Open();
    ASSERT_EQ(w->EditState().Edited(), first);
    RecordPage* names = Turn(DLG_JOBQ_NAMES);
    names->SetControlText(ID_QUEUE_DESCRIPTION, "edited");
    // A turn back to Select keeps the changes and the flag.
    RecordPage* select = Turn(DLG_JOBQ_SELECT);
    // The page turn has written the text into the live node, although nothing has been saved.
    EXPECT_EQ(FieldText(first->rec.description), "edited");
    EXPECT_TRUE(w->EditState().Modified());
    EXPECT_EQ(Title(), "Job Queue Configuration  - FIRST (Changed)");
    // Undo with Select on top: the record comes back and the same entry stays selected.
    w->Command(535);
    Pump();
    // "test queue" is the description that AddQueue gave the record.
    EXPECT_EQ(FieldText(first->rec.description), "test queue");
    EXPECT_FALSE(w->EditState().Modified());
    EXPECT_EQ(select->ListSelectedIndex(ID_QUEUE_LIST), 0);
    EXPECT_EQ(w->EditState().Edited(), first);
    // Selecting another queue while changed asks nothing and restores the one left.
    Turn(DLG_JOBQ_NAMES)->SetControlText(ID_QUEUE_DESCRIPTION, "dropped");
    select = Turn(DLG_JOBQ_SELECT);
    // The selection drops the changes to FIRST without a box; had they stayed in the node, the
    // engine's list would differ from the data file.
    select->ListSelect(ID_QUEUE_LIST, 1);
    EXPECT_FALSE(w->EditState().Modified());
    EXPECT_EQ(FieldText(first->rec.description), "test queue");
    EXPECT_TRUE(BoxTexts().empty());
    // Close then asks nothing either.
    w->CloseRequested();
    EXPECT_TRUE(BoxTexts().empty());
}

// The name is changed in the listed node before any save, so the lookup by name has to follow each
// step: the page turn, Undo and Save.
TEST_F(JobQueueNotebook, ARenamedQueueIsFoundUnderItsNewNameAndKeepsItsTasks) {
    JobQueueNode* queue = AddQueue(1, "OLDQ");
    AddTask(1, "USER", 1);
    JobQueueWindow* w = Open();
    ASSERT_EQ(w->EditState().Edited(), queue);
    // Looks the name up under gEngineLock and lets go of it on return, so no hold is left while
    // the notebook is driven.
    auto found = [](const char* name) {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        return FindJobQueueByName(name);
    };
    Turn(DLG_JOBQ_NAMES)->SetControlText(ID_QUEUE_NAME, "NEWQ");
    Turn(DLG_JOBQ_SELECT);   // the turn stores the page into the listed record
    // The new name is found although it has not been saved, and the old one is free again.
    EXPECT_EQ(found("NEWQ"), queue);
    EXPECT_EQ(found("OLDQ"), nullptr);
    w->Command(535);   // Undo
    Pump();
    EXPECT_EQ(found("OLDQ"), queue);
    EXPECT_EQ(found("NEWQ"), nullptr);
    Turn(DLG_JOBQ_NAMES)->SetControlText(ID_QUEUE_NAME, "NEWQ");
    // No page turn comes first this time: Save itself takes the text from the page on top.
    w->Command(CMD_SAVE_CHANGES);
    Pump();
    EXPECT_EQ(found("NEWQ"), queue);
    EXPECT_EQ(found("OLDQ"), nullptr);
    EXPECT_TRUE(StoredAsIs(FileBytes(), queue));
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // The task names the queue by its id, which a new name does not touch.
    EXPECT_TRUE(JobQueueHasTasks(queue->rec.id));
    EXPECT_TRUE(JobQueueNameTaken("NEWQ", nullptr));
}

// The Dates page has to show the years 1980 and 2060 and hand them back unchanged. A field that
// pulled them into a narrower range would alter the record on a mere page turn.
TEST_F(JobQueueNotebook, DatesBeyondTheOldFieldYearsSurviveTurnsASaveAndAClose) {
    JobQueueNode* queue = AddQueue(1, "WIDE");
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        queue->rec.rules.earliestDate = {1, 1, 1980};
        queue->rec.rules.latestDate = {12, 31, 2060};
        // Written before the notebook opens, so that the file and the node hold the same dates
        // from the start.
        ASSERT_EQ(WriteNodeRecord(*queue), 0);
    }
    // A copy of the whole block, against which it is compared after the page turns, the save and
    // the close.
    const EligibilityBlock stored = queue->rec.rules;
    JobQueueWindow* w = Open();
    ASSERT_EQ(w->EditState().Edited(), queue);
    RecordPage* dates = Turn(DLG_JOBQ_DATES_TIMES);
    EXPECT_EQ(dates->SpinValue(632), 1980);
    EXPECT_EQ(dates->SpinValue(635), 2060);
    Turn(DLG_JOBQ_MONTHS);
    EXPECT_EQ(std::memcmp(&queue->rec.rules, &stored, sizeof stored), 0) << "the page turn stored nothing";
    EXPECT_FALSE(w->EditState().Modified());
    Turn(DLG_JOBQ_NAMES)->SetControlText(ID_QUEUE_DESCRIPTION, "saved with its dates");
    // Puts the Dates page on top, so that the save runs while its fields are the ones showing.
    Turn(DLG_JOBQ_DATES_TIMES);
    w->Command(534);
    EXPECT_FALSE(w->EditState().Modified());
    EXPECT_EQ(std::memcmp(&queue->rec.rules, &stored, sizeof stored), 0);
    EXPECT_TRUE(StoredAsIs(FileBytes(), queue));
    w->CloseRequested();
    EXPECT_FALSE(frame_->isVisible());
    // Closing may not change the block either, neither from the fields nor from the state kept for
    // Undo.
    EXPECT_EQ(std::memcmp(&queue->rec.rules, &stored, sizeof stored), 0);
    EXPECT_TRUE(StoredAsIs(FileBytes(), queue));
}

// Closes the notebook twice while it is changed: No leaves everything as it was, and Yes drops the
// changes and restores the listed record.
TEST_F(JobQueueNotebook, CloseAsksWhileChangedAndNoKeepsItOpen) {
    AddQueue(1, "FIRST");
    JobQueueWindow* w = Open();
    RecordPage* names = Turn(DLG_JOBQ_NAMES);
    names->SetControlText(ID_QUEUE_DESCRIPTION, "edited");
    Pump();
    services_->AnswerBox(MBID_NO);
    w->CloseRequested();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The current job queue has been modified but not saved. Exit anyway?"});
    EXPECT_TRUE(w->EditState().Modified());
    EXPECT_TRUE(frame_->isVisible());
    // The answer No also leaves the typed text in its field.
    EXPECT_EQ(names->ControlText(ID_QUEUE_DESCRIPTION), "edited");
    // Yes closes it, and the listed queue gets its saved bytes back.
    Turn(DLG_JOBQ_MONTHS);
    // The page turn has stored the edit in the listed node, which gives the Close below something
    // to take back.
    EXPECT_EQ(FieldText(gJobQueueList->rec.description), "edited");
    services_->AnswerBox(MBID_YES);
    w->CloseRequested();
    EXPECT_FALSE(frame_->isVisible());
    // The node outlives the notebook, so it must not keep a description that was never saved.
    EXPECT_EQ(FieldText(gJobQueueList->rec.description), "test queue");
}

}  // namespace
}  // namespace jobqnb_test

namespace jobqnb_test {
namespace {

TEST_F(JobQueueNotebook, TheJobQueuesCommandOpensTheNotebookAndCloseGivesItBack) {
    // Set before the main window is built, so that whatever it keeps under the user's
    // configuration directory goes to the test's own directory.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    AddQueue(1, "LISTED");
    auto main = std::make_unique<MainWindow>(QStringLiteral("QEL for OS/2 - Version 3"));
    main->show();
    Pump();
    main->Command(CMD_JOB_QUEUES);
    Pump();
    QWidget* frame = main->NotebookFrame('Q');
    ASSERT_NE(frame, nullptr);
    // While the notebook is open its menu command is disabled, so the menu cannot open a second
    // one.
    EXPECT_FALSE(main->IsMenuItemEnabled(CMD_JOB_QUEUES));
    auto* client = dynamic_cast<JobQueueWindow*>(dynamic_cast<NotebookFrame*>(frame)->Client());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->TopDialog(), DLG_JOBQ_SELECT);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Job Queue Configuration  - LISTED");
    // Ctrl+PgUp on Select goes round to Special Days, and Ctrl+PgDn there back to Select.
    const struct {
        int from, to;
        Qt::Key key;
    } kTurns[] = {{DLG_JOBQ_SELECT, DLG_JOBQ_SPECIAL_DAYS, Qt::Key_PageUp},
                  {DLG_JOBQ_SPECIAL_DAYS, DLG_JOBQ_SELECT, Qt::Key_PageDown}};
    // The second turn starts on the page where the first one ended, so the order of the two
    // matters.
    for (const auto& t : kTurns) {
        QKeyEvent press(QEvent::KeyPress, t.key, Qt::ControlModifier);
        // The key is sent straight to the page on top, so the turn does not depend on which
        // control has the focus.
        QCoreApplication::sendEvent(client->Page(t.from), &press);
        Pump();
        EXPECT_EQ(client->TopDialog(), t.to) << t.from;
    }
    frame->close();
    // The close is complete once the waiting events are handled. From here on the frame pointer is
    // not used again; the main window is asked instead.
    Pump();
    EXPECT_EQ(main->NotebookFrame('Q'), nullptr);
    EXPECT_TRUE(main->IsMenuItemEnabled(CMD_JOB_QUEUES));
    // The main window goes before the fixture is torn down, and the events it leaves behind are
    // handled while the test's state still exists.
    main.reset();
    Pump();
}

}  // namespace
}  // namespace jobqnb_test

namespace jobqnb_test {

// A key that no control takes reaches the notebook window: a virtual key sounds the note
// alarm, a function key the error alarm after it; a character key sounds nothing.
TEST_F(JobQueueNotebookTest, KeysNoControlTakesSoundTheirAlarms) {
    // With a queue defined the notebook opens on a listed record, and the Names page has a name
    // field for the keys to start from.
    AddQueue(1, "NIGHT");
    Open();
    RecordPage* page = Turn(DLG_JOBQ_NAMES);
    QWidget* name = page->ControlById(ID_QUEUE_NAME);
    const struct {
        Qt::Key key;
        // Where the key starts. X goes to the page itself, because the name field would take a
        // character as input and the window would never see it.
        QWidget* target;
        std::vector<AlarmKind> alarms;
    } cases[] = {
        {Qt::Key_F5, name, {AlarmKind::Note, AlarmKind::Error}},
        {Qt::Key_PageDown, name, {AlarmKind::Note}},
        {Qt::Key_X, page, {}},
        {Qt::Key_Left, name, {}},   // the field moves its cursor
    };
    for (const auto& c : cases) {
        // Alarms are recorded for the whole test, so each case compares just those added after
        // this count, in the order they sounded.
        const size_t before = services_->Alarms().size();
        QTest::keyClick(c.target, c.key);
        Pump();
        const std::vector<AlarmKind> all = services_->Alarms();
        EXPECT_EQ(std::vector<AlarmKind>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.alarms)
            << QKeySequence(c.key).toString().toStdString();
    }
}

}  // namespace jobqnb_test
