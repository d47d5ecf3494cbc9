// Choosing the report file (a directory asks again, an existing file asks whether to replace
// it), the report written by the real object window thread to the chosen file, the editor
// started on exactly that path, and the failures of the open.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "engine/object_window.h"
#include "engine/reports.h"
#include "include/user_messages.h"
#include "platform/pm/editor.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/stop_signal.h"
#include "resources/string_table.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/test_kit.h"
#include "ui/report_commands.h"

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

// The menu command on the main thread, the report on the real object window thread, and the
// editor started on the very path that was chosen, blanks and quotes included.
TEST_F(ReportCommands, MenuCommandWritesOnTheObjectWindowAndOpensTheEditor) {
    rpttest::FillGoldenDefinitions();
    WorkerThread objectWindow;
    ASSERT_EQ(objectWindow.start(ObjectWindowThread), THREAD_STARTED);
    ASSERT_TRUE(qeltest::WaitUntil([] { return PostObjectWindowMessage(0) == 0; }, 2s));

    const std::string path = ws_.File("my \"holiday\" report's.RPT");
    services_.AnswerFileDialog(kDialogOk, path);
    RequestReport(UM_REPORT_HOLIDAYS);
    ASSERT_TRUE(qeltest::WaitUntil([&] { return !services_.EditedFiles().empty(); }, 5s));
    EXPECT_EQ(services_.EditedFiles(), std::vector<std::string>{path});
    EXPECT_EQ(rpttest::ReadFileBytes(path),
              rpttest::ReadFileBytes(std::string(QEL_REPORT_GOLDEN_DIR) + "/HOLIDAY.RPT"));
    ASSERT_EQ(services_.FileDialogs().size(), 1u);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(services_.FileDialogs()[0].initialName, std::string(cwd) + "/HOLIDAY.RPT");

    // Cancel in the replace question: nothing is written and no editor starts.
    services_.AnswerFileDialog(kDialogOk, path);
    services_.AnswerBox(kBoxCancel);
    RequestReport(UM_REPORT_JOB_QUEUES);
    ASSERT_EQ(PostObjectWindowMessage(0), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(services_.EditedFiles().size(), 1u);
    EXPECT_EQ(rpttest::ReadFileBytes(path),
              rpttest::ReadFileBytes(std::string(QEL_REPORT_GOLDEN_DIR) + "/HOLIDAY.RPT"));

    objectWindow.requestStop();
    EXPECT_TRUE(objectWindow.join(2s));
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

}  // namespace
