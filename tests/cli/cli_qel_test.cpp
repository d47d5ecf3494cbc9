// The front-ends against the real qel, started headless in a workspace of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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

}  // namespace
