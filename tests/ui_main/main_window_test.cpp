// The main window driven by command id and by its keys, on Qt's offscreen platform with
// scripted boxes: the console toggles with their PARMS bits and log lines, the Exit question,
// tiling, rescaling, scrolling, Clear Window, the font, the logo, the notebooks' commands and
// a stop request that arrives while a dialog is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/log/object_window.h"
#include "engine/log/reports.h"
#include "engine/qel.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/user_messages.h"
#include "platform/pm/editor.h"
#include "platform/pm/help.h"
#include "platform/pm/qel_dialog.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/profile.h"
#include "platform/stop_signal.h"
#include "tests/support/test_kit.h"
#include "tests/ui_main/definitions_fixture.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/main/console_window.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"

namespace {

using namespace std::chrono_literals;

// Drives a real main window by command ids, key and wheel events and posted messages, then checks
// the engine's globals, the profile, the log and the boxes that were asked for. The window is
// built on a test's first call of Main, so settings that its start reads have to be in place
// before that. Pump runs the event loop several rounds, because handling one event can post
// another. Boxes are answered from a script prepared beforehand, while modal dialogs are ended by
// timers started before the call that blocks. Many globals are shared by all tests and are put
// back by the fixture.
void Pump(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
    }
}

// The first 15 characters of a log line are the prefix before the message. An empty log gives an
// empty string, but a line shorter than 15 characters would make substr throw.
std::string LastLogText() {
    const std::vector<std::string> lines = OnlineLogLines();
    return lines.empty() ? std::string() : lines.back().substr(15);
}

// main_ is declared last and so would be destroyed first, before the profile, the scripted boxes
// and the workspace that it works with.
class MainWindowTest : public testing::Test {
protected:
    // Starts from the default settings, so a test can state its expectation as the defaults plus
    // the bits it changed. No window is made here, which leaves a test free to alter these globals
    // before its first Main().
    void SetUp() override {
        ResetEngineState();
        // Keeps the profile below the user's configuration directory inside the workspace, so the
        // logo test does not write to the settings of whoever runs it.
        setenv("XDG_CONFIG_HOME", ws_.configDir().c_str(), 1);
        ASSERT_EQ(chdir(ws_.dir().c_str()), 0);
        std::strcpy(gAppName, "QEL");
        ASSERT_EQ(profile_.Open(ws_.File("QEL.INI")), 0);
        gHini = &profile_;
        gParms = kDefaultParms;
        gParms2 = 0;
        gRestart = kDefaultRestart;
        // Clears the places left by an earlier test, so a console position seen later was put
        // there by the test itself or by a console that closed.
        for (int32_t& value : gConsoleCoordinates) {
            value = -1;
        }
        std::memset(gFontDlg, 0, sizeof gFontDlg);
    }
    // The window goes first, while the profile and the lists are still there for it. gHini is
    // cleared before the fixture destroys profile_, so the global is not left pointing at a dead
    // object.
    void TearDown() override {
        main_.reset();
        gHini = nullptr;
        uitest::ClearDefinitions();
        ReleaseOnlineLog();
    }

    // Builds the window once and returns the same one afterwards. A test that needs a second start
    // resets main_, changes the globals and calls this again.
    MainWindow& Main() {
        if (main_ == nullptr) {
            main_ = std::make_unique<MainWindow>(QStringLiteral("QEL for OS/2 - Version 3"));
            main_->resize(800, 600);
            main_->show();
            Pump();
        }
        return *main_;
    }

    // Makes the main client exactly cx by cy.
    void SizeClient(int cx, int cy) {
        // Resizes by the difference, since the window is larger than its client by the menu bar.
        // With a window of 800 by 600 and a client of 800 by 570, asking for 400 by 300 gives a
        // window of 400 by 330. The check at the end matters because a menu bar that wraps at a
        // small width would change that difference; a failure there leaves this helper but not the
        // calling test.
        const QSize client = Main().ClientSize();
        Main().resize(Main().width() + cx - client.width(), Main().height() + cy - client.height());
        Pump();
        ASSERT_EQ(Main().ClientSize(), QSize(cx, cy));
    }

    // Reads the byte back from the profile and not from gParms, so it shows that a change was
    // really written. A missing key fails the test and yields 0.
    uint8_t StoredParms() {
        uint8_t stored = 0;
        EXPECT_EQ(profile_.QueryData("QEL", "PARMS", &stored, 1), 0);
        return stored;
    }

    qeltest::Workspace ws_;
    ScriptedPmServices boxes_;
    Profile profile_;
    std::unique_ptr<MainWindow> main_;
};

// A dialog that only waits to be ended.
class WaitingDialog : public QelDialog {
public:
    using QelDialog::QelDialog;

protected:
    void ControlNotified(int, int) override {}
};

// One row of the toggle test: the command, the PARMS bit it must set, and the title and log texts
// that belong to the same console.
struct ConsoleCase {
    ConsoleKind console;
    int command;
    uint8_t bit;
    const char* title;
    const char* opened;
    const char* closed;
};

}  // namespace

TEST_F(MainWindowTest, ConsoleTogglesSetTheirBitsLogAndWriteParms) {
    // The bits are literals and not the PARMS constants, so a constant that moved to another bit
    // would fail here instead of quietly changing the stored byte.
    const ConsoleCase cases[] = {
        {ConsoleKind::Log, CMD_LOG_CONSOLE, 0x20, "QEL Log", "Log Window Opened.", "Log Window Closed."},
        {ConsoleKind::Status, CMD_STATUS_CONSOLE, 0x40, "QEL Status", "Status Window Opened.", "Status Window Closed."},
        {ConsoleKind::Running, CMD_RUNNING_CONSOLE, 0x80, "QEL Running Tasks", "Running Tasks Window Opened.",
         "Running Tasks Window Closed."},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.title);
        Main().Command(c.command);
        EXPECT_TRUE(Main().IsMenuItemChecked(c.command));
        EXPECT_TRUE(Main().IsConsoleOpen(c.console));
        ASSERT_NE(Main().ConsoleFrameOf(c.console), nullptr);
        EXPECT_EQ(Main().ConsoleFrameOf(c.console)->windowTitle().toStdString(), c.title);
        // Each round closes its console again, so the count goes from 0 to 1 and back and no more
        // than one bit is added to the defaults at a time.
        EXPECT_EQ(gConsoleCount, 1);
        EXPECT_EQ(gParms, kDefaultParms | c.bit);
        EXPECT_EQ(StoredParms(), kDefaultParms | c.bit);
        EXPECT_EQ(LastLogText(), c.opened);

        // The console is opened through Command but closed through its menu item, so both ways
        // into the same toggle are covered.
        Main().ChooseMenuItem(c.command);
        EXPECT_FALSE(Main().IsMenuItemChecked(c.command));
        EXPECT_EQ(Main().ConsoleFrameOf(c.console), nullptr);
        EXPECT_EQ(gConsoleCount, 0);
        EXPECT_EQ(gParms, kDefaultParms);
        EXPECT_EQ(StoredParms(), kDefaultParms);
        EXPECT_EQ(LastLogText(), c.closed);
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(MainWindowTest, LogConsoleIsRefusedWhileOnlineLoggingIsSuppressed) {
    gParms2 = PARMS2_NO_ONLINE_LOG;
    Main().Command(CMD_LOG_CONSOLE);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].title, "QEL Warning");
    EXPECT_EQ(boxes_.Boxes()[0].text,
              "On-line logging has been suppressed. To restore on-line logging, go to the 'Preferences I' page of the "
              "'System Configuration' Notebook from the 'Edit' menu.");
    // A refused open must leave no trace: the item stays unchecked, no console is counted and
    // PARMS keeps its defaults.
    EXPECT_FALSE(Main().IsMenuItemChecked(CMD_LOG_CONSOLE));
    EXPECT_EQ(gConsoleCount, 0);
    EXPECT_EQ(gParms, kDefaultParms);
}

TEST_F(MainWindowTest, ExitQuestionOnlyYesExits) {
    // The answers are No, Cancel and a box that could not be shown; none of them may start the
    // stop sequence. The child count alone changes the question.
    const struct {
        int32_t children;
        int32_t independent;
        int answer;
        const char* question;
    } cases[] = {
        {0, 0, MBID_NO, "Are you sure you want to exit?"},
        {1, 0, MBID_NO, "There are active child tasks. Are you sure you want to exit?"},
        {0, 2, MBID_NO, "Are you sure you want to exit?"},   // independent sessions do not count
        {0, 0, kBoxNotShown, "Are you sure you want to exit?"},
        {0, 0, MBID_CANCEL, "Are you sure you want to exit?"},
    };
    size_t asked = 0;
    for (const auto& c : cases) {
        gChildSessionCount = c.children;
        gIndependentSessionCount = c.independent;
        boxes_.AnswerBox(c.answer);
        Main().Command(CMD_EXIT);
        // The recorded boxes add up over the cases, so the expected number rises by one each
        // round; a case that asked twice or not at all fails here.
        ASSERT_EQ(boxes_.Boxes().size(), ++asked);
        EXPECT_EQ(boxes_.Boxes().back().text, c.question);
        EXPECT_EQ(boxes_.Boxes().back().buttons, BoxButtons::YesNo);
        EXPECT_FALSE(StopSequenceStarted()) << "answer " << c.answer;
    }
    // The counts were set by hand with no sessions behind them, so they go back to zero before the
    // window is taken down.
    gChildSessionCount = gIndependentSessionCount = 0;
}

TEST_F(MainWindowTest, EscF3AndAltF4LeadToTheExitQuestionAndAltLTogglesTheLog) {
    Main().activateWindow();
    // Qt matches shortcuts against the active window, so without this wait the keys could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    const QKeyCombination keys[] = {Qt::Key_Escape, Qt::Key_F3, Qt::ALT | Qt::Key_F4};
    for (const QKeyCombination key : keys) {
        // The answer has to be queued before the key is sent, because the box is asked and
        // answered while the key is being handled.
        boxes_.AnswerBox(MBID_NO);
        QTest::keyClick(&Main(), key.key(), key.keyboardModifiers());
        Pump();
    }
    ASSERT_EQ(boxes_.Boxes().size(), 3u);
    for (const BoxRequest& box : boxes_.Boxes()) {
        EXPECT_EQ(box.text, "Are you sure you want to exit?");
    }
    QTest::keyClick(&Main(), Qt::Key_L, Qt::AltModifier);
    Pump();
    EXPECT_TRUE(Main().IsConsoleOpen(ConsoleKind::Log));
    EXPECT_FALSE(StopSequenceStarted());
}

TEST_F(MainWindowTest, WideningTheClientRescalesEveryConsoleAndMinimiseRestoreChangesNothing) {
    // A client width of 400 makes the later factor a plain one: 600 / 400 = 1.5.
    SizeClient(400, 300);
    for (int command : {CMD_LOG_CONSOLE, CMD_STATUS_CONSOLE, CMD_RUNNING_CONSOLE}) {
        Main().Command(command);
    }
    Pump();
    const ConsoleKind all[] = {ConsoleKind::Log, ConsoleKind::Status, ConsoleKind::Running};
    ConsoleRect before[3];
    for (int i = 0; i < 3; ++i) {
        // FrameRect is given the client's height, so the value passed has to match the current
        // client; it stays 300 throughout this test.
        before[i] = Main().ConsoleFrameOf(all[i])->FrameRect(300);
        // The expected places come from TiledConsoleRect itself, so this shows that the consoles
        // use it. Literal tile rectangles are checked in the re-tiling test further down.
        EXPECT_EQ(before[i], TiledConsoleRect(all[i], 3, true, 400, 300));
    }
    // Move one away from the left edge so the factor shows on x too.
    Main().ConsoleFrameOf(ConsoleKind::Status)->SetFrameRect({10, 100, 200, 100}, 300);
    before[1] = {10, 100, 200, 100};

    SizeClient(600, 300);
    for (int i = 0; i < 3; ++i) {
        const ConsoleRect now = Main().ConsoleFrameOf(all[i])->FrameRect(300);
        // The scaled value is cut to a whole number, not rounded. Status at x 10 and width 200
        // goes to x 15 and width 300, while y and height stay, because the client's height has not
        // changed.
        EXPECT_EQ(now.x, static_cast<int32_t>(before[i].x * 1.5)) << i;
        EXPECT_EQ(now.cx, static_cast<int32_t>(before[i].cx * 1.5)) << i;
        EXPECT_EQ(now.y, before[i].y) << i;
        EXPECT_EQ(now.cy, before[i].cy) << i;
        // The rescaled places become the reference for the minimise and restore below.
        before[i] = now;
    }
    Main().showMinimized();
    Pump();
    Main().showNormal();
    Pump();
    // A different client size after the restore would call for a rescale of its own, so the
    // comparison below means something only if this holds.
    ASSERT_EQ(Main().ClientSize(), QSize(600, 300));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Main().ConsoleFrameOf(all[i])->FrameRect(300), before[i]) << i;
    }
}

TEST_F(MainWindowTest, TileWithOnlyRunningTasksOpenFillsTheClientAndMaximizeFillsItToo) {
    SizeClient(500, 360);
    Main().Command(CMD_TILE);   // nothing open: nothing happens
    Main().Command(CMD_RUNNING_CONSOLE);
    Pump();
    ConsoleFrame* running = Main().ConsoleFrameOf(ConsoleKind::Running);
    // Moves the console off its tiled place, so that Tile has something to do and the check cannot
    // pass by chance.
    running->SetFrameRect({5, 5, 220, 150}, 360);
    Main().Command(CMD_TILE);
    EXPECT_EQ(running->FrameRect(360), (ConsoleRect{0, 0, 500, 360}));
    // Set again before maximising, because this is the place that showNormal has to bring back at
    // the end.
    running->SetFrameRect({5, 5, 220, 150}, 360);
    running->showMaximized();
    Pump();
    EXPECT_EQ(running->geometry(), QRect(QPoint(0, 0), Main().ClientSize()));
    running->showNormal();
    Pump();
    EXPECT_EQ(running->FrameRect(360), (ConsoleRect{5, 5, 220, 150}));
}

// A console opened while others are open re-tiles them all, as Tile does, its stored place
// notwithstanding; the consoles reopened at the start keep their stored places.
TEST_F(MainWindowTest, AConsoleOpenedBesideOthersReTilesThemAll) {
    // The flag and the stored place must be set before SizeClient, which makes the window through
    // its first call of Main.
    gRestart = kDefaultRestart | RESTART_SAVE_ENVIRONMENT;
    const int32_t stored[4] = {40, 40, 200, 100};
    // The coordinates are one flat array with four values, x, y, width and height, for each
    // console's slot.
    std::memcpy(&gConsoleCoordinates[IdentityOf(ConsoleKind::Running).coordinateSlot * 4], stored, sizeof stored);
    SizeClient(600, 390);
    Main().Command(CMD_LOG_CONSOLE);
    Pump();
    Main().ConsoleFrameOf(ConsoleKind::Log)->SetFrameRect({30, 30, 250, 250}, 390);
    Main().Command(CMD_RUNNING_CONSOLE);
    Pump();
    // Two consoles share the height of 390 evenly, 195 each. Log had been moved by hand and
    // Running has a stored place of 40, 40, 200, 100; neither survives the tiling.
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Log)->FrameRect(390), (ConsoleRect{0, 195, 600, 195}));
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Running)->FrameRect(390), (ConsoleRect{0, 0, 600, 195}));
    Main().Command(CMD_STATUS_CONSOLE);
    Pump();
    // Three consoles get 390 / 3 = 130 each. Status takes the middle place although it was opened
    // last, so the order follows the kind of console and not the order of opening.
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Log)->FrameRect(390), (ConsoleRect{0, 260, 600, 130}));
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Status)->FrameRect(390), (ConsoleRect{0, 130, 600, 130}));
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Running)->FrameRect(390), (ConsoleRect{0, 0, 600, 130}));
}

TEST_F(MainWindowTest, ConsolesReopenedAtTheStartKeepTheirStoredPlaces) {
    gRestart = kDefaultRestart | RESTART_SAVE_ENVIRONMENT;
    // Both bits have to be set before the first Main(), since the window reopens the consoles
    // while it starts.
    gParms |= PARMS_LOG_CONSOLE_OPEN | PARMS_RUNNING_CONSOLE_OPEN;
    const int32_t log[4] = {10, 200, 300, 150};
    const int32_t running[4] = {320, 0, 250, 100};
    std::memcpy(&gConsoleCoordinates[IdentityOf(ConsoleKind::Log).coordinateSlot * 4], log, sizeof log);
    std::memcpy(&gConsoleCoordinates[IdentityOf(ConsoleKind::Running).coordinateSlot * 4], running, sizeof running);
    Main();
    Pump();
    ASSERT_TRUE(Main().IsConsoleOpen(ConsoleKind::Running));
    const int32_t clientCy = Main().ClientSize().height();
    // The stored Log console reaches from 200 to 200 + 150 = 350, so a lower client could not hold
    // it at its place.
    ASSERT_GE(clientCy, 350);
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Log)->FrameRect(clientCy), (ConsoleRect{10, 200, 300, 150}));
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Running)->FrameRect(clientCy), (ConsoleRect{320, 0, 250, 100}));
}

// The whole menu bar against its definition: each submenu's items in order with their ids,
// texts, keys and the separators between them.
TEST_F(MainWindowTest, TheMenuBarHoldsItsItemsKeysAndSeparators) {
    // One line per item: "id text key", "-" for a separator.
    const std::vector<std::pair<int, std::vector<std::string>>> expected = {
        {MENU_FILE, {"521 Log ~File... Alt+F", "507 Log ~Comment... Alt+C"}},
        {MENU_EDIT,
         {"501 ~Holidays... Ctrl+H", "503 ~Events... Ctrl+E", "512 Ta~sks... Ctrl+T", "527 Job ~Queues... Ctrl+Q", "-",
          "538 Queue Contro~l... Ctrl+L", "-", "508 System ~Configuration... Ctrl+C"}},
        {MENU_REPORTS, {"506 ~Holidays Alt+H", "504 ~Events Alt+E", "515 Tas~ks Alt+K", "528 Job ~Queues Alt+Q"}},
        {MENU_CONSOLE,
         {"524 ~Tile Alt+T", "-", "516 ~Log Alt+L", "517 ~Status Alt+S", "511 ~Running Tasks Alt+R", "-",
          "537 ~Set Console Font... Ctrl+F"}},
        {MENU_SIGNAL_EVENTS,
         {"513 ~Signal Event... Ctrl+S", "530 Reset E~vent... Ctrl+V", "-", "540 Si~gnal Task... Ctrl+G",
          "531 Reset T~ask... Ctrl+A", "-", "541 S~ignal Event for Task... Ctrl+I",
          "532 ~Reset Event for Task... Ctrl+R"}},
        {MENU_HELP,
         {"519 ~Help for help...", "32785 ~Extended help...", "32786 ~Keys help...", "32787 Help ~index...", "-",
          "500 About... Alt+A"}},
    };
    Main();
    for (const auto& [menuId, items] : expected) {
        // The submenus carry their menu id as object name, which is how they can be found from
        // outside the window.
        const auto* menu = Main().findChild<QMenu*>(QString::number(menuId));
        ASSERT_NE(menu, nullptr) << menuId;
        std::vector<std::string> actual;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                actual.push_back("-");
                continue;
            }
            int id = -1;
            // The window maps ids to actions but not back, so the ids are tried one after another
            // until one yields this action. An action without an id ends as -1 and shows up as
            // such in the comparison.
            for (int candidate = 0; candidate < 0x10000 && id < 0; ++candidate) {
                if (Main().MenuItem(candidate) == action) id = candidate;
            }
            // The expected texts mark mnemonics with a tilde, while Qt's action texts use an
            // ampersand, so the text is converted before it is compared. An item without a
            // shortcut ends after its text.
            std::string line = std::to_string(id) + " " + MnemonicTextFromQt(action->text());
            const std::string key = action->shortcut().toString().toStdString();
            if (!key.empty()) line += " " + key;
            actual.push_back(line);
        }
        EXPECT_EQ(actual, items) << menuId;
    }
}

TEST_F(MainWindowTest, HelpIndexShowsTheIndexOfEveryPanel) {
    Main().Command(CMD_HELP_INDEX);
    EXPECT_EQ(DisplayedHelpPanel(), kHelpIndexShown);
    // The viewer is still open on the index here, so this also shows that a later request replaces
    // what it displays.
    Main().Command(CMD_EXTENDED_HELP);
    EXPECT_EQ(DisplayedHelpPanel(), 1110);
    // The displayed panel is not part of the fixture, so it is closed here and not carried into
    // the next test.
    CloseHelpViewer();
}

TEST_F(MainWindowTest, AReopenedConsoleTakesThePlaceStoredAtItsClose) {
    gRestart = kDefaultRestart | RESTART_SAVE_ENVIRONMENT;
    SizeClient(500, 400);
    Main().Command(CMD_STATUS_CONSOLE);
    Pump();
    Main().ConsoleFrameOf(ConsoleKind::Status)->SetFrameRect({20, 30, 250, 120}, 400);
    // The same command closes the console, and that close is what writes the coordinates read back
    // below.
    Main().Command(CMD_STATUS_CONSOLE);
    int32_t stored[16] = {};
    // The key holds all 16 values, four for each of four slots. Status has slot 2, so its values
    // start at 2 * 4 = 8.
    ASSERT_EQ(profile_.QueryData("QEL", "CONSOLE COORDINATES", stored, sizeof stored), 0);
    EXPECT_EQ(stored[8], 20);
    EXPECT_EQ(stored[9], 30);
    EXPECT_EQ(stored[10], 250);
    EXPECT_EQ(stored[11], 120);
    // Status is the sole console at this point. With another one open it would be tiled instead of
    // taking its stored place.
    Main().Command(CMD_STATUS_CONSOLE);
    Pump();
    EXPECT_EQ(Main().ConsoleFrameOf(ConsoleKind::Status)->FrameRect(400), (ConsoleRect{20, 30, 250, 120}));
}

TEST_F(MainWindowTest, PagingDownPastTheEndStopsWithOneEmptyLineBelowTheLast) {
    uitest::FillDefinitions();
    SizeClient(600, 400);
    Main().Command(CMD_STATUS_CONSOLE);
    Pump();
    Main().Client()->setActiveSubWindow(Main().ConsoleFrameOf(ConsoleKind::Status));
    ConsoleClient* status = Main().ConsoleClientOf(ConsoleKind::Status);
    // Repaints first, so that the line count and the number of lines that fit are those of the
    // console as it stands now.
    status->Repaint();
    const int32_t count = static_cast<int32_t>(status->Lines().size());
    const int32_t fit = status->LinesThatFit();
    ASSERT_GT(fit, 0);
    ASSERT_LT(fit, count) << "the fixture must not fit in the console";
    QTest::keyClick(status, Qt::Key_Down);
    EXPECT_EQ(status->TopLine(), 1);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(status, Qt::Key_PageDown);
    }
    status->Repaint();
    EXPECT_EQ(status->TopLine(), count - fit + 1);
    QTest::keyClick(status, Qt::Key_Home);   // no Home handling
    EXPECT_EQ(status->TopLine(), count - fit + 1);
}

TEST_F(MainWindowTest, ClearWindowLeavesTheLineThatReportsIt) {
    WriteLogLine("First.");
    WriteLogLine("Second.");
    Main().Command(CMD_LOG_CONSOLE);
    Pump();
    ConsoleClient* log = Main().ConsoleClientOf(ConsoleKind::Log);
    ASSERT_EQ(log->ClickControl(CONSOLE_CLEAR_WINDOW), 0);
    const std::vector<std::string> lines = log->Lines();
    // The two earlier lines are gone but the report is there, so it has to be logged after the
    // clearing and not before.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(15), "On-line log cleared.");
}

TEST_F(MainWindowTest, SnapShotPressedTwiceQuicklyWritesTwoSnapshots) {
    uitest::FillDefinitions();
    std::snprintf(gSnapshotStatusFileName, kFileNameSize, "%s", ws_.File("QELSTA.SNP").c_str());
    WorkerThread objectWindow;
    ASSERT_EQ(objectWindow.start(ObjectWindowThread), THREAD_STARTED);
    // Posting succeeds only once the thread is ready to take messages, so message 0 is posted
    // until one is accepted. Without the wait an early click could find no receiver.
    ASSERT_TRUE(qeltest::WaitUntil([] { return PostObjectWindowMessage(0) == 0; }, 30s));
    Main().Command(CMD_STATUS_CONSOLE);
    Pump();
    ConsoleClient* status = Main().ConsoleClientOf(ConsoleKind::Status);
    status->ClickControl(CONSOLE_SNAP_SHOT);
    status->ClickControl(CONSOLE_SNAP_SHOT);
    // The clicks merely post their requests. Stopping and joining the thread before the file is
    // read makes sure that both have been dealt with.
    objectWindow.requestStop();
    ASSERT_TRUE(objectWindow.join(30s));
    std::string once;
    for (const std::string& line : BuildStatusLines(StatusLinesFor::Snapshot)) {
        once += line + "\r\n";
    }
    // The second snapshot must be appended to the first: neither replacing it nor dropping the
    // second click would give the text twice.
    EXPECT_EQ(qeltest::ReadText(gSnapshotStatusFileName), once + once);
}

TEST_F(MainWindowTest, ChosenConsoleFontIsKeptInFontdlgOnlyOnOk) {
    gRestart = kDefaultRestart | RESTART_SAVE_ENVIRONMENT;
    Main();
    boxes_.AnswerFontDialog(kDialogCancel);
    Main().Command(CMD_SET_CONSOLE_FONT);
    uint8_t stored[kFontDlgSize] = {};
    // A missing key, and not merely an unchanged value, shows that Cancel wrote nothing at all.
    ASSERT_EQ(profile_.QueryData("QEL", "FONTDLG", stored, sizeof stored), PROFILE_KEY_MISSING);
    EXPECT_EQ(gFontDlg[0], 0);

    // The size is in tenths of a point, so 120 is 12 points, and a weight of 700 is bold, which
    // the console font is asked for at the end.
    const FontRecord chosen = MakeFontRecord("Monospace", 120, 700, false);
    boxes_.AnswerFontDialog(kDialogOk, chosen);
    Main().Command(CMD_SET_CONSOLE_FONT);
    ASSERT_EQ(boxes_.FontDialogTitles().size(), 2u);
    EXPECT_EQ(boxes_.FontDialogTitles()[0], "QEL Console Window Font Selection");
    ASSERT_EQ(profile_.QueryData("QEL", "FONTDLG", stored, sizeof stored), 0);
    FontRecord read{};
    ASSERT_EQ(FontRecordFromBytes(stored, &read), 0);
    EXPECT_STREQ(read.familyName, "Monospace");
    EXPECT_EQ(read.pointSizeTenths, 120);
    EXPECT_EQ(ConsoleFont().bold(), true);
}

TEST_F(MainWindowTest, LogoShowsOnlyForADisplayTimeAboveZero) {
    const struct {
        const char* value;   // nullptr: the key is missing
        bool shown;
    } cases[] = {{nullptr, false}, {"0", false}, {"-5", false}, {"150", true}};
    // The user's profile lies in this directory of the workspace, which has to exist before the
    // profile can be written.
    ASSERT_EQ(mkdir((ws_.configDir() + "/qel").c_str(), 0700), 0);
    for (const auto& c : cases) {
        Profile user;
        ASSERT_EQ(user.Open(UserSystemProfilePath()), 0);
        if (c.value != nullptr) {
            ASSERT_EQ(user.WriteString("PM_ControlPanel", "LogoDisplayTime", c.value), 0);
        } else {
            // Success is expected here even though the first case has not written the key before.
            ASSERT_EQ(user.DeleteKey("PM_ControlPanel", "LogoDisplayTime"), 0);
        }
        // LogosShown is a running total, so each case looks at its difference and does not depend
        // on the tests before it.
        const int logosBefore = LogosShown();
        QElapsedTimer clock;
        clock.start();
        // The logo belongs to the window's start, so the old window has to go before the new
        // setting can show.
        main_.reset();
        Main();   // a new main window runs its UM_INIT
        EXPECT_EQ(LogosShown() - logosBefore, c.shown ? 1 : 0) << (c.value ? c.value : "missing");
        if (c.shown) {
            // The clock starts before the window is built, so 150 ms is a lower limit and a slow
            // start cannot break the check.
            EXPECT_GE(clock.elapsed(), 150) << "the logo stays its display time";
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "and then closes by itself";
        }
    }
}

TEST_F(MainWindowTest, ScheduleTaskWithoutJobQueuesWarnsAndLeavesItsItem) {
    Main().Command(CMD_SCHEDULE_TASK);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text,
              "There are no Job Queues defined. You must define at least one Job Queue before you can define a task.");
    // The command gives up before any notebook opens, so its menu item must neither be greyed nor
    // checked.
    EXPECT_TRUE(Main().IsMenuItemEnabled(CMD_SCHEDULE_TASK));
    EXPECT_FALSE(Main().IsMenuItemChecked(CMD_SCHEDULE_TASK));
}

TEST_F(MainWindowTest, HolidaysAndEventsCommandsOpenTheirDialogs) {
    Main();
    for (int command : {CMD_HOLIDAYS, CMD_EVENTS}) {
        std::string title;
        // Command does not return while the dialog is open, so the timer is set first and fires
        // inside the dialog's own loop, where the active modal widget is the dialog under test.
        QTimer::singleShot(0, [&title] {
            auto* dialog = dynamic_cast<QelDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            title = dialog->windowTitle().toStdString();
            dialog->DismissDialog(551);
        });
        // Steps in if the first timer fired before the dialog was up. It lives for one round of
        // the loop, so it cannot close the dialog of the next command.
        QTimer fallback;   // never waits forever
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] {
            if (auto* dialog = dynamic_cast<QelDialog*>(QApplication::activeModalWidget())) dialog->DismissDialog(551);
        });
        fallback.start(3000);
        Main().Command(command);
        EXPECT_EQ(title, command == CMD_HOLIDAYS ? "QEL for OS/2 - Define Holidays (Add)"
                                                 : "QEL for OS/2 - Define Events (Add)");
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(MainWindowTest, StopRequestDuringADialogEndsTheDialogFirstThenStops) {
    Main();
    // Starts as true, the failing value, so the test cannot pass if the code after the dialog is
    // not reached.
    bool stoppedInsideTheDialog = true;
    int result = -1;
    // Runs the dialog from a timer, so that its modal loop is nested in the event loop that
    // WaitUntil turns below. The stop can then be seen to wait until the inner loop has been left.
    QTimer::singleShot(0, [&] {
        WaitingDialog dialog(&Main());
        QTimer::singleShot(20, [] { PostUserMessage(MainWindowHandle(), UserMessage{UM_STOP, 0, 0, {}}); });
        // The dialog is the timer's context object, so Qt drops the timer together with the
        // dialog. A result of 99 would tell that the stop request did not end it.
        QTimer::singleShot(3000, &dialog, [&dialog] { dialog.DismissDialog(99); });   // never waits forever
        result = dialog.RunModal();
        // Read directly after RunModal returns and before control goes back to the outer loop,
        // which is the moment at which the stop must not yet have started.
        stoppedInsideTheDialog = StopSequenceStarted();
    });
    // This loop handles the events that carry out the stop once the dialog is gone, and it gives
    // up after 30 seconds.
    ASSERT_TRUE(qeltest::WaitUntil(
        [] {
            QApplication::processEvents();
            return StopSequenceStarted();
        },
        30s));
    EXPECT_EQ(result, 0) << "the dialog ended as cancelled";
    EXPECT_FALSE(stoppedInsideTheDialog) << "the stop ran after the dialog's loop was left";
}

TEST_F(MainWindowTest, ConsolesOpenAtTheLastExitReopenAtInitWhenTheEnvironmentIsKept) {
    const struct {
        uint8_t restart;
        bool reopened;
    } cases[] = {{kDefaultRestart, true}, {kDefaultRestart & ~RESTART_SAVE_ENVIRONMENT, false}};
    for (const auto& c : cases) {
        main_.reset();
        gRestart = c.restart;
        // The Status bit is left out, so Status must stay closed in both cases even though the
        // other two consoles are marked open.
        gParms = kDefaultParms | PARMS_LOG_CONSOLE_OPEN | PARMS_RUNNING_CONSOLE_OPEN;
        Main();
        Pump();
        EXPECT_EQ(Main().IsConsoleOpen(ConsoleKind::Log), c.reopened);
        EXPECT_FALSE(Main().IsConsoleOpen(ConsoleKind::Status));
        EXPECT_EQ(Main().IsConsoleOpen(ConsoleKind::Running), c.reopened);
        // The count is expected to be 0 in the second case, so destroying the first window must
        // also have taken its two consoles off the count.
        EXPECT_EQ(gConsoleCount, c.reopened ? 2 : 0);
    }
}

// The Log console opens on its newest line, follows new lines while its view is at the end,
// stays where the user scrolled to otherwise, and follows again once scrolled back to the end.
TEST_F(MainWindowTest, TheLogConsoleShowsItsNewestLineAndFollowsWhileAtTheEnd) {
    SizeClient(600, 300);
    // More lines than a client 300 high can show, so that the newest line and the top of the log
    // cannot both be in view.
    for (int i = 0; i < 60; ++i) {
        WriteLogLine(("Before " + std::to_string(i)).c_str());
    }
    Main().Command(CMD_LOG_CONSOLE);
    Pump();
    ConsoleClient* log = Main().ConsoleClientOf(ConsoleKind::Log);
    log->Repaint();
    auto lastShown = [log] { return log->TopLine() + log->LinesThatFit() - 1; };
    auto lastIndex = [log] { return static_cast<int32_t>(log->Lines().size()) - 1; };
    ASSERT_LT(log->LinesThatFit(), lastIndex());
    EXPECT_EQ(lastShown(), lastIndex()) << "opened on the newest line";
    for (int i = 0; i < 20; ++i) {
        WriteLogLine(("Line " + std::to_string(i)).c_str());
    }
    Pump();
    log->Repaint();
    EXPECT_EQ(lastShown(), lastIndex()) << "followed the new lines";
    log->VerticalScroll(SB_PAGEUP);
    log->Repaint();
    // Taken after the repaint, so it is the settled position that the new line must leave alone.
    const int32_t top = log->TopLine();
    WriteLogLine("While scrolled up.");
    Pump();
    log->Repaint();
    EXPECT_EQ(log->TopLine(), top) << "a view away from the end stays";
    // Ten pages are more than the single page scrolled up, so the view ends at its lowest
    // position.
    for (int i = 0; i < 10; ++i) log->VerticalScroll(SB_PAGEDOWN);
    log->Repaint();
    WriteLogLine("At the end again.");
    Pump();
    log->Repaint();
    // Not an exact match, because paging to the end may leave one empty row below the last line,
    // which puts lastShown one past lastIndex.
    EXPECT_GE(lastShown(), lastIndex()) << "followed again";
}

TEST_F(MainWindowTest, AboutBoxClosesOnEscF3AndAltF4AndTheButton) {
    Main();
    const int logosBefore = LogosShown();
    const QKeyCombination keys[] = {Qt::Key_Escape, Qt::Key_F3, Qt::ALT | Qt::Key_F4, Qt::Key_Return};
    for (const QKeyCombination key : keys) {
        // Started before RunAboutDialog, which blocks until the box closes; the key is thus sent
        // from inside the box's loop. A failed assertion here leaves the lambda and not the test.
        QTimer::singleShot(10, [key] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, key.key(), key.keyboardModifiers());
        });
        QTimer::singleShot(3000, [] {
            if (auto* box = dynamic_cast<AboutDialog*>(QApplication::activeModalWidget())) {
                box->DismissDialog(99);   // never waits forever
            }
        });
        LogoParams params;
        // All four keys must give the button's result, 551. The fallback would give 99 and so be
        // told apart.
        EXPECT_EQ(RunAboutDialog(&params, &Main()), 551) << QKeySequence(key).toString().toStdString();
        EXPECT_NE(params.dialog, 0u) << "the dialog filled in its handle";
    }
    EXPECT_EQ(LogosShown() - logosBefore, 0) << "the About box is no logo and does not close by itself";
}

// The mouse wheel scrolls every console as the arrow keys do, three lines a notch.
TEST_F(MainWindowTest, TheWheelScrollsEveryConsole) {
    uitest::FillDefinitions();
    // Adds to what FillDefinitions made, so it has to come second. The Status and Running Tasks
    // consoles need these lines to have anything to scroll.
    uitest::AddManyLines(60);
    for (int i = 0; i < 100; ++i) {
        std::string line = "line ";
        line += std::to_string(i);
        WriteLogLine(line.c_str());
    }
    SizeClient(600, 300);
    for (ConsoleKind console : {ConsoleKind::Log, ConsoleKind::Status, ConsoleKind::Running}) {
        SCOPED_TRACE(IdentityOf(console).title);
        Main().Command(IdentityOf(console).toggleCommand);
        Pump();
        ConsoleClient* client = Main().ConsoleClientOf(console);
        ASSERT_NE(client, nullptr);
        client->Repaint();
        // Leaves enough lines out of view for a top line of 10; otherwise the slider request below
        // would stop short.
        ASSERT_LT(client->LinesThatFit() + 10, static_cast<int32_t>(client->Lines().size()));
        client->VerticalScroll(SB_SLIDERPOSITION, 11);   // top line 10
        client->Repaint();
        ASSERT_EQ(client->TopLine(), 10);
        // The event is sent to the child in the middle of the console, since that is the widget a
        // real wheel event would reach first.
        QWidget* text = client->childAt(client->rect().center());
        ASSERT_NE(text, nullptr);
        // Qt gives wheel angles in eighths of a degree, and a usual notch is 15 degrees, so 120.
        // At three lines a notch, one line is worth 40. The pixel distance is left empty, so the
        // angle alone decides.
        auto turn = [&](int eighths) {
            const QPointF at(text->width() / 2.0, text->height() / 2.0);
            QWheelEvent wheel(at, text->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(text, &wheel);
            client->Repaint();
        };
        turn(-120);   // one notch towards the user: down
        EXPECT_EQ(client->TopLine(), 13);
        turn(240);    // two notches up
        EXPECT_EQ(client->TopLine(), 7);
        turn(-20);    // part of a notch scrolls nothing yet ...
        EXPECT_EQ(client->TopLine(), 7);
        // The two parts add up to -40, exactly one line, so the top line goes from 7 to 8. The
        // rest of the first turn therefore has to be remembered between events.
        turn(-20);    // ... until it makes up a line
        EXPECT_EQ(client->TopLine(), 8);
        // Closes the console before the next one opens, which would otherwise re-tile both and
        // leave each fewer rows.
        Main().Command(IdentityOf(console).toggleCommand);
        Pump();
    }
}

// F1 while a menu item is highlighted shows that item's panel and closes the menu; the table
// holds every item of the menu bar.
TEST_F(MainWindowTest, F1OnAHighlightedMenuItemShowsThatItemsPanel) {
    // Holds the 28 items of the six submenus, one row each, with 0 for the items of the Help menu
    // other than About.
    const struct {
        int id;
        int panel;
    } kPanels[] = {
        {CMD_LOG_FILE, 1178},           {CMD_LOG_COMMENT, 1179},       {CMD_HOLIDAYS, 1184},
        {CMD_EVENTS, 1186},             {CMD_SCHEDULE_TASK, 1119},     {CMD_JOB_QUEUES, 1111},
        {CMD_QUEUE_CONTROL, 1112},      {CMD_SYSTEM_CONFIGURATION, 1140},
        {CMD_REPORT_HOLIDAYS, 1183},    {CMD_REPORT_EVENTS, 1185},     {CMD_REPORT_TASKS, 1174},
        {CMD_REPORT_JOB_QUEUES, 1157},  {CMD_TILE, 1108},              {CMD_LOG_CONSOLE, 1105},
        {CMD_STATUS_CONSOLE, 1106},     {CMD_RUNNING_CONSOLE, 1107},   {CMD_SET_CONSOLE_FONT, 1109},
        {CMD_SIGNAL_EVENT, 1177},       {CMD_RESET_EVENT, 1151},       {CMD_SIGNAL_TASK, 1152},
        {CMD_RESET_TASK, 1153},         {CMD_SIGNAL_TASK_EVENT_LINK, 1154},
        {CMD_RESET_TASK_EVENT_LINK, 1155},
        // The Help menu's items have the panel on using help; About the main window's.
        {CMD_HELP_FOR_HELP, 0},         {CMD_EXTENDED_HELP, 0},        {CMD_KEYS_HELP, 0},
        {CMD_HELP_INDEX, 0},            {CMD_ABOUT, 1110},
    };
    // The menu bar's submenus are named by their ids.
    std::vector<QMenu*> menus;
    for (int id : {MENU_FILE, MENU_EDIT, MENU_REPORTS, MENU_CONSOLE, MENU_SIGNAL_EVENTS, MENU_HELP}) {
        menus.push_back(Main().findChild<QMenu*>(QString::number(id)));
        ASSERT_NE(menus.back(), nullptr) << id;
    }
    int items = 0;
    for (QMenu* menu : menus) {
        for (QAction* action : menu->actions()) items += action->isSeparator() ? 0 : 1;
    }
    // Makes the table complete: a new menu item without a row here fails, even if all the existing
    // rows still match.
    EXPECT_EQ(items, static_cast<int>(std::size(kPanels)));
    for (const auto& row : kPanels) {
        SCOPED_TRACE(row.id);
        QAction* item = Main().MenuItem(row.id);
        ASSERT_NE(item, nullptr);
        QMenu* menu = nullptr;
        for (QMenu* candidate : menus) {
            if (candidate->actions().contains(item)) menu = candidate;
        }
        ASSERT_NE(menu, nullptr);
        // popup returns at once, where exec would block the test until the menu closed.
        menu->popup(Main().mapToGlobal(QPoint(20, 20)));
        Pump();
        // Highlights the item without choosing it, so its command does not run and F1 finds it as
        // the active one.
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_F1);
        EXPECT_EQ(DisplayedHelpPanel(), row.panel);
        EXPECT_FALSE(menu->isVisible());
        // Closed after each row, so that a panel left from the row before cannot satisfy the next
        // check.
        CloseHelpViewer();
    }
}

// A report that no editor can show says where it was written, in a box and in the log.
TEST_F(MainWindowTest, AReportNoEditorCanShowSaysWhereItWasWritten) {
    const std::string path = ws_.File("HOLIDAY.RPT");
    boxes_.AnswerEditor(kEditorNoProgram);
    // The report itself succeeds with 0 even though no editor starts; the failure to show it is
    // told by the box and the log alone.
    ASSERT_EQ(WriteHolidayReport(path), 0);
    EXPECT_EQ(boxes_.EditedFiles(), std::vector<std::string>{path});
    const std::string text = "The report was written to " + path +
                             ". No editor could be started to show it (set VISUAL or EDITOR, or install xdg-open).";
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].title, "QEL Warning");
    EXPECT_EQ(boxes_.Boxes()[0].text, text);
    EXPECT_EQ(LastLogText(), text);
    EXPECT_TRUE(qeltest::ReadText(path).find("Defined Holidays") != std::string::npos);
    // An editor that starts says nothing more.
    boxes_.AnswerEditor(0);
    ASSERT_EQ(WriteHolidayReport(path), 0);
    // The boxes are still those of the whole test, so a count of 1 means that the second report
    // added none.
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
}
