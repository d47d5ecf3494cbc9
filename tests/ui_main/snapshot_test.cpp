// The snapshot files, written by the real object window thread: replaced or appended, the
// log after Clear Window, a name that is a directory, and a write that fails part-way.
#include <gtest/gtest.h>

#include <QApplication>

#include <dirent.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>

#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/log/object_window.h"
#include "engine/state/settings.h"
#include "include/user_messages.h"
#include "platform/file_io.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/stop_signal.h"
#include "tests/support/test_kit.h"
#include "tests/ui_main/definitions_fixture.h"
#include "ui/main/main_window.h"

namespace {

using namespace std::chrono_literals;

// Joins the built lines, ending each with CR LF, to give the exact text expected in a file. An
// empty line therefore shows up as two CR LF pairs in a row.
std::string StatusText(bool withGoneTask = false) {
    std::string text;
    for (const std::string& line : BuildStatusLines(withGoneTask ? StatusLinesFor::Console : StatusLinesFor::Snapshot)) {
        text += line + "\r\n";
    }
    return text;
}

// A directory that cannot be opened gives an empty set. The set makes comparisons independent of
// the order in which readdir returns names.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str()); d != nullptr) {
        while (dirent* entry = readdir(d)) {
            names.insert(entry->d_name);
        }
        closedir(d);
    }
    return names;
}

// Runs the object window thread against a fresh workspace for each test. File names and
// definitions are globals shared with that thread, so they are filled before it starts, and
// definitions are cleared only after it has been joined.
class Snapshots : public testing::Test {
protected:
    void SetUp() override {
        uitest::FillDefinitions();
        std::snprintf(gSnapshotStatusFileName, kFileNameSize, "%s", ws_.File("QELSTA.SNP").c_str());
        std::snprintf(gSnapshotLogFileName, kFileNameSize, "%s", ws_.File("QELLOG.SNP").c_str());
        ASSERT_EQ(thread_.start(ObjectWindowThread), THREAD_STARTED);
        // A started thread may not accept messages yet, so message 0 is posted until one post
        // returns 0. Without this wait the first real request could be refused.
        ASSERT_TRUE(qeltest::WaitUntil([] { return PostObjectWindowMessage(0) == 0; }, 30s));
    }
    void TearDown() override {
        thread_.requestStop();
        EXPECT_TRUE(thread_.join(30s));
        uitest::ClearDefinitions();
        // The option byte is global and would otherwise carry over into the next test.
        gParms2 = 0;
    }

    // Posts the requests and waits until the object window has served them all.
    void Snap(std::initializer_list<uint32_t> requests) {
        for (uint32_t request : requests) {
            ASSERT_EQ(PostObjectWindowMessage(request), 0);
        }
        // The thread finishes what was queued before it ends; then it starts again.
        thread_.requestStop();
        // The join is what lets a test read the file straight after Snap: no request is still
        // being written by then.
        ASSERT_TRUE(thread_.join(30s));
        ASSERT_EQ(thread_.start(ObjectWindowThread), THREAD_STARTED);
        ASSERT_TRUE(qeltest::WaitUntil([] { return PostObjectWindowMessage(0) == 0; }, 30s));
    }

    qeltest::Workspace ws_;
    ScriptedPmServices boxes_;
    // Declared last, so it is destroyed first, before the boxes and the workspace.
    WorkerThread thread_;
};

}  // namespace

TEST_F(Snapshots, ReplaceKeepsTheLastSnapshotAndAppendKeepsBoth) {
    // Two requests are made per case: with the replace bit the second overwrites the first,
    // leaving one copy; with 0 it is appended, leaving two.
    const struct {
        uint8_t parms2;
        int copies;
    } cases[] = {{PARMS2_REPLACE_SNAPSHOTS, 1}, {0, 2}};
    for (const auto& c : cases) {
        // Removes the file left by the previous case; otherwise the append case would end with
        // three copies instead of two.
        std::remove(gSnapshotStatusFileName);
        gParms2 = c.parms2;
        Snap({UM_SNAPSHOT_STATUS, UM_SNAPSHOT_STATUS});
        std::string expected;
        for (int i = 0; i < c.copies; ++i) {
            expected += StatusText();
        }
        EXPECT_EQ(qeltest::ReadText(gSnapshotStatusFileName), expected) << "PARMS 2 " << int(c.parms2);
    }
    EXPECT_EQ(StatusText().find("\r\n\r\n"), std::string::npos) << "no line for the waiting task that is gone";
    EXPECT_NE(StatusText(true).find("\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(Snapshots, LogSnapshotAfterClearWindowHoldsTheClearingLine) {
    WriteLogLine("An earlier line.");
    ClearOnlineLog();
    Snap({UM_SNAPSHOT_LOG});
    const std::string text = qeltest::ReadText(gSnapshotLogFileName);
    // The line starts with a 15-character prefix, skipped here. With the 20-character text and CR
    // LF the file must be 37 bytes, so the exact size also proves that the earlier line is gone.
    ASSERT_EQ(text.size(), 15 + std::string("On-line log cleared.\r\n").size()) << text;
    EXPECT_EQ(text.substr(15), "On-line log cleared.\r\n");
}

TEST_F(Snapshots, ADirectoryOrALockedFileFailsAtTheOpenWithItsErrorAndChangesNothing) {
    MainWindow main(QStringLiteral("QEL"));   // shows the boxes the object window posts
    gParms2 = PARMS2_REPLACE_SNAPSHOTS;
    const std::string locked = ws_.File("LOCKED.SNP");
    ASSERT_TRUE(qeltest::WriteText(locked, "kept\r\n"));
    FileOpenMode holder;
    holder.access = FileAccess::Write;
    holder.action = FileOpenAction::OpenExisting;
    holder.share = FileShare::DenyWrite;
    const int held = OpenFile(locked, holder);   // another open that denies writing
    ASSERT_GE(held, 0);
    const struct {
        std::string name;
        const char* report;
    } cases[] = {
        {ws_.dir(), "Error Opening Log File. RC: 5 (QELOBJ line: "},
        {locked, "Error Opening Log File. RC: 32 (QELOBJ line: "},
    };
    // Taken after LOCKED.SNP is created, so the later comparison detects any file added or removed
    // by the failed snapshots.
    const std::set<std::string> before = Entries(ws_.dir());
    size_t shown = 0;
    for (const auto& c : cases) {
        std::snprintf(gSnapshotStatusFileName, kFileNameSize, "%s", c.name.c_str());
        Snap({UM_SNAPSHOT_STATUS});
        // The box appears only when this thread processes events, so the wait has to pump them.
        // The count is captured by value: the first case waits for more than 0 boxes, the second
        // for more than 1.
        ASSERT_TRUE(qeltest::WaitUntil(
            [this, shown] {
                QApplication::processEvents();
                return boxes_.Boxes().size() > shown;
            },
            30s));
        const BoxRequest box = boxes_.Boxes()[shown++];
        EXPECT_EQ(box.title, "QEL Error");
        // rfind with position 0 tests for a prefix, which leaves the source line number at the end
        // of the report unchecked.
        EXPECT_EQ(box.text.rfind(c.report, 0), 0u) << box.text;
        EXPECT_EQ(OnlineLogLines().back().substr(15), box.text) << "the failure is logged too";
    }
    CloseFile(held);
    EXPECT_EQ(Entries(ws_.dir()), before);
    EXPECT_EQ(qeltest::ReadText(locked), "kept\r\n");
}

TEST_F(Snapshots, AWriteThatFailsReportsOnceAndAbandonsTheSnapshot) {
    MainWindow main(QStringLiteral("QEL"));
    gParms2 = PARMS2_REPLACE_SNAPSHOTS;
    // Files of this process may not grow past 100 bytes: the status lines do not fit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again. With SIGXFSZ ignored, a
    // write past the limit returns an error instead of ending the process.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Snap({UM_SNAPSHOT_STATUS});
    // The limit covers every file the process writes, so it is restored as soon as Snap has seen
    // the thread finish.
    setrlimit(RLIMIT_FSIZE, &saved);
    qeltest::WaitUntil(
        [this] {
            QApplication::processEvents();
            return !boxes_.Boxes().empty();
        },
        30s);
    // The wait above ends at the first box. These extra rounds give further boxes a chance to
    // appear, so that a report per line would be caught by the count.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    const std::vector<BoxRequest> asked = boxes_.Boxes();
    ASSERT_EQ(asked.size(), 1u) << "one box for the failed snapshot, not one per line";
    EXPECT_EQ(asked[0].text.rfind("Error Writing To File. RC: ", 0), 0u) << asked[0].text;
    EXPECT_LE(qeltest::ReadText(gSnapshotStatusFileName).size(), 100u);
}
