// The notebook window and the Timers page: the six tabs with their status lines, a page that
// shows the live settings each time it is turned to, the page left saving without a question,
// the close that saves the current page and tells the main window, Default and Undo posted to
// the page on top, each interval with its key, log line, status line and semaphore, and F1.
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "platform/pm/help.h"
#include "platform/pm/qel_dialog.h"
#include "sysconfig_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// Stands in for the main window: keeps the user messages sent to it.

TEST_F(SystemConfigTest, SixTabsAndTheFirstPageShowsTheLiveSettings) {
    QTabWidget* tabs = window_->NotebookControl()->Tabs();
    ASSERT_EQ(tabs->count(), 6);
    const char* const tabTexts[] = {"&Timers", "&Preferences I", "Pre&ferences II", "&Restart", "&Business Days", "&Snapshot"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tabs->tabText(i).toStdString(), tabTexts[i]);
    }
    EXPECT_EQ(window_->NotebookControl()->StatusLineText().toStdString(), "Set QEL Timers");
    EXPECT_TRUE(frame_->isVisible());
    NotebookPage* timers = window_->CurrentPage();
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(timers->ControlText(ID_CLOCK_CHECK_FIELD), "1:00");
    EXPECT_EQ(timers->focusWidget(), timers->ControlById(ID_FILE_CHECK_SLIDER));
    TurnTo(DLG_SNAPSHOT);
    EXPECT_EQ(window_->NotebookControl()->StatusLineText().toStdString(), "Set Snapshot Output Options");
    // A page turned to again shows the settings as they are now.
    gClockCheck = 5;
    EXPECT_EQ(TurnTo(DLG_TIMERS)->ControlText(ID_CLOCK_CHECK_FIELD), "3:00");
}

TEST_F(SystemConfigTest, ClockSliderToZeroSavedByThePageTurn) {
    NotebookPage* timers = window_->CurrentPage();
    MoveSlider(timers, ID_CLOCK_CHECK_SLIDER, 0);
    EXPECT_EQ(timers->ControlText(ID_CLOCK_CHECK_FIELD), "   0:30");
    EXPECT_EQ(gClockCheck, 1u);   // pending until the page saves
    EXPECT_EQ(StoredUlong("CLOCK CHECK"), -1);

    TurnTo(DLG_PREFERENCES_1);
    EXPECT_EQ(gClockCheck, 0u);
    EXPECT_EQ(StoredUlong("CLOCK CHECK"), 0);
    EXPECT_EQ(LogTexts(), (Texts{"Clock check interval changed to    0:30", "Timers modified"}));
    EXPECT_EQ(StatusLine(3), "Clock check interval:    0:30");
    EXPECT_EQ(clockDelay_.query(), 1u);
    EXPECT_EQ(fileDelay_.query(), 0u);
    EXPECT_TRUE(pm_.Boxes().empty());
    // Saving again with nothing pending does nothing.
    TurnTo(DLG_TIMERS);
    TurnTo(DLG_RESTART);
    EXPECT_EQ(LogTexts().size(), 2u);
}

TEST_F(SystemConfigTest, EachIntervalWithItsKeyStatusLineAndSemaphore) {
    struct Row {
        int slider;
        int position;
        const char* key;
        int statusLine;
        const char* status;
        const char* logLine;
        uint32_t clockPosts;
        uint32_t filePosts;
    };
    const Row rows[] = {
        {ID_CLOCK_CHECK_SLIDER, 19, "CLOCK CHECK", 3, "Clock check interval: 10:00", "Clock check interval changed to 10:00", 1, 0},
        {ID_FILE_CHECK_SLIDER, 4, "FILE CHECK", 4, "File check interval: 2:30", "File check interval changed to 2:30", 0, 1},
        {ID_IND_SESS_SLIDER, 2, "IND SESS CHECK", 5, "Independent Session check: 1:30",
         "Independent Session check interval changed to 1:30", 0, 0},
    };
    NotebookPage* timers = window_->CurrentPage();
    for (const Row& row : rows) {
        clockDelay_.reset();
        fileDelay_.reset();
        MoveSlider(timers, row.slider, row.position);
        Save();
        EXPECT_EQ(StoredUlong(row.key), row.position) << row.key;
        EXPECT_EQ(StatusLine(row.statusLine), row.status);
        const Texts log = LogTexts();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], row.logLine);
        EXPECT_EQ(log.back(), "Timers modified");
        EXPECT_EQ(clockDelay_.query(), row.clockPosts) << row.key;
        EXPECT_EQ(fileDelay_.query(), row.filePosts) << row.key;
    }
    EXPECT_EQ(gClockCheck, 19u);
    EXPECT_EQ(gFileCheck, 4u);
    EXPECT_EQ(gIndSessCheck, 2u);
}

TEST_F(SystemConfigTest, DefaultAndUndoGoToThePageOnTop) {
    gClockCheck = 7;
    gFileCheck = 8;
    TurnTo(DLG_RESTART);
    NotebookPage* timers = TurnTo(DLG_TIMERS);
    ASSERT_NE(timers, nullptr);
    // Default asks first, No being its default answer: No (or Enter) changes nothing.
    window_->Command(CMD_NOTEBOOK_DEFAULT);
    QApplication::processEvents();
    ASSERT_EQ(pm_.Boxes().size(), 1u);
    EXPECT_EQ(pm_.Boxes()[0].text,
              "Show the default settings on this page? They are saved when you leave the page or close the notebook; "
              "Undo Changes takes them back until then.");
    EXPECT_EQ(pm_.Boxes()[0].defaultButton, 2);
    EXPECT_EQ(timers->ControlText(ID_CLOCK_CHECK_FIELD), "4:00");
    pm_.AnswerBox(kBoxYes);
    window_->Command(CMD_NOTEBOOK_DEFAULT);
    EXPECT_EQ(timers->ControlText(ID_CLOCK_CHECK_FIELD), "4:00");   // posted, not taken yet
    QApplication::processEvents();
    EXPECT_EQ(timers->ControlText(ID_CLOCK_CHECK_FIELD), "1:00");
    EXPECT_EQ(timers->ControlText(ID_FILE_CHECK_FIELD), "1:00");
    window_->Command(CMD_UNDO_CHANGES);
    QApplication::processEvents();
    EXPECT_EQ(timers->ControlText(ID_CLOCK_CHECK_FIELD), "4:00");
    Save();   // Undo cleared every flag: nothing is written
    EXPECT_EQ(StoredUlong("CLOCK CHECK"), -1);
    pm_.AnswerBox(kBoxYes);
    window_->Command(CMD_NOTEBOOK_DEFAULT);
    QApplication::processEvents();
    Save();   // Default set every flag
    EXPECT_EQ(StoredUlong("CLOCK CHECK"), 1);
    EXPECT_EQ(StoredUlong("FILE CHECK"), 1);
    EXPECT_EQ(StoredUlong("IND SESS CHECK"), 1);
    EXPECT_EQ(clockDelay_.query(), 1u);
    EXPECT_EQ(fileDelay_.query(), 1u);
}

TEST_F(SystemConfigTest, CloseSavesTheCurrentPageAndTellsTheMainWindow) {
    MainWindowStandIn main;
    SetMainWindowHandle(main.Handle());
    MoveSlider(window_->CurrentPage(), ID_CLOCK_CHECK_SLIDER, 3);
    frame_->close();
    SetMainWindowHandle(0);
    EXPECT_EQ(StoredUlong("CLOCK CHECK"), 3);
    EXPECT_EQ(StatusLine(3), "Clock check interval: 2:00");
    EXPECT_EQ(clockDelay_.query(), 1u);
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].msg, UM_CLOSE_NOTEBOOK);
    EXPECT_EQ(main.received[0].mp1, 545u);
    EXPECT_TRUE(pm_.Boxes().empty());
}

TEST_F(SystemConfigTest, F1OnAPageShowsTheNotebooksHelpPanel) {
    NotebookPage* page = TurnTo(DLG_RESTART);
    QTest::keyClick(page->ControlById(ID_SAVE_JOB_QUEUES), Qt::Key_F1);
    EXPECT_EQ(DisplayedHelpPanel(), 1140);
    CloseHelpViewer();
}

}  // namespace
