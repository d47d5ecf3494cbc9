// Choosing the report file (a directory asks again, an existing file asks whether to replace
// it), the menu commands with the report written by the real object window thread to the
// chosen file, the editor started on exactly that path, and the failures of the open and of a
// write.
#include <gtest/gtest.h>

#include <QApplication>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <thread>
#include <string>
#include <vector>

#include "engine/log/object_window.h"
#include "engine/log/reports.h"
#include "engine/state/settings.h"
#include "include/user_messages.h"
#include "platform/file_io.h"
#include "platform/pm/editor.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/profile.h"
#include "platform/stop_signal.h"
#include "resources/string_table.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/test_kit.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_commands.h"
#include "ui/main/report_commands.h"

namespace {

using namespace std::chrono_literals;

class ReportCommands : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(ws_.File("reports").c_str(), 0700), 0);
        WriteFile(ws_.File("old.rpt"), "old");
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }

    rpttest::ReportFixture fixture_;
    ScriptedPmServices services_;
    qeltest::Workspace ws_;
};

TEST_F(ReportCommands, SelectReportFileAsksUntilItHasAName) {
    const std::string dir = ws_.File("reports");
    const std::string existing = ws_.File("old.rpt");
    const std::string fresh = ws_.File("new.rpt");
    const struct {
        const char* what;
        std::vector<std::string> dialogs;   // the names chosen, one per dialog; "" cancels
        std::vector<int> answers;           // the answers to the replace question
        int result;
        std::string path;
        std::vector<int> boxes;             // the texts shown, by string number
    } kCases[] = {
        {"cancelled", {""}, {}, 0, "", {}},
        {"a new file", {fresh}, {}, 1, fresh, {}},
        {"a directory asks again", {dir, fresh}, {}, 1, fresh, {14043}},
        {"Yes replaces", {existing}, {kBoxYes}, 1, existing, {14044}},
        {"No chooses another file", {existing, fresh}, {kBoxNo}, 1, fresh, {14044}},
        {"Cancel writes no report", {existing}, {kBoxCancel}, 0, "", {14044}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ScriptedPmServices services;
        for (const std::string& name : c.dialogs) {
            services.AnswerFileDialog(name.empty() ? kDialogCancel : kDialogOk, name);
        }
        for (int answer : c.answers) services.AnswerBox(answer);
        std::string path = "/start/HOLIDAY.RPT";
        EXPECT_EQ(SelectReportFile(&path), c.result);
        if (c.result == 1) {
            EXPECT_EQ(path, c.path);
        }
        const std::vector<FileDialogRequest> dialogs = services.FileDialogs();
        ASSERT_EQ(dialogs.size(), c.dialogs.size());
        for (const FileDialogRequest& dialog : dialogs) {
            EXPECT_EQ(dialog.title, "QEL for OS/2 - Report File Name");
            EXPECT_EQ(dialog.okText, "OK");
            EXPECT_EQ(dialog.initialName, "/start/HOLIDAY.RPT");
        }
        const std::vector<BoxRequest> boxes = services.Boxes();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].text, QelString(c.boxes[i]));
        if (!c.boxes.empty() && c.boxes[0] == 14044) {
            EXPECT_EQ(boxes[0].buttons, BoxButtons::YesNoCancel);
        }
        if (!c.boxes.empty() && c.boxes[0] == 14043) {
            EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
        }
    }
    EXPECT_EQ(rpttest::ReadFileBytes(existing), "old");
}

// The menu commands of the real main window: the file is chosen on the main thread, the report
// written by the real object window thread, and the editor started on the very path that was
// chosen, blanks and quotes included. A failure on the object window thread reaches the main
// window as a box.
TEST_F(ReportCommands, MenuCommandsWriteOnTheObjectWindowAndOpenTheEditor) {
    rpttest::FillGoldenDefinitions();
    setenv("XDG_CONFIG_HOME", ws_.configDir().c_str(), 1);
    Profile profile;
    ASSERT_EQ(profile.Open(ws_.File("QEL.INI")), 0);
    gHini = &profile;
    gParms = kDefaultParms;
    WorkerThread objectWindow;
    ASSERT_EQ(objectWindow.start(ObjectWindowThread), THREAD_STARTED);
    ASSERT_TRUE(qeltest::WaitUntil([] { return PostObjectWindowMessage(0) == 0; }, 30s));
    {
        MainWindow main(QStringLiteral("QEL"));
        main.show();
        QApplication::processEvents();

        const std::string path = ws_.File("my \"holiday\" report's.RPT");
        services_.AnswerFileDialog(kDialogOk, path);
        main.Command(CMD_REPORT_HOLIDAYS);
        ASSERT_TRUE(qeltest::WaitUntil([&] { return !services_.EditedFiles().empty(); }, 30s));
        EXPECT_EQ(services_.EditedFiles(), std::vector<std::string>{path});
        const std::string golden = rpttest::ReadFileBytes(std::string(QEL_REPORT_GOLDEN_DIR) + "/HOLIDAY.RPT");
        EXPECT_EQ(rpttest::ReadFileBytes(path), golden);
        ASSERT_EQ(services_.FileDialogs().size(), 1u);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(services_.FileDialogs()[0].initialName, std::string(cwd) + "/HOLIDAY.RPT");

        // Cancel in the replace question: nothing is written and no editor starts.
        services_.AnswerFileDialog(kDialogOk, path);
        services_.AnswerBox(kBoxCancel);
        main.Command(CMD_REPORT_JOB_QUEUES);
        // A file that another open holds against writing: the open fails on the object window
        // thread and its box is shown by the main window.
        FileOpenMode holder;
        holder.access = FileAccess::Write;
        holder.action = FileOpenAction::OpenExisting;
        holder.share = FileShare::DenyWrite;
        const int held = OpenFile(ws_.File("old.rpt"), holder);
        ASSERT_GE(held, 0);
        services_.AnswerFileDialog(kDialogOk, ws_.File("old.rpt"));
        services_.AnswerBox(kBoxYes);
        main.Command(CMD_REPORT_TASKS);
        ASSERT_TRUE(qeltest::WaitUntil(
            [&] {
                QApplication::processEvents();
                return services_.Boxes().size() >= 3;
            },
            30s));
        CloseFile(held);
        EXPECT_EQ(services_.Boxes()[2].title, "QEL Error");
        EXPECT_EQ(services_.Boxes()[2].text.rfind("Error Opening Report File. RC: 32 (QELRPT line: ", 0), 0u)
            << services_.Boxes()[2].text;
        EXPECT_EQ(rpttest::ReadFileBytes(ws_.File("old.rpt")), "old");
        EXPECT_EQ(services_.EditedFiles().size(), 1u);
        EXPECT_EQ(rpttest::ReadFileBytes(path), golden);
    }
    objectWindow.requestStop();
    EXPECT_TRUE(objectWindow.join(30s));
    gHini = nullptr;
}

// The editor's command line keeps the path as one argument, whatever it holds.
TEST_F(ReportCommands, EditorGetsThePathAsOneArgument) {
    const std::string path = ws_.File("a b \"c\" 'd' $(e).RPT");
    EditorCommand command;
    ASSERT_EQ(BuildEditorCommand("vi -n", "", [](const std::string&) { return true; }, path, &command), 0);
    EXPECT_EQ(command.program, "vi");
    EXPECT_EQ(command.arguments, (std::vector<std::string>{"-n", path}));
}

// An open that fails ends the report without the editor: access denied has its own text (not
// for the job queue report), any other failure the error-report form.
TEST_F(ReportCommands, OpenFailuresAreShownAndStartNoEditor) {
    // A directory cannot be opened for writing by anyone, so it stands for a file that may not
    // be written.
    const std::string denied = ws_.File("reports");
    const struct {
        uint32_t message;
        std::string path;
        std::string box;
    } kCases[] = {
        {UM_REPORT_HOLIDAYS, denied,
         "Unable to open report file. If file exists, it may be in use. If file does not exist, make sure the "
         "path is valid."},
        {UM_REPORT_JOB_QUEUES, denied, "Error Opening Report File. RC: 5 (QELRPT line: "},
        {UM_REPORT_TASKS, ws_.File("missing/TASK.RPT"), "Error Opening Report File. RC: 3 (QELRPT line: "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        ScriptedPmServices services;
        int rc = 0;
        switch (c.message) {
        case UM_REPORT_HOLIDAYS: rc = WriteHolidayReport(c.path); break;
        case UM_REPORT_TASKS: rc = WriteTaskReport(c.path); break;
        default: rc = WriteJobQueueReport(c.path); break;
        }
        EXPECT_EQ(rc, REPORT_NOT_OPENED);
        ASSERT_EQ(services.Boxes().size(), 1u);
        EXPECT_EQ(services.Boxes()[0].text.substr(0, c.box.size()), c.box);
        EXPECT_TRUE(services.EditedFiles().empty());
    }
}

// A line that cannot be written is shown once and ends the writing; the file is still closed
// and shown in the editor with what it holds.
TEST_F(ReportCommands, FailedWriteShowsOneBoxAndStillOpensTheEditor) {
    rpttest::FillGoldenDefinitions();
    const std::string path = ws_.File("TASK.RPT");
    // Files of this process may not grow past 1000 bytes: the task report is longer.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = WriteTaskReport(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(rc, REPORT_NOT_WRITTEN);
    const std::vector<BoxRequest> boxes = services_.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << "one box for the failed report, not one per line";
    EXPECT_EQ(boxes[0].text.rfind("Error Writing To Report File. RC: ", 0), 0u) << boxes[0].text;
    EXPECT_EQ(services_.EditedFiles(), std::vector<std::string>{path});
    EXPECT_LE(rpttest::ReadFileBytes(path).size(), 1000u);
}

}  // namespace
