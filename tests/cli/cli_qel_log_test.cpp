// The real qel's log, reached by the front-ends: the line of an answered request is in the file
// even when the scheduler is killed right after the answer, and a line written before the stop
// is there after it; a line that the log file does not take (its size limit reached, as on a
// full disk) is refused to qeltolog with its message, and a write cut short leaves no part of
// a line behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

qeltest::RunResult RunIn(qeltest::Workspace& ws, const std::string& program, const std::vector<std::string>& words) {
    return ws.Run({qeltest::BinPath(program), words});
}

bool Holds(const std::vector<std::string>& log, const std::string& text) {
    for (const std::string& line : log) {
        if (line == text) return true;
    }
    return false;
}

TEST(QelLog, LineOfAnAnsweredRequestOutlivesAKillAndALineBeforeTheStopOutlivesTheStop) {
    qeltest::Workspace ws;
    {
        qeltest::Process qel = ws.Start(qelstart::QelProgram());
        ASSERT_TRUE(qel.started()) << qel.startError();
        ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();
        ASSERT_EQ(RunIn(ws, "qel_jobq", {"A", "NIGHT"}).exitCode, 0);
        const qeltest::RunResult task = RunIn(ws, "qel_task", {"A", "BACKUP", "/PN:/bin/true", "/Q:NIGHT"});
        ASSERT_EQ(task.exitCode, 0) << task.out;
        ASSERT_EQ(RunIn(ws, "qeltolog", {"right", "before", "the", "kill"}).exitCode, 0);
        const qeltest::RunResult killed = qel.Kill();
        EXPECT_TRUE(killed.signaled);
    }
    const std::vector<std::string> afterKill = qelstart::LogTexts(ws.File("QEL.LOG"));
    EXPECT_TRUE(Holds(afterKill, "Task added: BACKUP"));
    EXPECT_EQ(afterKill.back(), "** right before the kill");

    qeltest::Process qel = ws.Start(qelstart::QelProgram());
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();
    ASSERT_EQ(RunIn(ws, "qeltolog", {"right", "before", "the", "stop"}).exitCode, 0);
    ASSERT_EQ(RunIn(ws, "qelstop", {}).exitCode, 0);
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited) << end.err;
    const std::vector<std::string> afterStop = qelstart::LogTexts(ws.File("QEL.LOG"));
    ASSERT_GE(afterStop.size(), 2u);
    EXPECT_EQ(afterStop[afterStop.size() - 2], "** right before the stop");
    EXPECT_EQ(afterStop.back(), "Shutdown Initiated.");
}

// The log file's size limit stands for a full disk: the scheduler ignores the signal of a write
// past it (as a shell's trap sets it, kept across exec), so such a write fails as on a full
// disk, whole (the limit is the file's size) or part-way (ten bytes more).
TEST(QelLog, LineTheLogDoesNotTakeIsRefusedAndLeavesNoPartOfItself) {
    qeltest::Workspace ws;
    qeltest::Program program = qelstart::QelProgram();
    program.args = {"-c", "trap '' XFSZ; exec \"$0\" NOSX", program.path};
    program.path = "/bin/sh";
    qeltest::Process qel = ws.Start(program);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();
    ASSERT_EQ(RunIn(ws, "qeltolog", {"fits"}).exitCode, 0);
    const std::string before = qeltest::ReadText(ws.File("QEL.LOG"));

    for (const rlim_t room : {rlim_t{0}, rlim_t{10}}) {
        rlimit limit{before.size() + room, RLIM_INFINITY};
        ASSERT_EQ(prlimit(qel.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
        const qeltest::RunResult refused = RunIn(ws, "qeltolog", {"does", "not", "fit"});
        EXPECT_EQ(refused.out, "\nError Writing To Log File.\nQELAddToLog RC: -47\n") << room;
        EXPECT_EQ(refused.exitCode, -47 & 0xFF) << room;
        EXPECT_EQ(qeltest::ReadText(ws.File("QEL.LOG")), before) << room;
    }
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(qel.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    ASSERT_EQ(RunIn(ws, "qeltolog", {"fits", "again"}).exitCode, 0);
    const std::string after = qeltest::ReadText(ws.File("QEL.LOG"));
    ASSERT_EQ(after.compare(0, before.size(), before), 0);
    const std::string added = after.substr(before.size());
    EXPECT_EQ(added.find("\r\n"), added.size() - 2) << added;
    EXPECT_EQ(added.substr(14), " ** fits again\r\n") << added;

    ASSERT_EQ(RunIn(ws, "qelstop", {}).exitCode, 0);
    const qeltest::RunResult end = qel.Wait(30s);
    EXPECT_TRUE(end.exited) << end.err;
}

}  // namespace
