// The whole scheduler in this process with the real windows: the consoles open at the last
// exit reopen at start, Exit answered Yes keeps their places for the next start, and a start
// refused for its runtime directory says why in its box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/log/log.h"
#include "engine/qel.h"
#include "engine/state/settings.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/profile.h"
#include "tests/support/test_kit.h"
#include "ui/main/console_layout.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"
#include "ui/main/main_window_port.h"

namespace {

// The real windows, with the test's steps run once the message loop is running.
class SteppedPort : public MainWindowPort {
public:
    // The real port is made here, before QelMain calls InitializeApplication on it; the
    // constructor only stores it and the steps. Every override forwards to it unchanged, and only
    // PlaceMainWindow adds something.
    explicit SteppedPort(std::function<void()> steps) : real_(MakeQtMainWindowPort()), steps_(std::move(steps)) {}
    int InitializeApplication(int& argc, char** argv) override { return real_->InitializeApplication(argc, argv); }
    void ScreenSize(int16_t* cx, int16_t* cy) override { real_->ScreenSize(cx, cy); }
    int RegisterCustomControls() override { return real_->RegisterCustomControls(); }
    int CreateMainWindow(const char* title) override { return real_->CreateMainWindow(title); }
    int CreateHelpInstance(const char* title) override { return real_->CreateHelpInstance(title); }
    void ShowHelpPanel(int panel) override { real_->ShowHelpPanel(panel); }
    void PlaceMainWindow(int32_t x, int32_t y, int32_t cx, int32_t cy) override {
        real_->PlaceMainWindow(x, y, cx, cy);
        // The timer can fire only when Qt processes events, so the steps wait for the message loop
        // even though they are armed here. Each call arms another single shot, so the steps run
        // once per placement.
        QTimer::singleShot(100, steps_);
    }
    void MinimizeMainWindow() override { real_->MinimizeMainWindow(); }
    int RunMessageLoop() override { return real_->RunMessageLoop(); }
    void QuitMessageLoop() override { real_->QuitMessageLoop(); }
    void DestroyHelpInstance() override { real_->DestroyHelpInstance(); }
    void DestroyMainWindow() override { real_->DestroyMainWindow(); }

private:
    std::unique_ptr<MainWindowPort> real_;
    std::function<void()> steps_;
};

}  // namespace

TEST(QelWithConsoles, ConsolesReopenAtStartAndExitKeepsTheirPlaces) {
    qeltest::Workspace ws;
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ws.configDir().c_str(), 1);
    ASSERT_EQ(chdir(ws.dir().c_str()), 0);
    {
        // The inner scope ends this Profile's lifetime before QelMain starts and works with the
        // same QEL.INI.
        Profile ini;
        ASSERT_EQ(ini.Open(ws.File("QEL.INI")), 0);
        // The three console flags are added to the defaults in a single byte, which is why
        // WriteData below is given a length of 1.
        const uint8_t parms = kDefaultParms | PARMS_LOG_CONSOLE_OPEN | PARMS_STATUS_CONSOLE_OPEN | PARMS_RUNNING_CONSOLE_OPEN;
        ASSERT_EQ(ini.WriteString("QEL", "VERSION", "03.01"), 0);
        ASSERT_EQ(ini.WriteData("QEL", "PARMS", &parms, 1), 0);
    }
    ScriptedPmServices boxes;
    // The answer is queued before QelMain because the exit question comes up while that call is
    // still running.
    boxes.AnswerBox(MBID_YES);
    ConsoleRect tiled[3];
    // Starts false, so the check after QelMain also fails if the steps never ran.
    bool allOpen = false;
    // Captures by reference are sound because QelMain returns before these locals go out of scope.
    SteppedPort port([&] {
        MainWindow* main = MainWindowInstance();
        ASSERT_NE(main, nullptr);
        const QSize client = main->ClientSize();
        const ConsoleKind consoles[] = {ConsoleKind::Log, ConsoleKind::Status, ConsoleKind::Running};
        allOpen = true;
        for (int i = 0; i < 3; ++i) {
            allOpen = allOpen && main->IsConsoleOpen(consoles[i]);
            // The expected rectangles are worked out while the main window still exists, since
            // they depend on its client size at that moment.
            tiled[i] = TiledConsoleRect(consoles[i], 3, true, client.width(), client.height());
        }
        // Starts the exit that raises the question answered above; without it the message loop
        // would go on and QelMain would not return.
        PostMainWindowCommand(CMD_EXIT);
    });
    // Writable arrays, because argv takes char* and string literals are const; the list ends in a
    // null pointer that the count of 2 leaves out.
    char program[] = "qel";
    char nosx[] = "NOSX";
    char* argv[] = {program, nosx, nullptr};
    ASSERT_EQ(QelMain(2, argv, port), 0);
    EXPECT_TRUE(allOpen);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Are you sure you want to exit?");

    const std::string log = qeltest::ReadText(ws.File("QEL.LOG"));
    for (const char* line : {"Log Window Opened.", "Status Window Opened.", "Running Tasks Window Opened."}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    Profile ini;
    ASSERT_EQ(ini.Open(ws.File("QEL.INI")), 0);
    // Room for four rectangles of four values, 64 bytes in all.
    int32_t stored[16] = {};
    ASSERT_EQ(ini.QueryData("QEL", "CONSOLE COORDINATES", stored, sizeof stored), 0);
    for (int i = 0; i < 3; ++i) {
        // Console i sits one slot further on: Log (i = 0) is read from stored[4] to stored[7],
        // Running (i = 2) from stored[12] to stored[15]. The first four values are not checked
        // here.
        const int32_t* slot = &stored[(i + 1) * 4];
        EXPECT_EQ((ConsoleRect{slot[0], slot[1], slot[2], slot[3]}), tiled[i]) << "console " << i;
    }
}

// A start from the desktop shows no standard error: the box of a refused runtime directory
// carries the reason in words beneath the report.
TEST(QelStartBox, ARuntimeDirectoryOpenToOthersIsSaidInTheBox) {
    qeltest::Workspace ws;
    // chmod sets the mode exactly, whatever the umask; 0755 gives group and others read and search
    // permission, which is enough for the refusal.
    ASSERT_EQ(chmod(ws.runtimeDir().c_str(), 0755), 0);
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ws.configDir().c_str(), 1);
    ASSERT_EQ(chdir(ws.dir().c_str()), 0);
    ScriptedPmServices boxes;
    // No steps are needed, as the start is expected to end by itself with QEL_EXIT_SEMAPHORES.
    SteppedPort port([] {});
    char program[] = "qel";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(QelMain(1, argv, port), QEL_EXIT_SEMAPHORES);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const BoxRequest box = boxes.Boxes()[0];
    EXPECT_EQ(box.title, "QEL Error");
    // rfind from position 0 can match only at the very start, so this is a prefix test that leaves
    // the RC number open.
    EXPECT_EQ(box.text.rfind("Error Creating Semaphore. RC: ", 0), 0u) << box.text;
    // The leading newline is part of the match, so the reason has to begin on its own line.
    std::string reason = "\nThe runtime directory ";
    reason.append(ws.runtimeDir()).append(" is open to group or others (mode 0755); it is refused. Use mode 0700.");
    EXPECT_NE(box.text.find(reason), std::string::npos) << box.text;
    EXPECT_TRUE(qeltest::ReadText(ws.File("QEL.LOG")).empty());   // the start ended before the log
}
