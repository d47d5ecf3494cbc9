// The real qel under faketime with a wall clock that the test moves while it runs: after the
// clock is set back across midnight, the next tick starts only the task due at the new time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

bool Logged(const std::vector<std::string>& log, const std::string& prefix) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& text) { return text.starts_with(prefix); });
}

// The scheduler starts at 00:00:10 with a tick every 30 seconds; the clock is then set back to
// 23:00:00 of the day before. The tick that finds it set back starts NOW (due 22:59 to 23:10);
// NOON (12:00 to 13:00) and the all-day task of a queue open only from 12:00 to 13:00 stay
// where they are, though a check window from 00:00:10 forward to 23:00 would hold their times.
TEST(QelClock, AfterTheClockIsSetBackOnlyTheTaskDueNowStarts) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    qeltest::Workspace ws;
    qelstart::WriteIni(ws, {{"VERSION", "03.01", {}}, {"CLOCK CHECK", "", {0, 0, 0, 0}}});
    ASSERT_TRUE(qeltest::WriteText(ws.File("mark.sh"), "echo started > \"$1\"\n"));
    // faketime reads the time from this file while qel runs (the FAKETIME variable that the
    // wrapper sets would take precedence, so it is taken away again).
    const std::string clockFile = ws.File("clock.rc");
    ASSERT_TRUE(qeltest::WriteText(clockFile, "@2026-12-24 00:00:10\n"));
    qeltest::Program program = qelstart::QelProgram();
    program.args.insert(program.args.begin(), {"-u", "FAKETIME", program.path});
    program.path = "env";
    program.fakeTime = "@2026-12-24 00:00:10";
    program.env.push_back({"FAKETIME_TIMESTAMP_FILE", clockFile});
    program.env.push_back({"FAKETIME_NO_CACHE", "1"});
    program.limit = 150s;
    qeltest::Process qel = ws.Start(program);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();

    const auto define = [&](const std::string& program, std::vector<std::string> words) {
        const qeltest::RunResult run = ws.Run({qeltest::BinPath(program), std::move(words)});
        EXPECT_EQ(run.exitCode, 0) << program << ": " << run.out;
    };
    define("qel_jobq", {"A", "ANYQ", "/MC:9"});
    define("qel_jobq", {"A", "NOONQ", "/MC:9", "/T1:12:00:00", "/T2:13:00:00"});
    const auto task = [&](const std::string& name, const std::string& queue, const std::string& from,
                          const std::string& to) {
        define("qel_task", {"A", name, "/PN:/bin/sh", "/P:" + ws.File("mark.sh") + " " + ws.File(name + ".txt"),
                            "/Q:" + queue, "/T1:" + from, "/T2:" + to});
    };
    task("NOON", "ANYQ", "12:00:00", "13:00:00");
    task("NOW", "ANYQ", "22:59:00", "23:10:00");
    task("ALLDAY", "NOONQ", "00:00:00", "23:59:59");
    ASSERT_TRUE(qeltest::WriteText(clockFile, "@2026-12-23 23:00:00\n"));

    ASSERT_TRUE(qeltest::WaitForFileText(ws.File("QEL.LOG"), "Warning: The computers internal clock was probably reset.",
                                         90s))
        << qeltest::ReadText(ws.File("QEL.LOG"));
    ASSERT_TRUE(qeltest::WaitForFile(ws.File("NOW.txt"), 20s)) << qeltest::ReadText(ws.File("QEL.LOG"));
    // The task may write its file before the scheduler logs its start.
    ASSERT_TRUE(qeltest::WaitForFileText(ws.File("QEL.LOG"), "Task NOW (Session ", 20s))
        << qeltest::ReadText(ws.File("QEL.LOG"));
    // Every task that tick queued was placed before NOW started, and the pass that started NOW
    // went through NOONQ (the newer queue) first.
    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    EXPECT_TRUE(Logged(log, "Current clock reading is  : 12/23/2026 ")) << qeltest::ReadText(ws.File("QEL.LOG"));
    EXPECT_TRUE(Logged(log, "Task NOW (Session "));
    EXPECT_FALSE(Logged(log, "Task NOON added")) << qeltest::ReadText(ws.File("QEL.LOG"));
    EXPECT_FALSE(Logged(log, "Task ALLDAY (Session ")) << qeltest::ReadText(ws.File("QEL.LOG"));
    EXPECT_EQ(qeltest::ReadText(ws.File("NOON.txt")), "");

    EXPECT_EQ(qelstart::SendStopRequest(ws), 0);
    const qeltest::RunResult end = qel.Wait(30s);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0);
}

}  // namespace
