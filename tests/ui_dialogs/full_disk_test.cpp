// The Holidays and Events dialogs on a full disk: an add, an edit and a delete whose write
// fails leave the lists, the counts, the dialog's list and the data file as they were and log
// no success; the failure is reported, and the next change, with room again, lands.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "engine/checks/periodic_events.h"
#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/support/data_file_fault.h"
#include "tests/ui_dialogs/dialogs_fixture.h"
#include "ui/dialogs/events_dialog.h"
#include "ui/dialogs/holidays_dialog.h"

namespace dialogs_test {
namespace {

using H = HolidaysDlgProc;
using E = EventsDlgProc;

class FullDisk : public DialogsTest {
protected:
    void TearDown() override {
        qeltest::SetDataFileFault(qeltest::DataFileFault::None);
        SetPeriodicSecondForTesting(std::chrono::milliseconds(0));
        DialogsTest::TearDown();
    }

    // What must not change: the stored records, the list lines of the dialog and the log's
    // lines other than the writer's reports.
    struct Seen {
        std::vector<std::string> stored;
        std::vector<std::string> lines;
        std::vector<std::string> log;
        bool operator==(const Seen&) const = default;
    };
    Seen Look(const QelDialog& dialog, int listId) const {
        Seen seen;
        for (const StoredRecord& r : StoredRecords()) seen.stored.push_back(r.kind + r.bytes);
        for (int i = 0; i < dialog.ListCount(listId); ++i) seen.lines.push_back(dialog.ListItemText(listId, i));
        for (const std::string& line : LogTexts()) {
            if (line.find("(QELIO line") == std::string::npos) seen.log.push_back(line);
        }
        return seen;
    }
    // The writer's reports in the log so far.
    size_t Reports() const {
        size_t n = 0;
        for (const std::string& line : LogTexts()) n += line.find("(QELIO line") != std::string::npos ? 1 : 0;
        return n;
    }
    void ExpectReported(size_t reportsBefore) { EXPECT_GT(Reports(), reportsBefore); }
};

TEST_F(FullDisk, TheHolidaysDialogKeepsEveryHolidayAsItWas) {
    H dialog;
    dialog.SetControlText(H::kDate, "12/25/1997");
    dialog.SetControlText(H::kName, "Christmas");
    dialog.ClickControl(H::kAction);
    const int32_t offset = gHolidayList->dataOffset;
    const Seen before = Look(dialog, H::kList);

    qeltest::SetDataFileFault(qeltest::DataFileFault::Fail);
    size_t reports = Reports();
    dialog.SetControlText(H::kDate, "01/01/1998");
    dialog.SetControlText(H::kName, "New Year");
    dialog.ClickControl(H::kAction);
    ExpectReported(reports);
    EXPECT_EQ(gHolidayCount, 1);
    EXPECT_EQ(FindHolidayByDate("01/01/1998"), nullptr);
    EXPECT_EQ(dialog.ControlText(H::kCount), "(1 Defined)");
    EXPECT_EQ(dialog.ControlText(H::kName), "New Year");   // the form keeps what was typed
    EXPECT_EQ(Look(dialog, H::kList), before);

    dialog.ClickControl(H::kMode);
    dialog.ListSelect(H::kList, 0);
    reports = Reports();
    dialog.SetControlText(H::kName, "Xmas");
    dialog.ClickControl(H::kAction);
    ExpectReported(reports);
    EXPECT_EQ(PaddedText(gHolidayList->rec.name), "Christmas");
    EXPECT_EQ(Look(dialog, H::kList), before);

    reports = Reports();
    dialog.ClickControl(H::kDelete);
    ExpectReported(reports);
    EXPECT_EQ(gHolidayCount, 1);
    EXPECT_NE(FindHolidayByDate("12/25/1997"), nullptr);
    EXPECT_EQ(Look(dialog, H::kList), before);

    // With room again the next change is written over the same record: one live copy.
    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    dialog.ListSelect(H::kList, 0);
    dialog.SetControlText(H::kName, "Christmas Day");
    dialog.ClickControl(H::kAction);
    const std::vector<StoredRecord> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dataOffset, offset);
    EXPECT_EQ(records[0].bytes.substr(10, 13), "Christmas Day");
    EXPECT_EQ(LogCount("Holiday edited: Christmas Day"), 1);
}

TEST_F(FullDisk, TheEventsDialogKeepsEveryEventAndItsTimerAsTheyWere) {
    SetPeriodicSecondForTesting(std::chrono::milliseconds(20));
    E dialog;
    dialog.SetControlText(E::kName, "TICK");
    dialog.ClickControl(EVENT_PERIODIC);
    dialog.ClickControl(E::kAction);
    EventNode* tick = FindEventByName("TICK");
    ASSERT_NE(tick, nullptr);
    const EventRecord saved = tick->rec;
    const int32_t timer = tick->timerThreadId;
    ASSERT_NE(timer, NO_TIMER_THREAD);
    const Seen before = Look(dialog, E::kEventList);

    qeltest::SetDataFileFault(qeltest::DataFileFault::Fail);
    size_t reports = Reports();
    dialog.SetControlText(E::kName, "READY");
    dialog.ClickControl(EVENT_SIGNAL);
    dialog.ClickControl(E::kAction);
    ExpectReported(reports);
    EXPECT_EQ(FindEventByName("READY"), nullptr);
    EXPECT_EQ(gEventCount, 1);
    EXPECT_EQ(gMaxEventId, saved.id);
    EXPECT_EQ(Look(dialog, E::kEventList), before);

    // An edit that would make it a signal event: the record and its timer stay.
    dialog.ClickControl(E::kMode);
    dialog.ListSelect(E::kEventList, 0);
    reports = Reports();
    dialog.ClickControl(EVENT_SIGNAL);
    dialog.ClickControl(E::kAction);
    ExpectReported(reports);
    EXPECT_EQ(std::memcmp(&tick->rec, &saved, sizeof saved), 0);
    EXPECT_EQ(tick->timerThreadId, timer);
    EXPECT_EQ(PeriodicEventThreadCount(), 1);
    EXPECT_EQ(Look(dialog, E::kEventList), before);

    dialog.ListSelect(E::kEventList, 0);
    reports = Reports();
    dialog.ClickControl(E::kDelete);
    ExpectReported(reports);
    EXPECT_EQ(FindEventByName("TICK"), tick);
    EXPECT_EQ(tick->timerThreadId, timer);
    EXPECT_EQ(PeriodicEventThreadCount(), 1);
    EXPECT_EQ(Look(dialog, E::kEventList), before);

    qeltest::SetDataFileFault(qeltest::DataFileFault::None);
    dialog.ListSelect(E::kEventList, 0);
    dialog.ClickControl(E::kDelete);
    EXPECT_EQ(gEventCount, 0);
    EXPECT_EQ(PeriodicEventThreadCount(), 0);
    EXPECT_EQ(LogCount("Event deleted: TICK"), 1);
}

// Half of a write reaches QEL.DAT before an I/O error: the Events dialog's edit and delete
// are refused as on a full disk, and the event, the list and the file stay as they were.
TEST_F(FullDisk, AnEventsEditAndDeleteCutShortLeaveTheEventAndTheFileAsTheyWere) {
    E dialog;
    dialog.SetControlText(E::kName, "GO");
    dialog.SetControlText(E::kDescription, "stored");
    dialog.ClickControl(EVENT_SIGNAL);
    dialog.ClickControl(E::kAction);
    EventNode* go = FindEventByName("GO");
    ASSERT_NE(go, nullptr);
    const EventRecord saved = go->rec;
    const Seen before = Look(dialog, E::kEventList);

    dialog.ClickControl(E::kMode);
    dialog.ListSelect(E::kEventList, 0);
    dialog.SetControlText(E::kDescription, "will not land");
    size_t reports = Reports();
    qeltest::SetDataFileFault(qeltest::DataFileFault::Short);
    dialog.ClickControl(E::kAction);
    ExpectReported(reports);
    EXPECT_EQ(std::memcmp(&go->rec, &saved, sizeof saved), 0);
    EXPECT_EQ(Look(dialog, E::kEventList), before);

    dialog.ListSelect(E::kEventList, 0);
    reports = Reports();
    qeltest::SetDataFileFault(qeltest::DataFileFault::Short);
    dialog.ClickControl(E::kDelete);
    ExpectReported(reports);
    EXPECT_EQ(FindEventByName("GO"), go);
    EXPECT_EQ(Look(dialog, E::kEventList), before);
}

}  // namespace
}  // namespace dialogs_test
