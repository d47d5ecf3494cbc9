// The library against the real scheduler: the stop request reaches `qel`, which ends; many
// client processes at once lose nothing; a scheduler that dies releases its caller; a flood of
// idle connections keeps no client out.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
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
    EXPECT_TRUE(qeltest::WaitForFile(ws.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT", 30s)) << scheduler.Stderr();
    // The queue's socket appears just before the scheduler accepts on it.
    int32_t rc = RC_NOT_ACTIVE;
    qeltest::WaitUntil(
        [&] {
            rc = QELQueryActiveTaskCount();
            return rc != RC_NOT_ACTIVE && rc != RC_QUEUE_OPEN_FAILED;
        },
        30s);
    EXPECT_EQ(rc, 0);
    return scheduler;
}

TEST_F(ApiTest, QelStopReachesTheRunningSchedulerWhichEnds) {
    qeltest::Process scheduler = StartServingQel(ws_, 20s);
    EXPECT_EQ(QELStop(0), 0);
    qeltest::RunResult end = scheduler.Wait(30s);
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
    EXPECT_TRUE(scheduler.Wait(30s).exited);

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

// A scheduler that dies while a call waits for its answer releases the caller with -53: the
// scheduler is stopped (SIGSTOP, and seen stopped) so the call waits for an answer, then killed.
TEST_F(ApiTest, ACallWaitingOnAKilledSchedulerGetsNotActive) {
    qeltest::Process scheduler = StartServingQel(ws_, 60s);
    scheduler.Signal(SIGSTOP);
    ASSERT_TRUE(qeltest::WaitUntil([&] { return qeltest::AllThreadsStopped(scheduler.pid()); }, 20s));
    std::atomic<pid_t> callerThread{0};
    std::atomic<int32_t> rc{1};
    std::thread caller([&] {
        callerThread = static_cast<pid_t>(syscall(SYS_gettid));
        rc = QELAddToLog("never served", 0);
    });
    // The request is sent once the call polls its connection for the answer.
    const bool waiting = qeltest::WaitUntil(
        [&] {
            const pid_t tid = callerThread;
            if (tid == 0) return false;
            const long call = qeltest::ThreadSyscall(tid);
#ifdef SYS_poll
            if (call == SYS_poll) return true;
#endif
            return call == SYS_ppoll;
        },
        20s);
    scheduler.Kill();
    caller.join();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(rc.load(), RC_NOT_ACTIVE);
}

// Keeps many connections to the input queue open without ever sending a request, and opens a
// new one for each the scheduler closes, as a flooding process of the same user would.
class IdleFlood {
public:
    IdleFlood(std::string path, size_t count) : path_(std::move(path)), fds_(count, -1) {
        thread_ = std::thread([this] { Run(); });
    }
    ~IdleFlood() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    size_t open() const { return open_; }
    size_t closedByServer() const { return closedByServer_; }

private:
    int Connect() const {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
        return fd;
    }
    void Run() {
        std::vector<pollfd> polled;
        while (!stop_) {
            size_t open = 0;
            for (int& fd : fds_) {
                if (fd < 0) fd = Connect();
                if (fd >= 0) ++open;
            }
            open_ = open;
            polled.clear();
            for (int fd : fds_) polled.push_back({fd, POLLIN, 0});
            poll(polled.data(), polled.size(), 20);
            for (size_t i = 0; i < fds_.size(); ++i) {
                if (fds_[i] >= 0 && (polled[i].revents & (POLLHUP | POLLIN | POLLERR)) != 0) {
                    ::close(fds_[i]);
                    fds_[i] = -1;
                    ++closedByServer_;
                }
            }
        }
    }
    std::string path_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> open_{0};
    std::atomic<size_t> closedByServer_{0};
    std::thread thread_;
};

// 1,000 idle connections of the same user, renewed as fast as the scheduler closes them, against
// a scheduler that may open 2,000 descriptors (the limit it inherits from this test): every
// request of a real client meanwhile is answered, and the closes are logged in one line with
// their count, not one line each.
TEST_F(ApiTest, IdleConnectionFloodKeepsNoClientOut) {
    constexpr size_t kIdle = 1000;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kIdle + 1000) GTEST_SKIP() << "too few descriptors";
    limit.rlim_cur = kIdle + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

    qeltest::Program qel{qeltest::BinPath("qel"), {"NOSX"}};
    qel.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    qel.limit = 120s;
    qeltest::Process scheduler = ws_.Start(qel);
    ASSERT_TRUE(scheduler.started()) << scheduler.startError();
    ASSERT_TRUE(qeltest::WaitUntil([] { return QELQueryActiveTaskCount() == 0; }, 20s)) << scheduler.Stderr();

    const auto began = std::chrono::steady_clock::now();
    int answered = 0;
    {
        IdleFlood flood(ws_.runtimeDir() + "/QUEUES.QEL.SHARED.INPUT", kIdle);
        ASSERT_TRUE(qeltest::WaitUntil([&] { return flood.open() == kIdle; }, 30s)) << flood.open();
        // Until the scheduler has closed the flood's connections twice over.
        while (flood.closedByServer() < 2 * kIdle && std::chrono::steady_clock::now() - began < 90s) {
            EXPECT_EQ(QELQueryActiveTaskCount(), 0);
            EXPECT_EQ(QELAddToLog(("during the flood " + std::to_string(answered)).c_str(), 0), 0);
            ++answered;
        }
        EXPECT_GE(flood.closedByServer(), 2 * kIdle);
    }
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - began);
    EXPECT_GT(answered, 0);
    EXPECT_EQ(QELStop(0), 0);
    EXPECT_TRUE(scheduler.Wait(20s).exited);

    int idleLines = 0;
    std::istringstream log(qeltest::ReadText(ws_.File("QEL.LOG")));
    for (std::string line; std::getline(log, line);) {
        if (line.find("idle connections closed without a request") != std::string::npos) ++idleLines;
        EXPECT_EQ(line.find("refused"), std::string::npos) << line;
    }
    EXPECT_GE(idleLines, 1);
    EXPECT_LE(idleLines, 2 + minutes.count());
}

}  // namespace
