// The whole scheduler in this process with its real windows: the System Configuration command
// opens the notebook, the clock check slider moved to its first position and saved by a page
// turn shortens the real clock check thread's tick, and the notebook's close gives the menu
// item back. A check-interval step is 200 ms here (CLOCK CHECK 19 ticks every 4 seconds, 0 every
// 200 ms) and the wall clock runs 300 times as fast, so every tick has a stamp of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "engine/checks/check_timer.h"
#include "engine/qel.h"
#include "engine/state/engine_state.h"
#include "include/fixed_text.h"
#include "platform/clock.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/profile.h"
#include "tests/support/test_kit.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"
#include "ui/main/main_window_port.h"
#include "ui/notebooks/system_config_notebook.h"
#include "ui/notebooks/system_config_pages.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The status line is written by the engine while this reads it, so the copy is made under
// gEngineLock; the returned string is complete before the guard lets go.
std::string LatestClockCheck() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    return std::string(FieldText(gStatusLines[1]));
}

// Counts the ticks of the clock check thread by the stamps of status line 1.
class TickCounter {
public:
    // Counts changes of the text, not ticks as such: two ticks with equal stamps, or two between
    // polls, would count as one. Polling every 10 ms against ticks 200 ms or more apart, with
    // stamps a minute of clock time apart, avoids both. The first text that is not empty counts
    // too, so callers work with differences of Ticks().
    void Poll() {
        const std::string line = LatestClockCheck();
        if (line != last_) {
            last_ = line;
            ++ticks_;
        }
    }
    int Ticks() const { return ticks_; }

private:
    std::string last_;
    int ticks_ = 0;
};

// QelMain blocks until the program exits, so the test acts from a timer inside its event loop and
// checks the results after it returns.
TEST(QelSystemConfiguration, ClockIntervalChangedOnTheTimersPageShortensTheTick) {
    qeltest::Workspace ws;
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ws.configDir().c_str(), 1);
    // QelMain gets no path in its arguments; the working directory ties it to the workspace whose
    // QEL.INI and QEL.LOG are read at the end.
    ASSERT_EQ(chdir(ws.dir().c_str()), 0);
    {
        // The inner block ends this Profile's life before QelMain starts, so the program opens a
        // finished file.
        Profile ini;
        ASSERT_EQ(ini.Open(ws.File("QEL.INI")), 0);
        // Position 19 stands for (19 + 1) steps of 200 ms, the 4 seconds of the old interval.
        const uint32_t slowest = 19;
        ASSERT_EQ(ini.WriteString("QEL", "VERSION", "03.01"), 0);
        ASSERT_EQ(ini.WriteData("QEL", "CLOCK CHECK", &slowest, sizeof slowest), 0);
    }
    SetCheckIntervalStepForTesting(200ms);
    const time_t start = time(nullptr);
    const Steady::time_point started = Steady::now();
    // Multiplying before the integer division keeps parts of a second: 200 ms of real time gives
    // 200 * 300 / 1000 = 60 clock seconds, where 200 / 1000 first would give 0.
    SetClockForTesting([start, started] {
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started);
        return DateTimeFromEpoch(start + real.count() * 300 / 1000);
    });
    ScriptedPmServices pm;
    pm.AnswerBox(kBoxYes);   // the Exit question

    // Each poll handles one step and returns, because waiting inside the callback would stop the
    // event loop that the windows need.
    enum class Step { WaitForMain, WaitForNotebook, OldInterval, NewInterval, WaitForClose, Done };
    Step step = Step::WaitForMain;
    Steady::time_point phaseEnds;
    TickCounter counter;
    int ticksAtOld = 0;
    int ticksBeforeNew = 0;
    int ticksAtNew = 0;
    Steady::time_point changed;
    Steady::duration fiveNewTicks{};
    bool menuDisabledWhileOpen = false;
    bool menuEnabledAfterClose = false;
    // Bounds the whole run: a step that never comes about ends in an exit and failed checks
    // instead of a hang.
    const Steady::time_point deadline = Steady::now() + 120s;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        counter.Poll();
        MainWindow* main = MainWindowInstance();
        const bool late = Steady::now() > deadline;
        switch (step) {
        case Step::WaitForMain:
            if (main != nullptr) {
                PostMainWindowCommand(CMD_SYSTEM_CONFIGURATION);
                step = Step::WaitForNotebook;
            }
            break;
        case Step::WaitForNotebook: {
            auto* frame = main != nullptr ? static_cast<NotebookFrame*>(main->NotebookFrame('C')) : nullptr;
            auto* window = frame != nullptr ? static_cast<SystemConfigNotebookWndProc*>(frame->Client()) : nullptr;
            // The frame can exist before its pages do, as the notebook is built by deferred
            // set-up; a current page shows that it is ready.
            if (window != nullptr && window->CurrentPage() != nullptr) {
                menuDisabledWhileOpen = !main->IsMenuItemEnabled(CMD_SYSTEM_CONFIGURATION);
                ticksBeforeNew = counter.Ticks();
                // 1.2 s is shorter than the 4 s interval, so at most one tick can fall in it,
                // while the new interval would give about six.
                phaseEnds = Steady::now() + 1200ms;
                step = Step::OldInterval;
            }
            break;
        }
        case Step::OldInterval:
            if (Steady::now() >= phaseEnds) {
                ticksAtOld = counter.Ticks() - ticksBeforeNew;
                auto* frame = static_cast<NotebookFrame*>(main->NotebookFrame('C'));
                auto* window = static_cast<SystemConfigNotebookWndProc*>(frame->Client());
                window->CurrentPage()->ControlAs<QSlider>(ID_CLOCK_CHECK_SLIDER)->setSliderPosition(0);
                // Moving the slider only leaves the Timers page changed; turning to another page
                // is what saves it and puts the interval into effect.
                NotebookPageDef* next = window->EntryOfDialog(DLG_PREFERENCES_1);
                window->NotebookControl()->TurnToPage(next->pageId);
                // Read again after the page turn, so ticks counted at the old interval do not help
                // to reach the five.
                ticksBeforeNew = counter.Ticks();
                changed = Steady::now();
                step = Step::NewInterval;
            }
            break;
        case Step::NewInterval:
            ticksAtNew = counter.Ticks() - ticksBeforeNew;
            if (ticksAtNew >= 5) {
                fiveNewTicks = Steady::now() - changed;
                main->NotebookFrame('C')->close();
                step = Step::WaitForClose;
            }
            break;
        case Step::WaitForClose:
            // The frame's close is seen as finished only when the main window no longer holds it;
            // the menu item is read after that.
            if (main->NotebookFrame('C') == nullptr) {
                menuEnabledAfterClose = main->IsMenuItemEnabled(CMD_SYSTEM_CONFIGURATION);
                PostMainWindowCommand(CMD_EXIT);
                step = Step::Done;
            }
            break;
        case Step::Done: break;
        }
        // Going to Done first makes sure that the exit command is posted once, not at every later
        // poll.
        if (late && step != Step::Done) {
            step = Step::Done;
            PostMainWindowCommand(CMD_EXIT);
        }
    });
    poll.start(10);

    char program[] = "qel";
    char nosx[] = "NOSX";
    char* argv[] = {program, nosx, nullptr};
    const int rc = QelMain(2, argv, *MakeQtMainWindowPort());
    poll.stop();
    // Both settings outlive the test, so they are put back before the ASSERT on rc, which would
    // leave the function on failure.
    SetClockForTesting({});
    SetCheckIntervalStepForTesting(0ms);
    ASSERT_EQ(rc, 0);

    EXPECT_TRUE(menuDisabledWhileOpen);
    EXPECT_TRUE(menuEnabledAfterClose);
    EXPECT_LE(ticksAtOld, 1) << "ticks in 1.2 s at 4 s";
    // Must stay ahead of the time check and be an ASSERT: after a timeout fiveNewTicks is still
    // zero and would pass as under 16 s.
    ASSERT_GE(ticksAtNew, 5) << "ticks after the change to 200 ms";
    // At the old interval five ticks take 16 seconds at the least.
    EXPECT_LT(fiveNewTicks, 16s) << "five ticks after the change";
    Profile ini;
    ASSERT_EQ(ini.Open(ws.File("QEL.INI")), 0);
    // 99 is neither the old 19 nor the expected 0, so a read that fills in nothing cannot pass.
    uint32_t stored = 99;
    ASSERT_EQ(ini.QueryData("QEL", "CLOCK CHECK", &stored, sizeof stored), 0);
    EXPECT_EQ(stored, 0u);
    const std::string log = qeltest::ReadText(ws.File("QEL.LOG"));
    // The log names the interval of position 0 as 0:30, although the step set for the test makes
    // the real tick 200 ms.
    EXPECT_NE(log.find("Clock check interval changed to    0:30\r\n"), std::string::npos);
    EXPECT_NE(log.find("Timers modified\r\n"), std::string::npos);
}

}  // namespace
