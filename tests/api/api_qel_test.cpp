// The library against the real scheduler: the stop request reaches `qel`, which ends.
#include <gtest/gtest.h>

#include <thread>

#include "api_fixture.h"

namespace {

using namespace std::chrono_literals;

TEST_F(ApiTest, QelStopReachesTheRunningSchedulerWhichEnds) {
    qeltest::Program qel{qeltest::BinPath("qel"), {"NOSX"}};
    qel.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    qel.limit = 20s;
    qeltest::Process scheduler = ws_.Start(qel);
    ASSERT_TRUE(scheduler.started()) << scheduler.startError();
    ASSERT_TRUE(qeltest::WaitForFile(ws_.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT", 8s))
        << scheduler.Stderr();
    // The queue's socket appears just before the scheduler accepts on it.
    int32_t rc = QELStop(0);
    for (int attempt = 0; (rc == RC_NOT_ACTIVE || rc == RC_QUEUE_OPEN_FAILED) && attempt < 60;
         ++attempt) {
        std::this_thread::sleep_for(50ms);
        rc = QELStop(0);
    }
    EXPECT_EQ(rc, 0);
    qeltest::RunResult end = scheduler.Wait(10s);
    EXPECT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(QELStop(0), RC_NOT_ACTIVE);
}

}  // namespace
