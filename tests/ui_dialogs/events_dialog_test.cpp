// The Define Events dialog driven by control id: the checks of the action button with their
// messages and focus, the controls of each type, the stored record, the timer threads of
// periodic events and the dependencies removed with an event.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "engine/checks/periodic_events.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/dir_entry.h"
#include "platform/pm/help.h"
#include "tests/ui_dialogs/dialogs_fixture.h"
#include "ui/dialogs/events_dialog.h"

namespace dialogs_test {
namespace {

using E = EventsDlgProc;

// Gives the focus as a control id, so a test can compare it with the id it expects. Qt reports no
// focus widget at all while no window of the program is active, so call Show() on the dialog
// first.
int FocusedId(const QelDialog& dialog) {
    return dialog.IdOfControl(QApplication::focusWidget());
}

// Focus and isVisible() mean something only for a window on the screen: a child of a hidden dialog
// always counts as not visible. The events are processed here so that showing and activation have
// taken effect before the first check.
void Show(E& dialog) {
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
}

// The tests use the result without a null check, so id has to name a spin box of this dialog.
QSpinBox* Spin(E& dialog, int id) {
    return dialog.ControlAs<QSpinBox>(id);
}

// Fills the form for a new event of a type, with what each type needs to pass the checks.
void Fill(E& dialog, const std::string& name, int type, const std::string& file = {}) {
    dialog.SetControlText(E::kName, name);
    dialog.SetControlText(E::kDescription, "about " + name);
    // The type is clicked before its own fields are filled, because the dialog enables and shows
    // controls according to the chosen type.
    dialog.ClickControl(type);
    if (type == EVENT_JOB_TERMINATION) {
        dialog.ListSelect(E::kTaskList, 0);
        dialog.SetControlText(E::kLowCode, "-2");
        dialog.SetControlText(E::kHighCode, "4");
    }
    // For the other types the file argument is ignored.
    if (type == EVENT_FILE_MODIFICATION || type == EVENT_FILE_MISSING) dialog.SetControlText(E::kFileName, file);
    if (type == EVENT_FILE_MODIFICATION) {
        dialog.SetChecked(E::kCriteriaFirst + 2, true);   // Size
        // A click, not SetChecked(), so that the dialog's own handling of the open-for group runs.
        dialog.ClickControl(OPEN_FOR_READ);
    }
}

// Adds to the common fixture a short second for periodic events and a file that exists.
class EventsDialog : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // This setting belongs to the process and not to the fixture object, so it outlives the
        // test and TearDown() has to set it again.
        SetPeriodicSecondForTesting(std::chrono::milliseconds(20));
        existing_ = Path("exists.txt");
        // The unnamed stream is closed at the end of this statement, so the four bytes are in the
        // file before a test looks at its size.
        std::ofstream(existing_) << "data";
    }
    void TearDown() override {
        // The base class cleans up first, while the short second still applies, so a timer thread
        // still running then is not switched to another length half-way.
        DialogsTest::TearDown();
        SetPeriodicSecondForTesting(std::chrono::milliseconds(0));
    }
    std::string existing_;
};

TEST_F(EventsDialog, EachCheckRefusesWithItsMessageAndFocus) {
    // One refused save. Only the last box is compared with message: a case with answers may show a
    // question first, and the queued answer decides whether a further check is reached.
    struct Case {
        const char* what;
        std::function<void(E&)> fill;
        std::vector<int> answers;   // to the questions asked
        const char* message;
        int focus;
    };
    const std::string missing = Path("missing.txt");
    // A lambda cannot capture the member existing_ by value without capturing this, so the cases
    // copy a local string instead.
    const std::string existing = existing_;
    // Apart from the case without a type, each case fills a form and then spoils, or names, just
    // the thing its check looks at. A new check placed earlier in the dialog would change which
    // message these cases see.
    const Case cases[] = {
        {"name empty", [](E& d) { Fill(d, "", EVENT_SIGNAL); }, {}, "Event Name Required", E::kName},
        {"duplicate", [](E& d) { Fill(d, "HAVE", EVENT_SIGNAL); }, {}, "Duplicate Name", E::kName},
        {"no type", [](E& d) { d.SetControlText(E::kName, "NEW"); }, {}, "Invalid Event Type", E::kName},
        {"no task",
         [](E& d) {
             Fill(d, "NEW", EVENT_JOB_TERMINATION);
             // Index -1 takes away the selection that Fill() made.
             d.ListSelect(E::kTaskList, -1);
         },
         {}, "Task Selection Required", E::kTaskList},
        {"no lowest",
         [](E& d) {
             Fill(d, "NEW", EVENT_JOB_TERMINATION);
             d.SetControlText(E::kLowCode, "");
         },
         {}, "Minimum Return Code Required", E::kLowCode},
        {"no highest",
         [](E& d) {
             Fill(d, "NEW", EVENT_JOB_TERMINATION);
             d.SetControlText(E::kHighCode, "");
         },
         {}, "Maximum Return Code Required", E::kHighCode},
        {"lowest above highest",
         [](E& d) {
             Fill(d, "NEW", EVENT_JOB_TERMINATION);
             // 5 above 3 is refused, where the -2 and 4 from Fill() would have passed this check.
             d.SetControlText(E::kLowCode, "5");
             d.SetControlText(E::kHighCode, "3");
         },
         {}, "Minimum Return Code Must Be Less Than Or Equal To Maximum Return Code", E::kLowCode},
        {"no file name", [](E& d) { Fill(d, "NEW", EVENT_FILE_MODIFICATION, ""); }, {}, "File Name Required",
         E::kFileName},
        {"missing file, No", [missing](E& d) { Fill(d, "NEW", EVENT_FILE_MODIFICATION, missing); }, {kBoxNo},
         "File does not exist. Save event anyway?", E::kFileName},
        {"missing file, Yes, no criteria",
         [missing](E& d) {
             Fill(d, "NEW", EVENT_FILE_MODIFICATION, missing);
             // Fill() had checked only Size, so now no criterion is left. The Yes below gets the
             // save past the question about the file, which shows that the criteria are checked
             // after it.
             d.SetChecked(E::kCriteriaFirst + 2, false);
         },
         {kBoxYes},
         "You may select as many criteria as you like, but, you must select at least one of the file "
         "modification check options. (i.e. Date, Time, Size, Read Only, Hidden, System, Archived)",
         E::kCriteriaFirst},
        {"no open-for",
         [existing](E& d) {
             Fill(d, "NEW", EVENT_FILE_MODIFICATION, existing);
             // Fill() had clicked only this button of the group, so none of the four is chosen
             // now. The focus is expected on OPEN_FOR_BOTH, not on the button that was cleared.
             d.SetChecked(OPEN_FOR_READ, false);
         },
         {}, "You must select either Read, Write, Both or None.", OPEN_FOR_BOTH},
        {"file missing event on a file, No", [existing](E& d) { Fill(d, "NEW", EVENT_FILE_MISSING, existing); },
         {kBoxNo}, "File currenty exists. Save event anyway?", E::kFileName},
    };
    AddTask(1, "WATCHED");
    AddEvent(1, "HAVE", EVENT_SIGNAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New boxes for each case, made before the dialog and outliving it: Boxes() then holds
        // only what this case showed, and no unused answer reaches the next one.
        ScriptedPmServices boxes;
        for (int answer : c.answers) boxes.AnswerBox(answer);
        // HAVE exists, so without a creation parameter the dialog would open in edit mode. Here
        // the pointer only has to be non-null.
        E dialog(nullptr, &c);   // add mode
        Show(dialog);
        c.fill(dialog);
        dialog.ClickControl(E::kAction);
        // Fatal, because back() on an empty list is undefined. It ends the whole test, not only
        // this case.
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().text, c.message);
        EXPECT_EQ(boxes.Boxes().back().title, "QEL Warning");
        EXPECT_EQ(FocusedId(dialog), c.focus);
        // Only HAVE: the refused event did not enter the list.
        EXPECT_EQ(gEventCount, 1);
    }
    // AddEvent() counts its node but does not store it, so a single record here would come from a
    // save that should have been refused.
    EXPECT_EQ(StoredRecords().size(), 0u);
}

TEST_F(EventsDialog, StoresEachTypeWithOnlyItsOwnFields) {
    // The task id 7 differs from its list index 0 and from the event ids 1 to 4, so a mix-up of
    // these numbers would show in the stored taskId.
    AddTask(7, "WATCHED");
    const std::string missing = Path("missing.txt");
    // With no creation parameter and no event defined, the dialog opens in add mode by itself.
    E dialog;
    EXPECT_TRUE(dialog.InAddMode());
    EXPECT_TRUE(dialog.IsChecked(E::kResetOnRun));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "QEL for OS/2 - Define Events (Add)");
    EXPECT_EQ(dialog.ControlText(E::kTaskCount), "(1 Defined)");
    dialog.ClickControl(E::kHelp);
    EXPECT_EQ(DisplayedHelpPanel(), 1186);
    CloseHelpViewer();

    Fill(dialog, "JOBEND", EVENT_JOB_TERMINATION);
    // One character more than the field keeps; the check below expects 99 of the 100.
    dialog.SetControlText(E::kDescription, std::string(100, 'd'));
    dialog.ClickControl(E::kAction);
    // Stored after Yes, which is no question's default answer.
    boxes_.AnswerBox(kBoxYes);
    Fill(dialog, "CHANGED", EVENT_FILE_MODIFICATION, missing);
    dialog.ClickControl(E::kAction);
    boxes_.AnswerBox(kBoxYes);
    Fill(dialog, "PRESENT", EVENT_FILE_MISSING, existing_);
    dialog.ClickControl(E::kAction);
    Fill(dialog, "Jobend", EVENT_SIGNAL);                          // case differs: no duplicate
    dialog.ClickControl(E::kAction);
    EXPECT_EQ(gEventCount, 4);
    // The ids are given in the order of the saves: JOBEND is 1 and Jobend is 4.
    EXPECT_EQ(gMaxEventId, 4);
    EXPECT_EQ(dialog.ControlText(E::kEventCount), "(4 Defined)");
    EXPECT_EQ(LogCount("Event added: JOBEND"), 1);
    EXPECT_EQ(LogCount("Event added: Jobend"), 1);
    // Exactly the two questions: JOBEND and Jobend were saved without any box.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File does not exist. Save event anyway?",
                                                    "File currenty exists. Save event anyway?"}));

    const EventNode* job = FindEventByName("JOBEND");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->rec.id, 1);
    EXPECT_EQ(job->rec.taskId, 7);
    EXPECT_EQ(job->rec.lowReturnCode, -2);
    EXPECT_EQ(job->rec.highReturnCode, 4);
    EXPECT_EQ(FieldText(job->rec.description), std::string(99, 'd'));
    // A file name the type does not use is stored as 259 blanks, not as an empty text.
    EXPECT_EQ(FieldText(job->rec.fileSpec), std::string(259, ' '));
    EXPECT_EQ(job->rec.resetOnRun, 1);
    EXPECT_EQ(job->rec.changeCriteria, 0);

    const EventNode* changed = FindEventByName("CHANGED");
    EXPECT_EQ(FieldText(changed->rec.fileSpec), missing);
    EXPECT_EQ(changed->rec.changeCriteria, CHANGE_SIZE);
    EXPECT_EQ(changed->rec.availability, OPEN_FOR_READ);
    // The file did not exist when the event was saved, so its snapshot holds zeros.
    EXPECT_EQ(changed->rec.snapshot.u32(FILEFINDBUF3::kFileSize), 0u);
    EXPECT_EQ(changed->rec.snapshot.u16(FILEFINDBUF3::kLastWriteDate), 0u);
    // The same dialog had task 7 selected for JOBEND just before; the selection must not pass into
    // an event of another type.
    EXPECT_EQ(changed->rec.taskId, 0);
    EXPECT_EQ(FieldText(FindEventByName("PRESENT")->rec.fileSpec), existing_);

    // The data file holds the exact 720 bytes of every node.
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 4u);
    for (const StoredRecord& record : records) {
        EXPECT_EQ(record.kind, 'E');
        ASSERT_EQ(record.bytes.size(), sizeof(EventRecord));
        EventRecord stored;
        // The bytes are copied into a real EventRecord, as the buffer of a string is not an object
        // of that type. The id found in it then leads to the node to compare with.
        std::memcpy(&stored, record.bytes.data(), sizeof stored);
        const EventNode* node = FindEventById(stored.id);
        ASSERT_NE(node, nullptr);
        // Every byte counts here, the fill behind the texts included, so a field left unset in
        // only one of the two copies fails the test.
        EXPECT_EQ(std::memcmp(&stored, &node->rec, sizeof stored), 0);
        // The node has to know where its own record lies in the file, not only hold the same
        // content.
        EXPECT_EQ(node->dataOffset, record.dataOffset);
    }

    // A file modification event on an existing file keeps its entry as the snapshot.
    Fill(dialog, "SNAP", EVENT_FILE_MODIFICATION, existing_);
    dialog.ClickControl(E::kAction);
    FILEFINDBUF3 entry;
    // Returns 0 on success. The entry is read after the save, and it matches because nothing
    // touches the file in between.
    ASSERT_EQ(FillDirEntry(existing_, &entry), 0);
    EXPECT_EQ(std::memcmp(&FindEventByName("SNAP")->rec.snapshot, &entry, sizeof entry), 0);
    EXPECT_EQ(FindEventByName("SNAP")->rec.snapshot.u32(FILEFINDBUF3::kFileSize), 4u);
}

TEST_F(EventsDialog, ShowsTheControlsOfEachType) {
    AddTask(1, "WATCHED");
    const std::set<int> file = {E::kFileLabel, E::kFileName};
    const std::set<int> codes = {E::kLowLabel, E::kLowCode, E::kHighLabel, E::kHighCode};
    const std::set<int> modification = {E::kOpenForLabel, OPEN_FOR_READ, OPEN_FOR_WRITE, OPEN_FOR_BOTH,
                                        OPEN_FOR_NONE, 290, 291, 292, 293, 294, 295, 296};
    const std::set<int> periodic = {E::kBaseLabel,    E::kBaseMonth,   E::kBaseDay,     E::kBaseYear,
                                    E::kBaseHours,    E::kBaseMinutes, E::kBaseSeconds, E::kPeriodLabel,
                                    E::kPeriodCount, E::kPeriodUnit};
    struct Case {
        int type;
        // Pointers to the sets above. The loop below compares addresses, so a case must name these
        // very sets and not equal copies.
        std::vector<const std::set<int>*> shown;
    };
    const Case cases[] = {
        {EVENT_JOB_TERMINATION, {&codes}},
        {EVENT_FILE_MODIFICATION, {&file, &modification}},
        {EVENT_SIGNAL, {}},
        {EVENT_PERIODIC, {&periodic}},
        {EVENT_FILE_MISSING, {&file}},
    };
    E dialog;
    Show(dialog);
    // Nothing is chosen yet, so every part is hidden. The check means something only because
    // Show() ran first.
    for (const std::set<int>* part : {&file, &codes, &modification, &periodic}) {
        for (int id : *part) EXPECT_FALSE(dialog.ControlById(id)->isVisible()) << id;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        dialog.ClickControl(c.type);
        // Exactly one type button is checked after each click, so the one before it must have been
        // released.
        for (int type : {602, 603, 604, 605, 606}) EXPECT_EQ(dialog.IsChecked(type), type == c.type);
        for (const std::set<int>* part : {&file, &codes, &modification, &periodic}) {
            bool shown = false;
            // Parts that are not wanted are checked too: after file modification, a click on
            // signal has to hide both the file name and the modification controls again.
            for (const std::set<int>* wanted : c.shown) shown = shown || wanted == part;
            for (int id : *part) EXPECT_EQ(dialog.ControlById(id)->isVisible(), shown) << id;
        }
        EXPECT_EQ(dialog.IsControlEnabled(E::kTaskList), c.type == EVENT_JOB_TERMINATION);
    }
    // The open-for buttons are one group the dialog keeps itself.
    dialog.ClickControl(OPEN_FOR_WRITE);
    dialog.ClickControl(OPEN_FOR_NONE);
    EXPECT_FALSE(dialog.IsChecked(OPEN_FOR_WRITE));
    EXPECT_TRUE(dialog.IsChecked(OPEN_FOR_NONE));
}

TEST_F(EventsDialog, JobTerminationNeedsATaskThatIsNotIndependent) {
    {
        // This dialog is gone before the tasks are added; the second one is built afterwards and
        // so sees them.
        E dialog;
        EXPECT_FALSE(dialog.IsControlEnabled(EVENT_JOB_TERMINATION));
        dialog.SetControlText(E::kName, "NEW");
        dialog.ClickControl(EVENT_JOB_TERMINATION);   // a disabled button gives nothing
        EXPECT_FALSE(dialog.IsChecked(EVENT_JOB_TERMINATION));
    }
    // ALONE is the independent task: it is counted but cannot be chosen, which is why the list has
    // one line while the label says two.
    TaskNode* alone = AddTask(1, "ALONE", true);
    AddTask(2, "CHILD");
    EventNode* event = AddEvent(1, "ONALONE", EVENT_JOB_TERMINATION);
    // The event watches a task that the list leaves out, so the dialog has nothing to select when
    // it shows this event.
    event->rec.taskId = alone->rec.id;
    E dialog;
    EXPECT_EQ(dialog.ListCount(E::kTaskList), 1);
    EXPECT_EQ(dialog.ListItemText(E::kTaskList, 0), "CHILD");
    EXPECT_EQ(dialog.ControlText(E::kTaskCount), "(2 Defined)");
    // The watched task is not listed: none is selected, and saving asks for one.
    EXPECT_EQ(dialog.ListSelectedIndex(E::kTaskList), -1);
    dialog.ClickControl(E::kAction);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Task Selection Required"});
}

TEST_F(EventsDialog, APeriodicEventRunsItsTimerFromSaveToDelete) {
    E dialog;
    // The base date opens on the clock reading and its day follows the month's length.
    EXPECT_EQ(Spin(dialog, E::kBaseMonth)->value(), 3);
    EXPECT_EQ(Spin(dialog, E::kBaseDay)->value(), 10);
    EXPECT_EQ(Spin(dialog, E::kBaseYear)->value(), 2026);
    EXPECT_EQ(Spin(dialog, E::kBaseYear)->minimum(), 1993);
    EXPECT_EQ(Spin(dialog, E::kBaseYear)->maximum(), 2037);
    // The steps build on each other: February 1997 has 28 days, so 31 is cut to 28. In the leap
    // year 1996 the limit rises to 29 but the value stays at 28, which is the day the record holds
    // later.
    Spin(dialog, E::kBaseYear)->setValue(1997);
    Spin(dialog, E::kBaseMonth)->setValue(2);
    EXPECT_EQ(Spin(dialog, E::kBaseDay)->maximum(), 28);
    Spin(dialog, E::kBaseDay)->setValue(31);
    EXPECT_EQ(Spin(dialog, E::kBaseDay)->value(), 28);
    Spin(dialog, E::kBaseYear)->setValue(1996);
    EXPECT_EQ(Spin(dialog, E::kBaseDay)->maximum(), 29);
    EXPECT_EQ(Spin(dialog, E::kPeriodUnit)->text().toStdString(), "Second(s)");

    Fill(dialog, "TICK", EVENT_PERIODIC);
    Spin(dialog, E::kPeriodCount)->setValue(8);
    // The unit is a number in the spin box, a word on the screen and a letter in the record: 4 is
    // Week(s) and 'W', 3 is stored as 'D'.
    Spin(dialog, E::kPeriodUnit)->setValue(4);
    dialog.ClickControl(E::kAction);
    // This pointer is used through all the later saves, as an edit changes the node in place. It
    // must not be used after the delete below.
    EventNode* tick = FindEventByName("TICK");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->rec.periodCount, 8);
    EXPECT_EQ(tick->rec.periodUnit, 'W');
    EXPECT_EQ(tick->rec.baseDate.month, 2);
    EXPECT_EQ(tick->rec.baseDate.day, 28);
    EXPECT_EQ(tick->rec.baseDate.year, 1996);
    // The time was not touched, so the hour is still the one of the fixture's fixed clock.
    EXPECT_EQ(tick->rec.baseTime.hours, 12);
    EXPECT_EQ(FieldText(tick->rec.fileSpec), std::string(259, ' '));
    EXPECT_EQ(PeriodicEventThreadCount(), 1);
    // Kept to tell a replaced thread from one that simply went on running.
    const int32_t first = tick->timerThreadId;
    EXPECT_NE(first, NO_TIMER_THREAD);

    // Saved again: its thread is replaced.
    dialog.ClickControl(E::kMode);
    dialog.ListSelect(E::kEventList, 0);
    EXPECT_EQ(Spin(dialog, E::kPeriodUnit)->text().toStdString(), "Week(s)");
    Spin(dialog, E::kPeriodUnit)->setValue(3);
    dialog.ClickControl(E::kAction);
    EXPECT_EQ(PeriodicEventThreadCount(), 1);
    // One thread with a new id means that the old one ended. The count alone would also fit a
    // thread that was never replaced.
    EXPECT_NE(tick->timerThreadId, first);
    EXPECT_NE(tick->timerThreadId, NO_TIMER_THREAD);
    EXPECT_EQ(tick->rec.periodUnit, 'D');
    EXPECT_EQ(LogCount("Event edited: TICK"), 1);

    // Saved as another type: its thread ends.
    dialog.ClickControl(EVENT_SIGNAL);
    dialog.ClickControl(E::kAction);
    EXPECT_EQ(PeriodicEventThreadCount(), 0);
    EXPECT_EQ(tick->timerThreadId, NO_TIMER_THREAD);
    // The periodic fields are cleared when the type changes, so the record keeps nothing of the
    // former period.
    EXPECT_EQ(tick->rec.periodCount, 0);

    // Periodic again, then deleted: the thread ends with it.
    dialog.ClickControl(EVENT_PERIODIC);
    dialog.ClickControl(E::kAction);
    EXPECT_EQ(PeriodicEventThreadCount(), 1);
    dialog.ClickControl(E::kDelete);
    EXPECT_EQ(PeriodicEventThreadCount(), 0);
    EXPECT_EQ(gEventCount, 0);
    EXPECT_EQ(LogCount("Event deleted: TICK"), 1);
    // With the last event gone there is nothing left to edit, so the dialog goes to add mode and
    // disables the list and the delete button.
    EXPECT_TRUE(dialog.InAddMode());
    EXPECT_FALSE(dialog.IsControlEnabled(E::kDelete));
    EXPECT_FALSE(dialog.IsControlEnabled(E::kEventList));
    // All the saves of TICK used one record, and the delete did not shorten the file: the record
    // stays in its place and its kind becomes 'F'.
    EXPECT_EQ(StoredRecords().size(), 1u);
    EXPECT_EQ(StoredRecords()[0].kind, 'F');
}

TEST_F(EventsDialog, DeletingAnEventWithTwoDependentTasksAsksTwiceAndRemovesBoth) {
    TaskNode* first = AddTask(1, "FIRST");
    TaskNode* second = AddTask(2, "SECOND");
    EventNode* event = AddEvent(1, "SHARED", EVENT_SIGNAL);
    AddEvent(2, "OTHER", EVENT_SIGNAL);
    AddLink(first, event);
    AddLink(second, event);
    gParms |= PARMS_WARN_ON_DELETE;
    E dialog;
    EXPECT_FALSE(dialog.InAddMode());
    dialog.ListSelect(E::kEventList, 1);   // SHARED
    ASSERT_EQ(dialog.ControlText(E::kName), "SHARED");
    // Answers are used up in the order they were queued: Yes for the event itself, then No for its
    // dependencies.
    boxes_.AnswerBox(kBoxYes);
    boxes_.AnswerBox(kBoxNo);
    dialog.ClickControl(E::kDelete);   // the second question answered No
    // The No stops the whole delete, so both links are still there although the first question was
    // answered Yes.
    EXPECT_EQ(gLinkCount, 2);

    // Both questions name the event, and only Yes, no question's default, deletes.
    boxes_.AnswerBox(kBoxYes);
    boxes_.AnswerBox(kBoxYes);
    dialog.ClickControl(E::kDelete);
    const std::string sure = "Are you sure you want to delete this event?\n\nSHARED";
    const std::string links =
        "This event has tasks that are dependent upon it. Deleting it wil remove these dependencies. "
        "Delete anyway?\n\nSHARED";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{sure, links, sure, links}));
    for (const BoxRequest& box : boxes_.Boxes()) EXPECT_EQ(box.defaultButton, 2);
    EXPECT_EQ(gLinkCount, 0);
    EXPECT_EQ(gLinkList, nullptr);
    // A link is known in several places: the global count and list, the count in each task's
    // record and each task's own chain. All of them have to let go of it.
    EXPECT_EQ(first->rec.linkCount, 0);
    EXPECT_EQ(second->rec.linkCount, 0);
    EXPECT_EQ(first->firstLink, nullptr);
    EXPECT_EQ(FindEventByName("SHARED"), nullptr);
    EXPECT_EQ(LogCount("Event SHARED Removed from Task FIRST"), 1);
    EXPECT_EQ(LogCount("Event SHARED Removed from Task SECOND"), 1);
    EXPECT_EQ(LogCount("Event deleted: SHARED"), 1);
    // The last line went: the new last line is shown.
    EXPECT_EQ(dialog.ListSelectedIndex(E::kEventList), 0);
    EXPECT_EQ(dialog.ControlText(E::kName), "OTHER");
    EXPECT_EQ(dialog.ControlText(E::kEventCount), "(1 Defined)");
}

TEST_F(EventsDialog, TheCreationParameterOpensInAddModeAndASecondAddKeepsItsName) {
    AddEvent(1, "HAVE", EVENT_SIGNAL);
    // The value 0 does not matter: a non-null pointer is enough to open in add mode, even though
    // HAVE could be edited.
    int parameter = 0;
    E dialog(nullptr, &parameter);
    EXPECT_TRUE(dialog.InAddMode());
    EXPECT_TRUE(dialog.IsChecked(E::kResetOnRun));
    EXPECT_EQ(dialog.ControlText(E::kName), "");
    EXPECT_FALSE(dialog.IsControlEnabled(E::kEventList));
    for (int type : {602, 603, 604, 605, 606}) EXPECT_FALSE(dialog.IsChecked(type));

    Fill(dialog, "ONE", EVENT_SIGNAL);
    dialog.ClickControl(E::kAction);
    // The form shows the new event; a second Add stores the name it is given.
    EXPECT_EQ(dialog.ControlText(E::kName), "ONE");
    EXPECT_TRUE(dialog.IsChecked(EVENT_SIGNAL));
    dialog.SetControlText(E::kName, "TWO");
    // Changed for TWO only. ONE must keep its 1, which shows that the second Add made a new node
    // and did not write over the event on the form.
    dialog.SetChecked(E::kResetOnRun, false);
    dialog.ClickControl(E::kAction);
    ASSERT_NE(FindEventByName("TWO"), nullptr);
    EXPECT_EQ(FindEventByName("TWO")->rec.resetOnRun, 0);
    EXPECT_EQ(FindEventByName("ONE")->rec.resetOnRun, 1);
    EXPECT_EQ(gEventCount, 3);
    EXPECT_TRUE(dialog.InAddMode());

    // Edit mode with Warn on Edit: No changes nothing.
    dialog.ClickControl(E::kMode);
    EXPECT_EQ(dialog.ControlText(E::kName), "HAVE");
    // Set while the dialog is open, so the dialog has to look at the flag when it saves and not
    // only when it is built.
    gParms |= PARMS_WARN_ON_EDIT;
    boxes_.AnswerBox(kBoxNo);
    dialog.SetControlText(E::kDescription, "changed");
    dialog.ClickControl(E::kAction);
    // The form says "changed", but the node still has its empty description: nothing is copied
    // into it before the question is answered.
    EXPECT_EQ(FieldText(FindEventByName("HAVE")->rec.description), "");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Are you sure you want these changes?"});
}

}  // namespace
}  // namespace dialogs_test

namespace dialogs_test {
namespace {

TEST_F(EventsDialog, TheDependenciesPageOpensItInAddMode) {
    TaskNode* task = AddTask(1, "EDITED");
    AddEvent(1, "HAVE", EVENT_SIGNAL);
    // Both flags start false, so the test fails if the dialog is never found.
    bool addMode = false;
    bool resetOnRun = false;
    // RunDefineEventsDialog() returns only when the dialog closes, so the checks are queued
    // beforehand and run inside its event loop. The captured locals are still alive then, as that
    // call is made from this function.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<E*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        addMode = dialog->InAddMode();
        resetOnRun = dialog->IsChecked(E::kResetOnRun);
        dialog->ClickControl(E::kCancel);
    });
    // Needed when the first timer finds no dialog of the expected type and returns without closing
    // anything. As a local it is destroyed with the test, so it cannot fire into a later one.
    QTimer fallback;   // never waits forever
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
        if (auto* dialog = dynamic_cast<QelDialog*>(QApplication::activeModalWidget())) dialog->DismissDialog(551);
    });
    fallback.start(3000);
    // HAVE is defined, so a dialog opened without a creation parameter would start in edit mode;
    // this call has to ask for add mode.
    RunDefineEventsDialog(nullptr, task);
    EXPECT_TRUE(addMode);
    EXPECT_TRUE(resetOnRun);
}

}  // namespace
// The type buttons stand where they stood whatever type is chosen, and so does every control
// around the attributes box: the box keeps the size of the largest type's attributes.
TEST_F(EventsDialog, TypeButtonsStayInPlaceForEveryType) {
    // Without a task the job termination button is disabled, and a click on it would change
    // nothing.
    AddTask(1, "WATCHED");
    E dialog;
    Show(dialog);
    const int placed[] = {EVENT_JOB_TERMINATION, EVENT_FILE_MODIFICATION, EVENT_SIGNAL, EVENT_PERIODIC,
                          EVENT_FILE_MISSING, 410, E::kName, E::kDescription, E::kAction, E::kEventList};
    // Pending events are handled first so that the layout has settled. Positions are taken
    // relative to the dialog, so a move of the window itself does not count as a difference.
    auto places = [&] {
        QApplication::processEvents();
        std::vector<QRect> rects;
        for (int id : placed) {
            const QWidget* control = dialog.ControlById(id);
            rects.emplace_back(control->mapTo(&dialog, QPoint(0, 0)), control->size());
        }
        // The size of the dialog goes in as well: it could grow at its lower or right edge without
        // moving any control.
        rects.emplace_back(QPoint(0, 0), dialog.size());
        return rects;
    };
    const std::vector<QRect> before = places();   // no type chosen yet
    // Job termination comes first and again last, so a return to an earlier type is checked too.
    for (int type : {EVENT_JOB_TERMINATION, EVENT_FILE_MODIFICATION, EVENT_SIGNAL, EVENT_PERIODIC, EVENT_FILE_MISSING,
                     EVENT_JOB_TERMINATION}) {
        SCOPED_TRACE(type);
        dialog.ClickControl(type);
        // If the click had no effect the places would match without proving anything, so the test
        // stops here in that case.
        ASSERT_TRUE(dialog.IsChecked(type));
        EXPECT_EQ(places(), before);
    }
}

}  // namespace dialogs_test
