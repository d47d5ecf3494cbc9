// The front-ends against the real qel, started headless in a workspace of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/main_road.h"
#include "tests/engine_startup/qel_fixture.h"
#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;

qeltest::RunResult RunIn(qeltest::Workspace& ws, const std::string& program,
                         const std::vector<std::string>& words = {}) {
    return ws.Run({qeltest::BinPath(program), words});
}

TEST(FrontEndsWithQel, QelstopStopsTheSchedulerAndTheFrontEndsThenFindNone) {
    qeltest::Workspace ws;
    qeltest::Process qel = ws.Start(qelstart::QelProgram());
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();

    const qeltest::RunResult stop = RunIn(ws, "qelstop", {"words", "are", "ignored"});
    EXPECT_EQ(stop.out, "QELStop RC: 0\n");
    EXPECT_EQ(stop.exitCode, 0);
    const qeltest::RunResult end = qel.Wait(10s);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0);
    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Shutdown Initiated.");

    const qeltest::RunResult count = RunIn(ws, "qel_tcnt");
    EXPECT_EQ(count.out, "\nQEL Not Active.\nQELQueryActiveTaskCount RC: -53\n");
    EXPECT_EQ(count.exitCode, -53 & 0xFF);
}

// The real qel at a chosen wall-clock time under faketime, defined by the main road's command
// file: every definition is answered, logged with the chosen date and kept in the data file.
// (Its tasks run in the main road test, whose check intervals are short; the real program's
// shortest interval is 30 seconds.)
TEST(FrontEndsWithQel, TheCommandFileDefinesEverythingInTheRealSchedulerAtAChosenTime) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    qeltest::Workspace ws;
    qeltest::Program program = qelstart::QelProgram();
    program.fakeTime = "@2026-12-23 11:55:00";
    qeltest::Process qel = ws.Start(program);
    ASSERT_TRUE(qel.started()) << qel.startError();
    ASSERT_TRUE(qelstart::WaitUntilServing(ws)) << qel.Stderr();

    ASSERT_TRUE(qeltest::WriteText(ws.File("road.sh"), mainroad::CommandFile(ws.dir())));
    const char* path = getenv("PATH");
    qeltest::Program sh{"/bin/sh", {ws.File("road.sh")}};
    sh.env = {{"PATH", qeltest::BinPath("") + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};
    const qeltest::RunResult commands = ws.Run(sh);
    EXPECT_EQ(commands.out, mainroad::kCommandFileOutput) << commands.err;
    EXPECT_EQ(commands.exitCode, 0);

    const qeltest::RunResult day = RunIn(ws, "qel_idbd", {"12/25/2026"});
    EXPECT_EQ(day.out, "12/25/2026 is NOT a business day.\nQEL_IDBD RC: 0\n");
    const qeltest::RunResult count = RunIn(ws, "qel_tcnt");
    EXPECT_EQ(count.out, "QEL Active Tasks: 0\n");
    EXPECT_EQ(count.exitCode, 0);
    EXPECT_EQ(RunIn(ws, "qelstop").out, "QELStop RC: 0\n");
    const qeltest::RunResult end = qel.Wait(10s);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0);

    const std::vector<std::string> log = qelstart::LogTexts(ws.File("QEL.LOG"));
    for (const std::string& line : mainroad::kDefinitionLogLines) {
        const auto starts = [&](const std::string& text) { return text.rfind(line, 0) == 0; };
        EXPECT_NE(std::find_if(log.begin(), log.end(), starts), log.end()) << line;
    }
    for (const std::string& stamp : qelstart::LogStamps(ws.File("QEL.LOG")))
        EXPECT_EQ(stamp.rfind("12/23 11:5", 0), 0u) << stamp;

    mainroad::ExpectDefinedRecords(qeltest::ReadText(ws.File("QEL.DAT")));
}

}  // namespace
