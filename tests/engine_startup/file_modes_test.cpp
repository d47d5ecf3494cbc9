// Who may read the files of the system: every file the scheduler and its tools make is the
// owner's alone (0600), whatever the umask would let others have; a file that exists keeps its
// own mode, also when it is rewritten. The scheduler's own files come from the real qel, the
// tools' from the real qelmig and qelreorg; the snapshots and a report are written by the
// engine's own writers in this process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/log/object_window.h"
#include "engine/log/reports.h"
#include "engine/state/settings.h"
#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using qelstart::QelProgram;
using qelstart::SendStopRequest;
using qelstart::WaitUntilServing;
using namespace std::chrono_literals;

// The umask of the test for as long as it lives: one that would let everyone read.
class OpenUmask {
public:
    OpenUmask() : old_(umask(022)) {}
    ~OpenUmask() { umask(old_); }
    OpenUmask(const OpenUmask&) = delete;
    OpenUmask& operator=(const OpenUmask&) = delete;

private:
    mode_t old_;
};

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
}

struct Expected {
    std::string path;
    unsigned mode;
};

void ExpectModes(const std::vector<Expected>& files, const char* when) {
    for (const Expected& file : files) {
        EXPECT_EQ(ModeOf(file.path), file.mode) << file.path << " " << when << ": " << std::oct << ModeOf(file.path);
    }
}

// Runs qel in the workspace until it serves, checks the files while it runs (the start-up copy
// lives only as long as the scheduler), stops it and checks the files it leaves.
void RunQel(qeltest::Workspace& ws, const std::vector<Expected>& whileRunning,
            const std::vector<Expected>& afterStop) {
    qeltest::Process qel = ws.Start(QelProgram());
    ASSERT_TRUE(WaitUntilServing(ws)) << qel.Stderr();
    ExpectModes(whileRunning, "while qel runs");
    EXPECT_EQ(SendStopRequest(ws), 0);
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited && end.exitCode == 0) << end.err;
    ExpectModes(afterStop, "after qel stopped");
}

// The two snapshots and the task report, written by the engine into the workspace.
void WriteSnapshotsAndReport(const qeltest::Workspace& ws) {
    std::snprintf(gSnapshotStatusFileName, sizeof gSnapshotStatusFileName, "%s", ws.File("QELSTA.SNP").c_str());
    std::snprintf(gSnapshotLogFileName, sizeof gSnapshotLogFileName, "%s", ws.File("QELLOG.SNP").c_str());
    EXPECT_EQ(WriteStatusSnapshot(), 0);
    EXPECT_EQ(WriteLogSnapshot(), 0);
    EXPECT_EQ(WriteTaskReport(ws.File("TASK.RPT")), 0);
}

void RunTool(qeltest::Workspace& ws, const char* tool) {
    const qeltest::RunResult r = ws.Run({qeltest::BinPath(tool), {}});
    ASSERT_TRUE(r.exited) << tool << r.err;
    EXPECT_EQ(r.exitCode, 0) << tool << r.out << r.err;
}

}  // namespace

TEST(FileModes, EveryFileTheProgramsMakeIsTheOwnersAlone) {
    const OpenUmask umaskOpenToAll;
    qeltest::Workspace ws;
    // The first start in an empty directory makes the data file, the profile and the log.
    RunQel(ws, {}, {{ws.File("QEL.DAT"), 0600}, {ws.File("QEL.INI"), 0600}, {ws.File("QEL.LOG"), 0600},
                    {ws.File("QEL.JNL"), 0600}});
    // The start-up copy of a data file open to all is the owner's alone all the same.
    ASSERT_EQ(chmod(ws.File("QEL.DAT").c_str(), 0644), 0);
    RunQel(ws, {{ws.File("$0001QEL.BAK"), 0600}}, {});
    WriteSnapshotsAndReport(ws);
    RunTool(ws, "qelreorg");
    ExpectModes({{ws.File("QELSTA.SNP"), 0600},
                 {ws.File("QELLOG.SNP"), 0600},
                 {ws.File("TASK.RPT"), 0600},
                 {ws.File("QEL.DA2"), 0600}},
                "when made");

    qeltest::Workspace v2;
    ASSERT_TRUE(qeltest::WriteText(v2.File("QEL.DAT"), qelstart::Version2HeaderBytes()));
    RunTool(v2, "qelmig");
    ExpectModes({{v2.File("QEL.D3T"), 0600}, {v2.File("QELMIG.LOG"), 0600}}, "when made");
}

TEST(FileModes, AFileThatExistsKeepsItsMode) {
    const OpenUmask umaskOpenToAll;
    qeltest::Workspace ws;
    // The profile holds only VERSION, so the start writes every other key into it anew.
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}});
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), qelstart::CurrentHeaderBytes()));
    const std::vector<std::string> names = {"QEL.DAT", "QEL.INI", "QEL.LOG", "$0001QEL.BAK",
                                            "QELSTA.SNP", "QELLOG.SNP", "TASK.RPT"};
    for (const std::string& name : names) {
        if (name != "QEL.DAT" && name != "QEL.INI") {
            ASSERT_TRUE(qeltest::WriteText(ws.File(name), name == "$0001QEL.BAK" ? qelstart::CurrentHeaderBytes() : "older text\r\n"));
        }
        ASSERT_EQ(chmod(ws.File(name).c_str(), 0644), 0) << name;
    }
    const std::string iniBefore = qeltest::ReadText(ws.File("QEL.INI"));
    std::vector<Expected> kept;
    for (const std::string& name : names) {
        kept.push_back({ws.File(name), 0644});
    }
    RunQel(ws, kept, {});
    EXPECT_NE(qeltest::ReadText(ws.File("QEL.INI")), iniBefore) << "the profile was rewritten";
    WriteSnapshotsAndReport(ws);
    kept.erase(kept.begin() + 3);   // the start-up copy went with the normal stop
    ExpectModes(kept, "after they were written again");

    qeltest::Workspace v2;
    ASSERT_TRUE(qeltest::WriteText(v2.File("QEL.DAT"), qelstart::Version2HeaderBytes()));
    ASSERT_TRUE(qeltest::WriteText(v2.File("QELMIG.LOG"), "older text\r\n"));
    ASSERT_EQ(chmod(v2.File("QELMIG.LOG").c_str(), 0644), 0);
    RunTool(v2, "qelmig");
    EXPECT_NE(qeltest::ReadText(v2.File("QELMIG.LOG")), "older text\r\n");
    ExpectModes({{v2.File("QELMIG.LOG"), 0644}, {v2.File("QEL.D3T"), 0600}}, "after qelmig");
}
