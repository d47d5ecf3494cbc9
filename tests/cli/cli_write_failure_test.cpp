// The real qel, reached by the front-ends, when QEL.DAT cannot be written: on a full disk, or
// when part of a write reaches it before an I/O error, every change is refused with "Error Writing To Data File." and exit code 210 (the low 8 bits of
// -46) and the file keeps every byte, through a restart; killed right after the first write
// of a removal, it comes back with the record and all its links; killed half-way through the
// write of a new or changed record, it comes back with the file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/data_file_fault.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

struct Command {
    std::string program;
    std::vector<std::string> words;
};

std::string Line(const Command& command) {
    std::string line = command.program;
    for (const std::string& word : command.words) line += " " + word;
    return line;
}

qeltest::RunResult RunIn(qeltest::Workspace& ws, const Command& command) {
    return ws.Run({qeltest::BinPath(command.program), command.words});
}

// qel with the data-file fault preloaded, following the control file "fault" of the workspace.
qeltest::Process StartQel(qeltest::Workspace& ws) {
    qeltest::Program program = qelstart::QelProgram();
    program.env.push_back({"LD_PRELOAD", qeltest::kDataFileFaultLibrary});
    program.env.push_back({qeltest::kDataFileFaultVariable, ws.File("fault")});
    // A sanitizer runtime need not come first when the fault library is preloaded before it.
    const char* asan = getenv("ASAN_OPTIONS");
    program.env.push_back(
        {"ASAN_OPTIONS", std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                             "verify_asan_link_order=0"});
    program.limit = 60s;
    return ws.Start(program);
}

// Waits until the scheduler answers requests (the input queue's file may be a dead one's).
bool WaitUntilAnswering(qeltest::Workspace& ws) {
    return qeltest::WaitUntil([&ws] { return RunIn(ws, {"qel_tcnt", {}}).exitCode == 0; }, 20s);
}

void RunAll(qeltest::Workspace& ws, const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        const qeltest::RunResult run = RunIn(ws, command);
        ASSERT_EQ(run.exitCode, 0) << Line(command) << "\n" << run.out;
    }
}

void Stop(qeltest::Workspace& ws, qeltest::Process& qel) {
    EXPECT_EQ(RunIn(ws, {"qelstop", {}}).exitCode, 0);
    const qeltest::RunResult end = qel.Wait(20s);
    EXPECT_TRUE(end.exited) << end.err;
}

const std::vector<Command> kDefinitions = {
    {"qel_jobq", {"A", "NIGHT"}},
    {"qel_jobq", {"A", "SPARE"}},
    {"qel_task", {"A", "BACKUP", "/PN:/bin/true", "/Q:NIGHT"}},
    {"qel_task", {"A", "OTHER", "/PN:/bin/true", "/Q:NIGHT"}},
    {"qel_evnt", {"A", "GO", "S", "R"}},
    {"qel_evnt", {"A", "MORE", "S", "R"}},
    {"qel_link", {"A", "BACKUP", "GO"}},
    {"qel_link", {"A", "BACKUP", "MORE"}},
    {"qel_link", {"A", "OTHER", "GO"}},
    {"qel_hldy", {"A", "12/25/2030", "Christmas"}},
};

// Every change under the fault (its control text before each change, so that a "short"
// fault fires for each): refused with its message and exit code 210; the stop's own writes
// fail as well, the file still holds what it held, no success is logged, and after a restart
// with room again every change succeeds.
void RefuseEveryChange(const std::string& fault) {
    qeltest::Workspace ws;
    qeltest::Process qel = StartQel(ws);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(WaitUntilAnswering(ws)) << qel.Stderr();
    RunAll(ws, kDefinitions);
    if (testing::Test::HasFatalFailure()) return;

    // In an order in which each one also succeeds once the disk has room.
    const std::vector<Command> changes = {
        {"qel_hldy", {"A", "01/01/2031", "New", "Year"}},
        {"qel_evnt", {"A", "READY", "S", "R"}},
        {"qel_jobq", {"A", "DAY"}},
        {"qel_task", {"A", "WEEKLY", "/PN:/bin/true", "/Q:NIGHT"}},
        {"qel_link", {"A", "OTHER", "MORE"}},
        {"qel_task", {"M", "BACKUP", "/D:changed"}},
        {"qel_jobq", {"M", "SPARE", "/D:changed"}},
        {"qel_blkq", {"B", "NIGHT"}},
        {"qel_sgnl", {"B", "BACKUP", "GO"}},
        {"qel_link", {"D", "OTHER", "GO"}},
        {"qel_hldy", {"D", "12/25/2030"}},
        {"qel_evnt", {"D", "GO"}},
        {"qel_task", {"D", "BACKUP"}},
        {"qel_jobq", {"D", "SPARE"}},
    };
    const std::string file = qeltest::ReadText(ws.File("QEL.DAT"));
    const size_t logged = qelstart::LogTexts(ws.File("QEL.LOG")).size();
    int round = 0;
    for (const Command& command : changes) {
        ASSERT_TRUE(qeltest::WriteText(ws.File("fault"), fault + " " + std::to_string(++round)));
        const qeltest::RunResult run = RunIn(ws, command);
        EXPECT_NE(run.out.find("\nError Writing To Data File.\n"), std::string::npos) << Line(command) << "\n"
                                                                                     << run.out;
        EXPECT_NE(run.out.find("RC: -46\n"), std::string::npos) << Line(command) << "\n" << run.out;
        EXPECT_EQ(run.exitCode, 210) << Line(command);
        EXPECT_TRUE(qeltest::ReadText(ws.File("QEL.DAT")) == file) << Line(command);
    }
    ASSERT_TRUE(qeltest::WriteText(ws.File("fault"), "fail"));
    Stop(ws, qel);
    EXPECT_TRUE(qeltest::ReadText(ws.File("QEL.DAT")) == file);
    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    for (size_t i = logged; i < log.size(); ++i) {
        const std::string& line = log[i];
        for (const char* done : {"Holiday added: New", "Event added: READY", "JobQ added: DAY", "Task added: WEEKLY",
                                 "added for Task OTHER", "modified:", "deleted:", "Removed from Task",
                                 "Signal Received", "may be damaged"}) {
            EXPECT_EQ(line.find(done), std::string::npos) << line;
        }
    }

    ASSERT_TRUE(qeltest::WriteText(ws.File("fault"), "none"));
    qel = StartQel(ws);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(WaitUntilAnswering(ws)) << qel.Stderr();
    EXPECT_TRUE(qeltest::ReadText(ws.File("QEL.DAT")) == file);
    RunAll(ws, changes);
    Stop(ws, qel);
}

TEST(FrontEndsOnAFullDisk, EveryChangeIsRefusedWithItsMessageAndTheFileStaysAsItWas) { RefuseEveryChange("fail"); }

// Half of each change's first write reaches the file before an I/O error: the same refusal,
// and the file is put back byte for byte.
TEST(FrontEndsWithWritesCutShort, EveryChangeIsRefusedAndTheFileIsPutBack) { RefuseEveryChange("short"); }

// Kills the scheduler in the first data-file write of the change ("kill": right after it;
// "cut": half-way through it), starts it again and runs the checks against it: the change was
// never answered, so the start rolls it back from the journal and the file is byte for byte
// what it was before.
void KillInChange(const Command& removal, const std::vector<std::pair<Command, int>>& checks,
                  const std::string& fault = "kill") {
    qeltest::Workspace ws;
    qeltest::Process qel = StartQel(ws);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(WaitUntilAnswering(ws)) << qel.Stderr();
    RunAll(ws, kDefinitions);
    if (testing::Test::HasFatalFailure()) return;
    const std::string file = qeltest::ReadText(ws.File("QEL.DAT"));

    ASSERT_TRUE(qeltest::WriteText(ws.File("fault"), fault));
    RunIn(ws, removal);   // answered -53 or not at all: the scheduler is gone
    const qeltest::RunResult end = qel.Wait(20s);
    ASSERT_TRUE(end.signaled) << Line(removal) << ": " << end.err;
    ASSERT_TRUE(qeltest::WriteText(ws.File("fault"), "none"));
    EXPECT_TRUE(qeltest::ReadText(ws.File("QEL.DAT")) != file) << "the write went out before the kill";

    qel = StartQel(ws);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(WaitUntilAnswering(ws)) << qel.Stderr();
    EXPECT_TRUE(qeltest::ReadText(ws.File("QEL.DAT")) == file);
    bool rolledBack = false;
    for (const std::string& line : qelstart::LogTexts(ws.File("QEL.LOG")))
        rolledBack = rolledBack || line == "QEL.DAT: a change that was cut short was rolled back from QEL.JNL.";
    EXPECT_TRUE(rolledBack);
    for (const auto& [command, exitCode] : checks) {
        const qeltest::RunResult run = RunIn(ws, command);
        EXPECT_EQ(run.exitCode, exitCode & 0xFF) << Line(removal) << " then " << Line(command) << "\n" << run.out;
    }
    Stop(ws, qel);
}

TEST(SchedulerKilledInARemoval, TheTaskComesBackWithAllItsLinks) {
    KillInChange({"qel_task", {"D", "BACKUP"}},
                  {{{"qel_link", {"D", "BACKUP", "GO"}}, 0},
                   {{"qel_link", {"D", "BACKUP", "MORE"}}, 0},
                   {{"qel_task", {"D", "BACKUP"}}, 0},
                   {{"qel_link", {"D", "OTHER", "GO"}}, 0}});
}

TEST(SchedulerKilledInARemoval, TheEventComesBackWithAllItsLinks) {
    KillInChange({"qel_evnt", {"D", "GO"}},
                  {{{"qel_link", {"D", "BACKUP", "GO"}}, 0},
                   {{"qel_link", {"D", "OTHER", "GO"}}, 0},
                   {{"qel_evnt", {"D", "GO"}}, 0},
                   {{"qel_link", {"D", "BACKUP", "MORE"}}, 0}});
}

// Half of the task's new record (its new description, not its new priority at the end) is in
// the file when the scheduler dies: the start puts the old record back, never half of each.
TEST(SchedulerKilledInARewrite, TheTaskComesBackAsItWas) {
    KillInChange({"qel_task", {"M", "BACKUP", "/D:changed", "/QP:9"}},
                 {{{"qel_task", {"M", "BACKUP", "/D:changed", "/QP:9"}}, 0}}, "cut");
}

// Half of a new task's record is at the end of the file: the start cuts it off.
TEST(SchedulerKilledInAnAppend, TheFileEndsWhereItEnded) {
    KillInChange({"qel_task", {"A", "WEEKLY", "/PN:/bin/true", "/Q:NIGHT"}},
                 {{{"qel_task", {"A", "WEEKLY", "/PN:/bin/true", "/Q:NIGHT"}}, 0}}, "cut");
}

}  // namespace
