// The test kit itself: exit codes, signals and output come back; a program that outlives its
// limit is killed with everything it started; a workspace cleans up after itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/test_kit.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Gone, or a zombie waiting for a parent that is not ours to reap.
bool ProcessGone(pid_t pid) {
    // Signal 0 delivers nothing and only probes the pid. Any failure other than ESRCH, such as a
    // missing permission, still means that the process exists, so the check goes on to /proc.
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::string stat = qeltest::ReadText("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself contain some, so the last one is
    // taken. In "12 (sleep) Z 1" it is at index 9 and the state letter at 11.
    size_t close = stat.rfind(')');
    // No text counts as gone too, since the process can vanish between the probe and this read.
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

}  // namespace

TEST(TestKit, RunCapturesOutputAndTheExitCode) {
    qeltest::Workspace ws;
    qeltest::RunResult r = ws.Run({"/bin/sh", {"-c", "echo out; echo err >&2; exit 203"}});
    ASSERT_TRUE(r.started) << r.startError;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");

    // The shell signals itself, so it ends by a signal and not by an exit code.
    r = ws.Run({"/bin/sh", {"-c", "kill -TERM $$"}});
    EXPECT_TRUE(r.signaled);
    EXPECT_EQ(r.signal, SIGTERM);

    // cat copies until end of file, so this run ends before its limit only if the kit closes the
    // input after writing it.
    qeltest::Program cat{"cat", {}};
    cat.input = "from the test\n";
    EXPECT_EQ(ws.Run(cat).out, "from the test\n");
}

TEST(TestKit, ProgramsRunInTheWorkspaceWithTheirOwnRuntimeDirectory) {
    qeltest::Workspace ws;
    qeltest::Program p{"/bin/sh", {"-c", "pwd; echo \"$QEL_RUNTIME_DIR\"; echo \"$XDG_CONFIG_HOME\"; echo \"$EXTRA\""}};
    // The same name twice: the later entry has to win, which the last output line below shows.
    p.env = {{"EXTRA", "first"}, {"EXTRA", "second"}};
    qeltest::RunResult r = ws.Run(p);
    EXPECT_EQ(r.out, ws.dir() + "\n" + ws.runtimeDir() + "\n" + ws.configDir() + "\nsecond\n");
    struct stat st {};
    ASSERT_EQ(stat(ws.runtimeDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TestKit, AProgramThatOutlivesItsLimitIsKilledWithItsChildren) {
    qeltest::Workspace ws;
    qeltest::Program p{"/bin/sh", {"-c", "sleep 30 & echo $! > child.pid; sleep 30"}};
    p.limit = 3s;   // time enough for the shell to write the pid, even on a busy machine
    Clock::time_point start = Clock::now();
    qeltest::RunResult r = ws.Run(p);
    // The bound lies between the 3 s limit and the 30 s sleep, so it tells a kill from a natural
    // end.
    EXPECT_LT(Clock::now() - start, 20s) << "it waited for the 30-second sleep";
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(r.signaled);
    EXPECT_EQ(r.signal, SIGKILL);
    // The leading "0" turns an empty file into 0, which the next line reports, where std::stoi
    // would throw on an empty string.
    pid_t child = std::stoi("0" + qeltest::ReadText(ws.File("child.pid")));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(qeltest::WaitUntil([&] { return ProcessGone(child); }, 30s));
}

TEST(TestKit, ABackgroundProgramIsKilledAtItsLimitEvenIfNobodyWaits) {
    qeltest::Workspace ws;
    qeltest::Program p{"sleep", {"30"}};
    p.limit = 200ms;
    qeltest::Process process = ws.Start(p);
    ASSERT_TRUE(process.started()) << process.startError();
    EXPECT_TRUE(process.running());
    // Only running() is polled here, so the limit has to take effect without a call to Wait. The
    // Wait below then still gets the full result.
    EXPECT_TRUE(qeltest::WaitUntil([&] { return !process.running(); }, 30s));
    qeltest::RunResult r = process.Wait(1s);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
}

TEST(TestKit, TheWorkspaceKillsItsProcessesAndRemovesItsDirectory) {
    pid_t pid = -1;
    std::string root;
    {
        // The inner scope ends the workspace's life before the checks below, which therefore use
        // copies of the pid and the root path.
        qeltest::Workspace ws;
        root = ws.root();
        qeltest::Process process = ws.Start({"sleep", {"30"}});
        ASSERT_TRUE(process.started());
        pid = process.pid();
        mkdir(ws.File("sealed").c_str(), 0500);   // not even this stops the clean-up
        ws.KillAll();
        EXPECT_FALSE(process.running());
        ws.Start({"sleep", {"30"}});   // dropped at once: still killed by the workspace
    }
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(TestKit, WaitsEndAtTheirBound) {
    qeltest::Workspace ws;
    // The shell creates the file before echo writes to it, so the file can exist while still
    // empty. That is why existence and text are awaited separately.
    qeltest::Process writer = ws.Start({"/bin/sh", {"-c", "sleep 0.1; echo 'QEL for OS/2 Initiated.' > QEL.LOG"}});
    EXPECT_TRUE(qeltest::WaitForFile(ws.File("QEL.LOG"), 30s));
    EXPECT_TRUE(qeltest::WaitForFileText(ws.File("QEL.LOG"), "Initiated.", 30s));
    // The two waits below must fail after about 150 ms together; 10 s leaves room for a busy
    // machine.
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(qeltest::WaitForFileText(ws.File("QEL.LOG"), "never written", 100ms));
    EXPECT_FALSE(qeltest::WaitUntil([] { return false; }, 50ms));
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_TRUE(writer.Wait(30s).exited);
}

TEST(TestKit, AMissingProgramIsReportedAsNotStarted) {
    qeltest::Workspace ws;
    qeltest::RunResult r = ws.Run({ws.File("no-such-program"), {}});
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.startError.find("no-such-program"), std::string::npos);
}

TEST(TestKit, FakeTimeMovesTheWallClockOnly) {
    if (!qeltest::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
    qeltest::Workspace ws;
    qeltest::Program p{"/bin/sh", {"-c", "date -u +%Y-%m-%d; echo $FAKETIME_DONT_FAKE_MONOTONIC"}};
    // The "@" form sets a starting time from which the clock runs on. Only the date is printed, so
    // the seconds that pass after noon cannot change the result.
    p.fakeTime = "@2031-06-15 12:00:00";
    p.env = {{"TZ", "UTC"}};
    qeltest::RunResult r = ws.Run(p);
    EXPECT_EQ(r.out, "2031-06-15\n1\n") << r.err;
}

TEST(TestKit, BinPathNamesBuiltPrograms) {
    const char* dir = getenv("QEL_BIN_DIR");
    if (dir == nullptr) GTEST_SKIP() << "run through ctest";
    EXPECT_EQ(qeltest::BinPath("qel"), std::string(dir) + "/qel");
}
