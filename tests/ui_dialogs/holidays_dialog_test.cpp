// The Define Holidays dialog driven by control id: its modes, the date checks, the list order,
// the stored 45-byte records and what deleting leaves selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/pm/help.h"
#include "tests/ui_dialogs/dialogs_fixture.h"
#include "ui/controls/entry_controls.h"
#include "ui/dialogs/holidays_dialog.h"

namespace dialogs_test {
namespace {

using H = HolidaysDlgProc;

// Fixture of the dialog tests here. Holidays live in global lists that outlast a dialog object, so
// a test can fill them through one dialog and open a second one on them.
class HolidaysDialog : public DialogsTest {
protected:
    // Adds a holiday through the form in add mode.
    static void Add(H& dialog, const std::string& date, const std::string& name) {
        // The same three steps save over the selected holiday when the dialog is in edit mode; the
        // table of refused dates uses Add both ways.
        dialog.SetControlText(H::kDate, date);
        dialog.SetControlText(H::kName, name);
        dialog.ClickControl(H::kAction);
    }
};

// Asks the application, not the dialog, for the focus widget. The dialog therefore has to be shown
// and activated, and the events handled, before the answer means anything.
int FocusedId(const QelDialog& dialog) {
    return dialog.IdOfControl(QApplication::focusWidget());
}

// Starts with no holiday defined. The expected 03/10/2026 is a fixed text, so the test depends on
// the dialog taking that day as today.
TEST_F(HolidaysDialog, OpensInAddModeOnTodayAndTheFirstAddEnablesEditMode) {
    H dialog;
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.InAddMode());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "QEL for OS/2 - Define Holidays (Add)");
    EXPECT_EQ(dialog.ControlText(H::kDate), "03/10/2026");
    EXPECT_EQ(dialog.ControlText(H::kAction), "Add");
    EXPECT_EQ(dialog.ControlText(H::kMode), "Edit Mode");
    EXPECT_FALSE(dialog.IsControlEnabled(H::kMode));
    EXPECT_FALSE(dialog.IsControlEnabled(H::kDelete));
    EXPECT_FALSE(dialog.IsControlEnabled(H::kList));
    // Before the first add the count text is empty, not "(0 Defined)"; the zero appears once the
    // last holiday has been deleted.
    EXPECT_EQ(dialog.ControlText(H::kCount), "");
    EXPECT_EQ(FocusedId(dialog), H::kDate);

    Add(dialog, "12/25/1997", "Christmas");
    EXPECT_EQ(dialog.ControlText(H::kCount), "(1 Defined)");
    EXPECT_TRUE(dialog.IsControlEnabled(H::kMode));
    // The first add enables the mode button but does not press it: the dialog stays in add mode,
    // so several holidays can be entered in a row.
    EXPECT_TRUE(dialog.InAddMode());
    // The form is ready for the next holiday.
    EXPECT_EQ(dialog.ControlText(H::kDate), "03/10/2026");
    EXPECT_EQ(dialog.ControlText(H::kName), "");
    EXPECT_EQ(FocusedId(dialog), H::kDate);
    EXPECT_EQ(gHolidayCount, 1);
    EXPECT_EQ(LogCount("Holiday added: Christmas"), 1);
    EXPECT_TRUE(BoxTexts().empty());
    dialog.ClickControl(H::kHelp);
    EXPECT_EQ(DisplayedHelpPanel(), 1184);
    // The help window does not end with the dialog that opened it, so it is closed here rather
    // than left for the next test.
    CloseHelpViewer();
}

// The rows build on one another: each gets a new dialog, but the holidays stay from row to row. A
// refused row must leave both seeded holidays alone, and the last row brings the count from 2 to
// 3.
TEST_F(HolidaysDialog, RefusesImpossibleAndDuplicateDates) {
    struct Case {
        const char* date;
        bool edit;          // change the holiday of 01/01/1998 in edit mode
        // The exact text of the one warning expected; nullptr means that no box may appear.
        const char* box;    // nullptr: stored
    };
    const Case cases[] = {
        {"00/00/0000", false, "Invalid Date"},
        {"02/30/1997", false, "Invalid Date"},
        {"13/01/1997", false, "Invalid Date"},
        {"12/25/1997", false, "Duplicate Date"},
        {"12/25/1997", true, "Duplicate Date"},   // another holiday's date
        {"01/01/1998", true, nullptr},            // saved unchanged
        {"07/04/0000", false, nullptr},           // every year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // A new recorder for each row, so Boxes() holds the messages of this row alone and its
        // size can be compared with 1.
        ScriptedPmServices boxes;
        H dialog;
        // True for the first row alone, which seeds the two holidays that the later rows collide
        // with or edit.
        if (gHolidayCount == 0) {
            Add(dialog, "12/25/1997", "Christmas");
            Add(dialog, "01/01/1998", "New Year");
            dialog.ClickControl(H::kMode);   // edit mode
        } else if (!dialog.InAddMode() == !c.edit) {
            // Reached when the mode is not the one the row wants. With holidays defined the dialog
            // opens in edit mode: an add row then compares true with true and clicks, an edit row
            // compares true with false and stays.
            dialog.ClickControl(H::kMode);
        }
        if (c.edit) dialog.ListSelect(H::kList, 0);   // 01/01/1998
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
        // Taken after the seeding, so that the two seeded holidays are not counted as a result of
        // the row.
        const int before = gHolidayCount;
        Add(dialog, c.date, "Changed");
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.Boxes().empty());
            // Saving 01/01/1998 over itself is no duplicate and leaves the count at 2; adding
            // 07/04/0000 makes it 3.
            EXPECT_EQ(gHolidayCount, before + (c.edit ? 0 : 1));
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, c.box);
            EXPECT_EQ(boxes.Boxes()[0].title, "QEL Warning");
            // A refusal puts the user back in the date field, the one to correct.
            EXPECT_EQ(FocusedId(dialog), H::kDate);
            EXPECT_EQ(gHolidayCount, before);
        }
    }
    EXPECT_EQ(FindHolidayByDate("12/25/1997") != nullptr, true);
    // Every row types the name "Changed", so the old name shows that neither the refused add nor
    // the refused edit reached this record.
    EXPECT_EQ(PaddedText(FindHolidayByDate("12/25/1997")->rec.name), "Christmas");
}

TEST_F(HolidaysDialog, ListsInTextOrderAndStoresTheExactRecord) {
    H dialog;
    Add(dialog, "12/25/1997", "Christmas");
    Add(dialog, "01/01/1998", "New Year");
    ASSERT_EQ(dialog.ListCount(H::kList), 2);
    // A list line is the date (10), a blank, the name filled to 32, two blanks and the weekday
    // (3): 10 + 1 + 32 + 2 + 3 = 48.
    EXPECT_EQ(dialog.ListItemText(H::kList, 0), "01/01/1998 New Year                          THU");
    EXPECT_EQ(dialog.ListItemText(H::kList, 1), "12/25/1997 Christmas                         THU");
    EXPECT_EQ(dialog.ListItemText(H::kList, 0).size(), 48u);

    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, 'H');
    EXPECT_EQ(records[1].bytes, "01/01/1998New Year                        THU");
    EXPECT_EQ(records[1].bytes.size(), 45u);

    // Edit mode shows the name without its blanks; a change is written in place.
    dialog.ClickControl(H::kMode);
    dialog.ListSelect(H::kList, 0);
    EXPECT_EQ(dialog.ControlText(H::kName), "New Year");
    EXPECT_EQ(dialog.ControlText(H::kWeekday), "THU");
    dialog.SetControlText(H::kName, "New Year's Day");
    dialog.SetControlText(H::kDate, "01/02/1998");
    dialog.ClickControl(H::kAction);
    // The weekday is worked out again from the new date: THU for 01/01/1998 becomes FRI one day
    // later.
    EXPECT_EQ(dialog.ControlText(H::kWeekday), "FRI");
    const std::vector<StoredRecord> after = StoredRecords();
    ASSERT_EQ(after.size(), 2u);
    // An unchanged offset shows that the edit overwrote the record instead of freeing it and
    // writing another.
    EXPECT_EQ(after[1].dataOffset, records[1].dataOffset);
    EXPECT_EQ(after[1].bytes, "01/02/1998New Year's Day                  FRI");
    EXPECT_EQ(LogCount("Holiday edited: New Year's Day"), 1);
    // A changed date can move the line, so the check follows the selection instead of assuming an
    // index.
    EXPECT_EQ(dialog.ListItemText(H::kList, dialog.ListSelectedIndex(H::kList)).substr(0, 10), "01/02/1998");
}

TEST_F(HolidaysDialog, DeletingKeepsAHolidaySelectedAndTheLastOneReturnsToAddMode) {
    H dialog;
    Add(dialog, "01/01/1998", "New Year");
    Add(dialog, "12/25/1997", "Christmas");
    dialog.ClickControl(H::kMode);
    // With this flag set a delete asks first, and the scripted answer decides it.
    gParms |= PARMS_WARN_ON_DELETE;
    boxes_.AnswerBox(kBoxNo);
    dialog.ListSelect(H::kList, 1);
    dialog.ClickControl(H::kDelete);   // answered No: nothing goes
    EXPECT_EQ(gHolidayCount, 2);

    // The last line goes: the new last line is selected and shown. The question names the
    // holiday, and only Yes deletes (No is its default answer).
    boxes_.AnswerBox(kBoxYes);
    dialog.ClickControl(H::kDelete);
    EXPECT_EQ(BoxTexts().back(), "Are you sure you want to delete this holiday?\n\n12/25/1997 Christmas");
    EXPECT_EQ(gHolidayCount, 1);
    EXPECT_EQ(dialog.ControlText(H::kCount), "(1 Defined)");
    EXPECT_EQ(dialog.ListSelectedIndex(H::kList), 0);
    EXPECT_EQ(dialog.ControlText(H::kName), "New Year");
    EXPECT_EQ(LogCount("Holiday deleted: Christmas"), 1);

    // The only one goes: add mode on today's date, an empty list.
    boxes_.AnswerBox(kBoxYes);
    dialog.ClickControl(H::kDelete);
    EXPECT_EQ(gHolidayCount, 0);
    EXPECT_EQ(gHolidayList, nullptr);
    EXPECT_EQ(dialog.ListCount(H::kList), 0);
    EXPECT_EQ(dialog.ControlText(H::kCount), "(0 Defined)");
    EXPECT_TRUE(dialog.InAddMode());
    EXPECT_FALSE(dialog.IsControlEnabled(H::kMode));
    EXPECT_FALSE(dialog.IsControlEnabled(H::kDelete));
    EXPECT_EQ(dialog.ControlText(H::kDate), "03/10/2026");
    EXPECT_EQ(dialog.ControlText(H::kName), "");
    // Any record still in the file must be marked free and have its 45 data bytes blanked, so no
    // text of a deleted holiday is left.
    for (const StoredRecord& record : StoredRecords()) {
        EXPECT_EQ(record.kind, 'F');
        EXPECT_EQ(record.bytes, std::string(45, ' '));
    }
}

TEST_F(HolidaysDialog, OpensInEditModeOnTheFirstLineAndCancelKeepsEveryChange) {
    {
        H dialog;
        Add(dialog, "12/25/1997", "Christmas");
        Add(dialog, "01/01/1998", "New Year");
        // Each add was stored when Action was clicked, so Cancel ends the dialog without taking
        // anything back.
        dialog.ClickControl(H::kCancel);
        EXPECT_EQ(dialog.result(), H::kCancel);
    }
    H dialog;
    EXPECT_FALSE(dialog.InAddMode());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "QEL for OS/2 - Define Holidays (Edit)");
    EXPECT_EQ(dialog.ControlText(H::kAction), "OK");
    EXPECT_EQ(dialog.ControlText(H::kMode), "Add Mode");
    EXPECT_EQ(dialog.ControlText(H::kCount), "(2 Defined)");
    EXPECT_EQ(dialog.ListSelectedIndex(H::kList), 0);
    // The first line is loaded into the form on opening; the test selects nothing itself.
    EXPECT_EQ(dialog.ControlText(H::kDate), "01/01/1998");
    EXPECT_EQ(StoredRecords().size(), 2u);

    // Warn on Edit: anything but Yes changes nothing.
    gParms |= PARMS_WARN_ON_EDIT;
    boxes_.AnswerBox(kBoxNo);
    dialog.SetControlText(H::kName, "Other");
    dialog.ClickControl(H::kAction);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Are you sure you want these changes?"});
    EXPECT_EQ(PaddedText(FindHolidayByDate("01/01/1998")->rec.name), "New Year");
}

}  // namespace
// With INTL the dialog shows and takes dates day first, stores them month first, keeps the list
// in month, day, year order, and shows no weekday for a holiday of every year.
TEST_F(HolidaysDialog, IntlShowsAndTakesDatesDayFirst) {
    // Set before the dialog is built, because its opening date is already expected day first.
    gIntlDates = true;
    H dialog;
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(dialog.ControlText(H::kDate), "10.03.2026");   // today
    Add(dialog, "25.12.2027", "Christmas");
    // Same day and month as the holiday before it, yet no duplicate: the year is part of the
    // comparison, and 0000 differs from 2027.
    Add(dialog, "25.12.0000", "Every Christmas");
    Add(dialog, "01.01.2028", "New Year");
    EXPECT_TRUE(BoxTexts().empty());
    Add(dialog, "30.02.2027", "No such day");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid Date"});
    EXPECT_EQ(gHolidayCount, 3);

    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].bytes, "12/25/2027Christmas                       SAT");
    // The first 42 bytes are the date and the name; the weekday bytes are left out of this check.
    EXPECT_EQ(records[1].bytes.substr(0, 42), "12/25/0000Every Christmas                 ");
    EXPECT_EQ(records[2].bytes, "01/01/2028New Year                        SAT");
    EXPECT_EQ(dialog.ListItemText(H::kList, 0), std::string("01.01.2028 New Year").append(24, ' ').append("  SAT"));
    // The 22 blanks are 17 that fill "Every Christmas" to 32, the 2 before the weekday and 3 for
    // the weekday itself.
    EXPECT_EQ(dialog.ListItemText(H::kList, 1), std::string("25.12.0000 Every Christmas").append(22, ' '));
    EXPECT_EQ(dialog.ListItemText(H::kList, 2).substr(0, 20), "25.12.2027 Christmas");

    dialog.ClickControl(H::kMode);   // edit mode
    dialog.ListSelect(H::kList, 1);
    EXPECT_EQ(dialog.ControlText(H::kDate), "25.12.0000");
    EXPECT_EQ(dialog.ControlText(H::kWeekday), "");
    dialog.ListSelect(H::kList, 2);
    EXPECT_EQ(dialog.ControlText(H::kDate), "25.12.2027");
    EXPECT_EQ(dialog.ControlText(H::kWeekday), "SAT");

    // "+" moves the date one day on, across the year's end, in the form it is shown.
    auto* date = dynamic_cast<ValDate*>(dialog.ControlById(H::kDate));
    ASSERT_NE(date, nullptr);
    date->setText("31.12.2027");
    // The cursor starts at the first position, on the day. One day after 31.12.2027 carries into
    // the month and the year.
    date->SelectPosition(0);
    QTest::keyClick(date, Qt::Key_Plus);
    EXPECT_EQ(date->text().toStdString(), "01.01.2028");
    // The flag is global, so it is put back for the tests that follow.
    gIntlDates = false;
}

}  // namespace dialogs_test
