// The library against the real scheduler: the stop request reaches `qel`, which ends; many
// client processes at once lose nothing; a scheduler that dies releases its caller.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <sstream>
#include <thread>

#include "api_fixture.h"

namespace {

using namespace std::chrono_literals;

// Starts qel in the workspace and waits until its request server answers.
qeltest::Process StartServingQel(qeltest::Workspace& ws, std::chrono::seconds limit) {
    qeltest::Program qel{qeltest::BinPath("qel"), {"NOSX"}};
    qel.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    qel.limit = limit;
    qeltest::Process scheduler = ws.Start(qel);
    EXPECT_TRUE(scheduler.started()) << scheduler.startError();
    EXPECT_TRUE(qeltest::WaitForFile(ws.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT", 8s)) << scheduler.Stderr();
    // The queue's socket appears just before the scheduler accepts on it.
    int32_t rc = QELQueryActiveTaskCount();
    for (int attempt = 0; (rc == RC_NOT_ACTIVE || rc == RC_QUEUE_OPEN_FAILED) && attempt < 60; ++attempt) {
        std::this_thread::sleep_for(50ms);
        rc = QELQueryActiveTaskCount();
    }
    EXPECT_EQ(rc, 0);
    return scheduler;
}

TEST_F(ApiTest, QelStopReachesTheRunningSchedulerWhichEnds) {
    qeltest::Process scheduler = StartServingQel(ws_, 20s);
    EXPECT_EQ(QELStop(0), 0);
    qeltest::RunResult end = scheduler.Wait(10s);
    EXPECT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(QELStop(0), RC_NOT_ACTIVE);
}

// 50 client processes of 100 log requests each: every request is answered 0 and its line is
// in the log exactly once.
TEST_F(ApiTest, ManyClientsOfTheRealSchedulerLoseNothing) {
    qeltest::Process scheduler = StartServingQel(ws_, 60s);
    constexpr int kClients = 50, kRequests = 100;
    std::vector<qeltest::Process> clients;
    for (int c = 0; c < kClients; ++c) {
        qeltest::Program client{API_CLIENT, {std::to_string(c), std::to_string(kRequests), "log"}};
        client.limit = 40s;
        clients.push_back(ws_.Start(client));
    }
    for (qeltest::Process& client : clients) {
        qeltest::RunResult r = client.Wait(40s);
        EXPECT_TRUE(r.exited && r.exitCode == 0) << r.out << r.err;
        EXPECT_EQ(r.out, "answered " + std::to_string(kRequests) + " failed 0\n");
    }
    EXPECT_EQ(QELStop(0), 0);
    EXPECT_TRUE(scheduler.Wait(10s).exited);

    std::map<std::string, int> seen;
    std::istringstream log(qeltest::ReadText(ws_.File("QEL.LOG")));
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find("client ");
        if (at != std::string::npos) ++seen[line.substr(at)];
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kClients * kRequests));
    for (int c = 0; c < kClients; ++c)
        for (int n = 0; n < kRequests; ++n)
            EXPECT_EQ((seen["client " + std::to_string(c) + " line " + std::to_string(n) + "\r"]), 1) << c << " " << n;
}

// A scheduler that dies while a call waits for its answer releases the caller with -53 within a
// second: the scheduler is stopped (SIGSTOP) so the call waits, then killed.
TEST_F(ApiTest, ACallWaitingOnAKilledSchedulerGetsNotActive) {
    qeltest::Process scheduler = StartServingQel(ws_, 20s);
    scheduler.Signal(SIGSTOP);
    int32_t rc = 1;
    std::thread caller([&] { rc = QELAddToLog("never served", 0); });
    std::this_thread::sleep_for(300ms);
    const auto killed = std::chrono::steady_clock::now();
    scheduler.Kill();
    caller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 1s);
    EXPECT_EQ(rc, RC_NOT_ACTIVE);
}

}  // namespace
