// The start and the stop of qel run in this process, with the real main window on Qt's
// offscreen platform and scripted boxes: the Exit command and its question, the stop request,
// both at once, a box asked for by a worker thread, and a start whose custom controls fail.
// Each test is a whole life of the scheduler; the engine is reset before and after each, so
// the program also runs whole in one process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "engine/qel.h"
#include "engine/state/engine_state_reset.h"
#include "engine/store/lists.h"
#include "include/user_messages.h"
#include "engine/state/engine_state.h"
#include "include/data_file_layout.h"
#include "platform/pm/file_dialog.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/pm/user_message.h"
#include "platform/profile.h"
#include "tests/support/test_kit.h"
#include "ui/main/main_window_commands.h"
#include "ui/main/main_window_port.h"

namespace {

// The real windows, counting how often the loop was asked to end (once per stop sequence run)
// and able to refuse the custom controls.
class CountingPort : public MainWindowPort {
public:
    // The wrapped port is the real one, made anew for each test because the fixture owns a
    // CountingPort and gtest builds a new fixture per test. The counters below therefore start at
    // zero each time.
    CountingPort() : real_(MakeQtMainWindowPort()) {}
    int InitializeApplication(int& argc, char** argv) override { return real_->InitializeApplication(argc, argv); }
    void ScreenSize(int16_t* cx, int16_t* cy) override { real_->ScreenSize(cx, cy); }
    // The one call that is answered here and not passed on: the start sees whatever the test put
    // in customControlsResult, so 0 lets it go on and -1 makes it fail.
    int RegisterCustomControls() override { return customControlsResult; }
    int CreateMainWindow(const char* title) override { return real_->CreateMainWindow(title); }
    int CreateHelpInstance(const char* title) override { return real_->CreateHelpInstance(title); }
    void ShowHelpPanel(int panel) override { real_->ShowHelpPanel(panel); }
    void PlaceMainWindow(int32_t x, int32_t y, int32_t cx, int32_t cy) override {
        // Recorded before the call is passed on, so a test can compare the exact four numbers the
        // engine asked for, whatever the window system then makes of them.
        placed = {x, y, cx, cy};
        real_->PlaceMainWindow(x, y, cx, cy);
        // The loop runs next: the test's steps start from it.
        QTimer::singleShot(0, [this] { running(); });
    }
    void MinimizeMainWindow() override {
        minimized = true;
        real_->MinimizeMainWindow();
    }
    int RunMessageLoop() override { return real_->RunMessageLoop(); }
    void QuitMessageLoop() override {
        ++quits;
        real_->QuitMessageLoop();
    }
    void DestroyHelpInstance() override { real_->DestroyHelpInstance(); }
    void DestroyMainWindow() override { real_->DestroyMainWindow(); }

    int customControlsResult = 0;
    int quits = 0;
    // x, y, cx, cy of the latest PlaceMainWindow call; empty as long as the window has not been
    // placed.
    std::vector<int32_t> placed;
    bool minimized = false;
    // Starts as a function that does nothing, not as an empty std::function, because the timer
    // calls it unconditionally and calling an empty one throws.
    std::function<void()> running = [] {};

private:
    std::unique_ptr<MainWindowPort> real_;
};

// Goes through the message queue, so the caller returns before the message is handled. The window
// handle is read at the moment of the call, which is why the tests call this from running, once
// the main window exists.
void PostToMainWindow(uint32_t msg) {
    UserMessage message;
    message.msg = msg;
    PostUserMessage(MainWindowHandle(), std::move(message));
}

class StopSequence : public testing::Test {
protected:
    // The working directory and QEL_RUNTIME_DIR both lead into the test's own workspace, so files
    // named without a path, such as QEL.LOG, end up where ws_.File() looks for them. The ASSERT
    // keeps the test body from running in a wrong directory.
    void SetUp() override {
        ResetEngineState();
        setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
        ASSERT_EQ(chdir(ws_.dir().c_str()), 0);
    }
    void TearDown() override { ResetEngineState(); }

    // Runs a whole start and stop, and returns only when QelMain does, so steps for the running
    // program must be set in port_.running beforehand. The words are taken by value because argv
    // needs writable characters that live through the call. The closing null is not counted:
    // {"NOSX", "MIN"} gives four entries and an argc of 3.
    int RunQel(std::vector<std::string> words = {"NOSX"}) {
        std::vector<char*> argv = {const_cast<char*>("qel")};
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        return QelMain(static_cast<int>(argv.size() - 1), argv.data(), port_);
    }

    // Splits QEL.LOG at each CR LF and drops the first 15 characters of every line, so tests
    // compare only the text behind that prefix. With the first CR LF at offset 34, the line kept
    // is 19 characters from offset 15, and the next starts at 36. Each line must hold at least 15
    // characters; text after the last CR LF is ignored.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        const std::string text = qeltest::ReadText(ws_.File("QEL.LOG"));
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            lines.push_back(text.substr(start + 15, end - start - 15));
            start = end + 2;
        }
        return lines;
    }

    qeltest::Workspace ws_;
    ScriptedPmServices boxes_;
    CountingPort port_;
};

}  // namespace

struct ExitCase {
    const char* name;
    int32_t childSessions;
    std::string question;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ExitCase.
// Failures then show the case name and not a dump of bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitCommand : public StopSequence, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCommand, AsksItsQuestionAndStopsOnYes) {
    const DataFileHeader header = CurrentDataFileHeader();
    // The data file is a bare header, so the copy looked for while the program runs can be
    // recognised by its size alone.
    ASSERT_TRUE(qeltest::WriteText(ws_.File("QEL.DAT"), std::string(reinterpret_cast<const char*>(&header), sizeof header)));
    boxes_.AnswerBox(MBID_YES);
    bool copyWhileRunning = false;
    port_.running = [this, &copyWhileRunning] {
        copyWhileRunning = qeltest::ReadText(ws_.File("$0001QEL.BAK")).size() == sizeof(DataFileHeader);
        // Set inside the running loop, just before the command is posted, since this count decides
        // which of the two questions is asked.
        gChildSessionCount = GetParam().childSessions;
        PostMainWindowCommand(CMD_EXIT);
    };
    EXPECT_EQ(RunQel(), 0);
    const std::vector<BoxRequest> asked = boxes_.Boxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "QEL Warning");
    EXPECT_EQ(asked[0].text, GetParam().question);
    EXPECT_EQ(asked[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(asked[0].defaultButton, 2) << "No is the default";
    EXPECT_EQ(port_.quits, 1);
    EXPECT_EQ(LogLines().back(), "Shutdown Initiated.");
    EXPECT_EQ(gOnlineLog, nullptr) << "Exit releases the on-line log and logs no more into it";
    EXPECT_TRUE(copyWhileRunning);
    EXPECT_FALSE(std::filesystem::exists(ws_.File("$0001QEL.BAK")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitCommand,
    testing::Values(ExitCase{"NoChildTasks", 0, "Are you sure you want to exit?"},
                    ExitCase{"ChildTasksRunning", 1, "There are active child tasks. Are you sure you want to exit?"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// Linux lists one directory per live thread under /proc/self/task, and the iterator skips the dot
// entries, so the number of entries is the number of threads.
size_t ThreadCount() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// ThreadSanitizer starts a background thread of its own with the first thread the process
// makes, and keeps it to the end.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kSanitizerThreads = 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The __has_feature test is nested because a compiler without that macro could not parse it in the
// same condition as the defined() check.
constexpr size_t kSanitizerThreads = 1;
#else
constexpr size_t kSanitizerThreads = 0;
#endif
#else
constexpr size_t kSanitizerThreads = 0;
#endif

TEST_F(StopSequence, NoThreadIsLeftAfterTheStop) {
    const size_t before = ThreadCount();
    size_t running = 0;
    port_.running = [&running] {
        running = ThreadCount();
        PostToMainWindow(UM_STOP);
    };
    EXPECT_EQ(RunQel(), 0);
    // A lower bound, as libraries may start threads too: with 1 thread before, at least 8 must be
    // running.
    EXPECT_GE(running, before + 7) << "six worker threads and the queue's accept thread";
    const size_t after = ThreadCount();
    EXPECT_GE(after, before);
    EXPECT_LE(after, before + kSanitizerThreads) << "every thread the start made has ended";
}

TEST_F(StopSequence, ExitAnsweredNoKeepsRunningUntilTheStopRequest) {
    boxes_.AnswerBox(MBID_NO);
    port_.running = [this] {
        PostMainWindowCommand(CMD_EXIT);
        // The delay gives the question time to be asked and answered No while the loop goes on.
        // The stop posted at the end is what lets RunQel return at all.
        QTimer::singleShot(50, [this] {
            EXPECT_EQ(port_.quits, 0);
            EXPECT_FALSE(StopSequenceStarted());
            PostToMainWindow(UM_STOP);
        });
    };
    EXPECT_EQ(RunQel(), 0);
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(port_.quits, 1);
    EXPECT_EQ(LogLines().back(), "Shutdown Initiated.");
}

TEST_F(StopSequence, RunsOnceForExitAndTwoStopRequests) {
    boxes_.AnswerBox(MBID_YES);
    port_.running = [] {
        PostMainWindowCommand(CMD_EXIT);
        PostToMainWindow(UM_STOP);
        PostToMainWindow(UM_STOP);
    };
    EXPECT_EQ(RunQel(), 0);
    EXPECT_EQ(port_.quits, 1);
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    // Called directly after the program has ended; false means this call did not run the sequence.
    EXPECT_FALSE(RunStopSequence(StopRequest::Exit)) << "a later request finds the sequence done";
}

TEST_F(StopSequence, ExitAfterTheStopRequestAsksNothing) {
    port_.running = [] {
        PostToMainWindow(UM_STOP);
        PostToMainWindow(UM_STOP);
        PostMainWindowCommand(CMD_EXIT);
    };
    EXPECT_EQ(RunQel(), 0);
    EXPECT_EQ(port_.quits, 1);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(StopSequence, WorkerThreadBoxesAreShownByTheMainWindow) {
    port_.running = [] {
        std::thread worker([] {
            PostShowMessage("An error from a worker", true);
            PostShowMessage("A warning from a worker", false);
        });
        // Joining first puts both box requests in the queue ahead of the stop message.
        worker.join();
        PostToMainWindow(UM_STOP);
    };
    EXPECT_EQ(RunQel(), 0);
    const std::vector<BoxRequest> asked = boxes_.Boxes();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "QEL Error");
    EXPECT_EQ(asked[0].text, "An error from a worker");
    EXPECT_EQ(asked[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(asked[1].title, "QEL Warning");
    EXPECT_EQ(asked[1].text, "A warning from a worker");
}

TEST_F(StopSequence, CustomControlsThatCannotBeRegisteredEndTheStartWithMinus6) {
    port_.customControlsResult = -1;
    const int rc = RunQel();
    EXPECT_EQ(rc, -6);
    // The status is the low byte of the code: 256 - 6 = 250.
    EXPECT_EQ(ProcessExitStatus(rc), 250);
    const std::vector<BoxRequest> asked = boxes_.Boxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "QEL Error");
    // rfind with position 0 is a prefix test, which leaves the source line number at the end of
    // the text open.
    EXPECT_EQ(asked[0].text.rfind("Error Registering Custom Controls. RC: 1 (QEL line: ", 0), 0u) << asked[0].text;
    EXPECT_EQ(LogLines().back(), asked[0].text);
}

TEST_F(StopSequence, StatusLinesAreFilledAtStart) {
    std::vector<std::string> lines;
    port_.running = [&lines] {
        // Copied while the loop runs, so the test sees the lines as the start left them and not as
        // they are after the stop.
        for (const char* line : gStatusLines) {
            lines.emplace_back(line);
        }
        PostToMainWindow(UM_STOP);
    };
    EXPECT_EQ(RunQel(), 0);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("QEL Initiated At ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].size(), 17u + 19u) << "MM/DD/YYYY HH:MM:SS from column 17";
    EXPECT_EQ(lines[1], "Latest clock check: 00/00/0000 00:00:00");
    EXPECT_EQ(lines[2], "Latest file check: 00/00/0000 00:00:00");
    EXPECT_EQ(lines[3], "Clock check interval: 1:00");
    EXPECT_EQ(lines[4], "File check interval: 1:00");
    EXPECT_EQ(lines[5], "Independent Session Display Length: 1:00");
    EXPECT_EQ(lines[6], "On-line log size: 4K");
    EXPECT_EQ(lines[7], "QEL log file: QEL.LOG");
}

TEST_F(StopSequence, MainWindowIsPlacedFromItsStoredPlaceOnlyWhenTheEnvironmentIsSaved) {
    int16_t cx = 0;
    int16_t cy = 0;
    MakeQtMainWindowPort()->ScreenSize(&cx, &cy);
    // Centred on the screen, as 325 and 225 are half of 650 and 450: a 1000 x 800 screen gives
    // {175, 175, 650, 450}.
    const std::vector<int32_t> stored = {cx / 2 - 325, cy / 2 - 225, 650, 450};
    port_.running = [] { PostToMainWindow(UM_STOP); };
    EXPECT_EQ(RunQel({"NOSX", "MIN"}), 0);
    EXPECT_EQ(port_.placed, stored) << "the default place of CONSOLE COORDINATES";
    EXPECT_TRUE(port_.minimized);
}

TEST_F(StopSequence, MainWindowStartsCentredWhenTheEnvironmentIsNotSaved) {
    {
        Profile profile;
        ASSERT_EQ(profile.Open(ws_.File("QEL.INI")), 0);
        ASSERT_EQ(profile.WriteString("QEL", "VERSION", "03.01"), 0);
        const uint8_t restart = 0xC4;
        ASSERT_EQ(profile.WriteData("QEL", "RESTART", &restart, 1), 0);
        // The first four numbers differ from the centred place expected below, so a start that
        // used the stored place would fail the comparison.
        const int32_t coordinates[16] = {5, 6, 700, 500, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        ASSERT_EQ(profile.WriteData("QEL", "CONSOLE COORDINATES", coordinates, sizeof coordinates), 0);
    }
    int16_t cx = 0;
    int16_t cy = 0;
    MakeQtMainWindowPort()->ScreenSize(&cx, &cy);
    port_.running = [] { PostToMainWindow(UM_STOP); };
    EXPECT_EQ(RunQel(), 0);
    EXPECT_EQ(port_.placed, (std::vector<int32_t>{cx / 2 - 265, cy / 2 - 180, 530, 360}));
    EXPECT_FALSE(port_.minimized);
}

TEST_F(StopSequence, LogFileCommandSwitchesToTheChosenFile) {
    boxes_.AnswerFileDialog(kDialogOk, ws_.File("OTHER.LOG"));
    port_.running = [] {
        PostMainWindowCommand(CMD_LOG_FILE);
        PostToMainWindow(UM_STOP);
    };
    EXPECT_EQ(RunQel(), 0);
    ASSERT_EQ(boxes_.FileDialogs().size(), 1u);
    EXPECT_EQ(boxes_.FileDialogs()[0].title, "QEL for OS/2 - Log File Name");
    EXPECT_EQ(boxes_.FileDialogs()[0].initialName, "*.LOG");
    // QEL.LOG ends with the switch itself; the shutdown line, written later, must be in the new
    // file.
    EXPECT_EQ(LogLines().back(), "New Log File: " + ws_.File("OTHER.LOG"));
    const std::string other = qeltest::ReadText(ws_.File("OTHER.LOG"));
    EXPECT_NE(other.find("Shutdown Initiated."), std::string::npos) << other;
}

TEST(ProcessExitStatus, KeepsTheLowByteAndNeverTurnsAFailureIntoZero) {
    const struct {
        int code;
        // A non-zero code whose low byte is 0 becomes 1, as with 256 and 512, while 300 is 256 +
        // 44 and gives 44.
        int status;
    } cases[] = {{0, 0}, {-1, 255}, {-3, 253}, {-7, 249}, {-10, 246}, {44, 44}, {256, 1}, {512, 1}, {300, 44}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessExitStatus(c.code), c.status) << c.code;
    }
}

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. The last argument
    // 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt allows one application object at a time, so this one serves all the tests and outlives
    // them.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
