// The check-box and radio-button pages: a table of (stored byte, Default or a click, Save) to
// the byte written and its log line, keeping the bits the page does not own; Undo that shows
// the live bits again and leaves nothing to save; the blocked-queue option as each stored
// value shows it; the log-size question answered Yes and No; and Esc with changes pending.
#include <QApplication>
#include <QSlider>
#include <QTest>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "sysconfig_fixture.h"

namespace {

using Texts = std::vector<std::string>;

constexpr int kDefault = -1;   // the action of a row: Default, or the id of a box to click

TEST_F(SystemConfigTest, SavedBytesKeepTheBitsThePageDoesNotOwn) {
    struct Row {
        const char* name;
        uint32_t page;
        const char* key;
        std::atomic<uint8_t>* live;
        uint8_t stored;
        int action;
        uint8_t written;
        const char* logLine;
    };
    const Row rows[] = {
        {"prefs I default, PARMS 2", DLG_PREFERENCES_1, "PARMS 2", &gParms2, 0xFF, kDefault, 0xF8, "Preferences I modified"},
        {"prefs I default, PARMS", DLG_PREFERENCES_1, "PARMS", &gParms, 0xF8, kDefault, 0xF7, "Preferences I modified"},
        {"prefs I default, consoles kept", DLG_PREFERENCES_1, "PARMS", &gParms, 0x28, kDefault, 0x27,
         "Preferences I modified"},
        {"Sound clicked on", DLG_PREFERENCES_1, "PARMS", &gParms, 0x06, ID_SOUND, 0x07, "Preferences I modified"},
        {"Sentrex warning clicked", DLG_PREFERENCES_1, "PARMS 2", &gParms2, 0x10, ID_SUPPRESS_SENTREX_WARNING, 0x11,
         "Preferences I modified"},
        {"prefs II default", DLG_PREFERENCES_2, "RESTART", &gRestart, 0x14, kDefault, 0xD4, "Preferences II modified"},
        {"Ignore/No Reset", DLG_PREFERENCES_2, "RESTART", &gRestart, 0xD4, ID_IGNORE_NO_RESET, 0x54,
         "Preferences II modified"},
        {"Ignore/Reset from 0x00", DLG_PREFERENCES_2, "RESTART", &gRestart, 0x00, ID_IGNORE_RESET, 0x80,
         "Preferences II modified"},
        {"Add To Job Queue", DLG_PREFERENCES_2, "RESTART", &gRestart, 0x3E, ID_ADD_TO_JOB_QUEUE, 0xFE,
         "Preferences II modified"},
        {"restart default keeps Save Job Queues set", DLG_RESTART, "RESTART", &gRestart, 0xE1, kDefault, 0xF5,
         "Restart Parameters modified"},
        {"restart default keeps Save Job Queues clear", DLG_RESTART, "RESTART", &gRestart, 0x0A, kDefault, 0x14,
         "Restart Parameters modified"},
        {"ReQueue clicked", DLG_RESTART, "RESTART", &gRestart, 0xD4, ID_REQUEUE_INTERRUPTED, 0xDC,
         "Restart Parameters modified"},
        {"business days default", DLG_BUSINESS_DAYS, "BUS DAYS", &gBusDays, 0xC1, kDefault, 0x3E,
         "Valid Business Days modified"},
        {"Sunday clicked", DLG_BUSINESS_DAYS, "BUS DAYS", &gBusDays, 0x3E, ID_SUNDAY, 0x3F, "Valid Business Days modified"},
        {"Saturday clicked off, bit 7 dropped", DLG_BUSINESS_DAYS, "BUS DAYS", &gBusDays, 0xFF, ID_SUNDAY + 6, 0x3F,
         "Valid Business Days modified"},
        {"snapshot default", DLG_SNAPSHOT, "PARMS 2", &gParms2, 0x19, kDefault, 0x09, "Snapshot Parameters modified"},
        {"Replace clicked", DLG_SNAPSHOT, "PARMS 2", &gParms2, 0x00, ID_REPLACE_SNAPSHOTS, 0x10,
         "Snapshot Parameters modified"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        *row.live = row.stored;
        NotebookPage* page = TurnTo(row.page);
        ASSERT_NE(page, nullptr);
        page->Command(CMD_UNDO_CHANGES);   // shows the stored byte
        if (row.action == kDefault) {
            pm_.AnswerBox(kBoxYes);   // the question before Default
            page->Command(CMD_NOTEBOOK_DEFAULT);
        } else {
            ASSERT_EQ(page->ClickControl(row.action), 0);
        }
        if (row.action == kDefault && row.page == DLG_PREFERENCES_2) {
            pm_.AnswerBox(kBoxNo);   // the log-size question of a Default on Preferences II
        }
        Save();
        EXPECT_EQ(StoredByte(row.key), row.written);
        EXPECT_EQ(*row.live, row.written);
        ASSERT_FALSE(LogTexts().empty());
        EXPECT_EQ(LogTexts().back(), row.logLine);
        TurnTo(DLG_TIMERS);   // leaves nothing pending for the next row
    }
}

TEST_F(SystemConfigTest, UndoShowsTheLiveBitsAndLeavesNothingToSave) {
    gParms = 0x06;
    NotebookPage* page = TurnTo(DLG_PREFERENCES_1);
    EXPECT_FALSE(page->IsChecked(ID_SOUND));
    EXPECT_TRUE(page->IsChecked(ID_WARN_ON_EDIT));
    ASSERT_EQ(page->ClickControl(ID_SOUND), 0);
    EXPECT_TRUE(page->IsChecked(ID_SOUND));   // the page itself checks a plain box, once
    window_->Command(CMD_UNDO_CHANGES);
    QApplication::processEvents();
    EXPECT_FALSE(page->IsChecked(ID_SOUND));
    Save();
    TurnTo(DLG_RESTART);
    EXPECT_EQ(StoredByte("PARMS"), -1);
    EXPECT_EQ(gParms, 0x06);
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(SystemConfigTest, BlockedQueueOptionAsEachStoredValueShowsIt) {
    struct Row {
        uint8_t restart;
        int checked;
    };
    // 0x00 acts as Add To Job Queue, so it shows as that button.
    const Row rows[] = {{0x40, ID_IGNORE_NO_RESET}, {0x80, ID_IGNORE_RESET}, {0xC0, ID_ADD_TO_JOB_QUEUE},
                        {0x00, ID_ADD_TO_JOB_QUEUE}, {0x14, ID_ADD_TO_JOB_QUEUE}};
    for (const Row& row : rows) {
        gRestart = row.restart;
        NotebookPage* page = TurnTo(DLG_PREFERENCES_2);
        for (int id : {ID_IGNORE_NO_RESET, ID_IGNORE_RESET, ID_ADD_TO_JOB_QUEUE}) {
            EXPECT_EQ(page->IsChecked(id), id == row.checked) << int(row.restart) << " " << id;
        }
        TurnTo(DLG_TIMERS);   // a page turned from without a change writes nothing
    }
    EXPECT_EQ(StoredByte("RESTART"), -1);
    EXPECT_EQ(gRestart, 0x14);
}

TEST_F(SystemConfigTest, LogSizeAnsweredYesStartsALogOfTheNewSize) {
    WriteLogLine("a line before");
    NotebookPage* page = TurnTo(DLG_PREFERENCES_2);
    MoveSlider(page, ID_LOG_SIZE_SLIDER, 63);
    EXPECT_EQ(page->ControlText(ID_LOG_SIZE_FIELD), "64");
    pm_.AnswerBox(kBoxYes);
    Save();
    ASSERT_EQ(pm_.Boxes().size(), 1u);
    EXPECT_EQ(pm_.Boxes()[0].text,
              "If you change the log size now, the log will be refreshed. Do you want to change the log size now anyway?");
    EXPECT_EQ(pm_.Boxes()[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(gLogSize, 63u);
    EXPECT_EQ(StoredUlong("LOG SIZE"), 63);
    EXPECT_EQ(LogTexts(), (Texts{"On-line log size changed to 64K"}));
    EXPECT_EQ(gOnlineLogSize, 64u * 1024u);
    EXPECT_EQ(StatusLine(6), "On-line log size: 64K");
    EXPECT_EQ(StoredByte("RESTART"), -1);   // the option was not touched
    TurnTo(DLG_TIMERS);
    EXPECT_EQ(pm_.Boxes().size(), 1u);   // nothing pending: no second question
}

TEST_F(SystemConfigTest, LogSizeAnsweredNoKeepsTheLogAndAsksAgain) {
    WriteLogLine("a line before");
    NotebookPage* page = TurnTo(DLG_PREFERENCES_2);
    MoveSlider(page, ID_LOG_SIZE_SLIDER, 15);
    ASSERT_EQ(page->ClickControl(ID_IGNORE_RESET), 0);
    pm_.AnswerBox(kBoxNo);
    Save();
    EXPECT_EQ(gLogSize, 3u);
    EXPECT_EQ(StoredUlong("LOG SIZE"), -1);
    EXPECT_EQ(LogTexts(), (Texts{"a line before", "Preferences II modified"}));
    EXPECT_EQ(StoredByte("RESTART"), 0x94);   // the option of the same save is written
    EXPECT_EQ(page->ControlText(ID_LOG_SIZE_FIELD), "16");
    pm_.AnswerBox(kBoxNo);
    Save();
    EXPECT_EQ(pm_.Boxes().size(), 2u);
    EXPECT_EQ(LogTexts().size(), 2u);
    // Closing the notebook asks once more; No closes it all the same and drops the size.
    pm_.AnswerBox(kBoxNo);
    frame_->close();
    EXPECT_EQ(pm_.Boxes().size(), 3u);
    EXPECT_EQ(gLogSize, 3u);
}

// One save rule for the whole notebook: leaving a page saves it, and Esc closes the notebook
// as its Close does, saving the pending changes of the page on top without a question.
TEST_F(SystemConfigTest, EscSavesThePendingChangesAsCloseDoes) {
    MainWindowStandIn main;
    SetMainWindowHandle(main.Handle());
    NotebookPage* page = TurnTo(DLG_PREFERENCES_2);
    ASSERT_EQ(page->ClickControl(ID_IGNORE_NO_RESET), 0);
    QTest::keyClick(page->ControlById(ID_IGNORE_NO_RESET), Qt::Key_Escape);
    EXPECT_TRUE(pm_.Boxes().empty());
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].msg, UM_CLOSE_NOTEBOOK);
    EXPECT_EQ(main.received[0].mp1, 545u);
    EXPECT_EQ(gRestart & BLOCKED_QUEUE_MASK, BLOCKED_QUEUE_IGNORE_NO_RESET);
    EXPECT_EQ(StoredByte("RESTART"), gRestart);
    EXPECT_EQ(LogTexts(), (Texts{"Preferences II modified"}));
    SetMainWindowHandle(0);
}

}  // namespace
