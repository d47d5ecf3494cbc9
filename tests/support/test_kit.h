// The test kit: runs the real programs of the system in a directory of their own, with a
// runtime directory of their own, under a time limit, and cleans up after them.
//
// A Workspace is a fresh temporary directory with three parts: work/ (the programs' current
// directory, where QEL.DAT, QEL.INI and QEL.LOG appear), run/ (QEL_RUNTIME_DIR, mode 0700)
// and config/ (XDG_CONFIG_HOME, so no test reads the user's real system profile). Every
// program it starts gets its own process group; when the Workspace ends (also when a test
// fails half-way) every such group is killed with SIGKILL and reaped, then the directory is
// removed. A started program also dies with the thread that started it (PR_SET_PDEATHSIG), so
// start programs from the test's own thread.
//
// Starting the scheduler headless in a workspace, stopping it, and reading its log:
//
//   qeltest::Workspace ws;
//   qeltest::Program qel{qeltest::BinPath("qel"), {"NOSX"}};
//   qel.env = {{"QT_QPA_PLATFORM", "offscreen"}};   // ctest sets it too; say it anyway
//   qeltest::Process p = ws.Start(qel);
//   ASSERT_TRUE(p.started()) << p.startError();
//   ASSERT_TRUE(qeltest::WaitForFileText(ws.File("QEL.LOG"), "QEL for OS/2 Initiated.",
//                                         std::chrono::seconds(5)));
//   qeltest::RunResult stop = ws.Run({qeltest::BinPath("qelstop"), {}});
//   qeltest::RunResult end = p.Wait(std::chrono::seconds(5));
//   EXPECT_TRUE(end.exited) << end.err;
//   EXPECT_EQ(end.exitCode & 0xFF, 0);
//
// At a given wall-clock time: qel.fakeTime = "@2026-12-31 23:59:30" (runs under faketime's
// thread-safe library with FAKETIME_DONT_FAKE_MONOTONIC=1, so only the wall clock moves).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qeltest {

using Millis = std::chrono::milliseconds;

// A program to start: its path (or a name searched on PATH), its arguments (argv[1]...), extra
// environment (added to or replacing the test's own), the wall-clock time for faketime (empty:
// the real clock), the time limit, the text given on standard input (else /dev/null) and the
// variables of the test's environment it must not see at all.
struct Program {
    std::string path;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env = {};
    std::string fakeTime = {};
    Millis limit = std::chrono::seconds(60);
    std::string input = {};
    std::vector<std::string> unset = {};
};

// How a program ended and what it wrote.
struct RunResult {
    bool started = false;       // false: it could not be started (startError says why)
    bool exited = false;        // ended by exit(); exitCode holds the status (0-255)
    int exitCode = -1;
    bool signaled = false;      // ended by a signal; signal holds its number
    int signal = 0;
    bool timedOut = false;      // outlived its limit (or the wait's bound) and was killed
    std::string out;            // standard output
    std::string err;            // standard error
    std::string startError;
};

class Workspace;

// A program started in the background. Ending the Process kills and reaps its group.
class Process {
public:
    Process() = default;
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    ~Process();

    bool started() const;
    const std::string& startError() const;
    pid_t pid() const;
    bool running();                      // not ended yet (reaps it when it has ended)
    std::string Stdout() const;          // what it wrote so far
    std::string Stderr() const;
    void Signal(int signalNumber);       // to its whole process group

    // Waits at most bound for it to end; when it does not, kills its group and says timedOut.
    RunResult Wait(Millis bound);

    // Kills its group with SIGKILL and reaps it.
    RunResult Kill();

private:
    friend class Workspace;
    struct State;
    std::shared_ptr<State> state_;
};

class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::string& root() const { return root_; }
    const std::string& dir() const { return work_; }           // the programs' current directory
    const std::string& runtimeDir() const { return runtime_; } // QEL_RUNTIME_DIR
    const std::string& configDir() const { return config_; }   // XDG_CONFIG_HOME
    std::string File(const std::string& name) const { return work_ + "/" + name; }

    // Runs a program in dir() to its end, or until its limit (then its group is killed).
    RunResult Run(const Program& program);

    // Starts a program in dir() and returns at once. Its limit bounds its whole life: the
    // workspace kills it when the limit passes, even if nobody waits for it.
    Process Start(const Program& program);

    // Kills and reaps every process group this workspace started.
    void KillAll();

private:
    void WatchLimits();

    std::string root_, work_, runtime_, config_;
    int serial_ = 0;
    std::mutex lock_;   // started_ and stopping_
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Process::State>> started_;
    std::thread watchdog_;   // kills what outlives its limit
};

// $QEL_BIN_DIR/name: a built program of the system. Adds a test failure and returns "" when
// QEL_BIN_DIR is not set.
std::string BinPath(const std::string& name);

// Whether faketime is on PATH (a test that needs a moved wall clock skips without it).
bool FakeTimeAvailable();

// The whole content of a file ("" when it cannot be read).
std::string ReadText(const std::string& path);

// Writes a file whole (replacing it): true on success.
bool WriteText(const std::string& path, const std::string& text);

// Waits, checking every few milliseconds, for at most bound: true as soon as it holds.
bool WaitUntil(const std::function<bool()>& condition, Millis bound);
bool WaitForFile(const std::string& path, Millis bound);
bool WaitForFileText(const std::string& path, const std::string& text, Millis bound);

// The state letter of a process or of one of this process's threads as /proc shows it ('R',
// 'S', 'T' for stopped, ...), or 0 when it is gone.
char ProcessState(pid_t pid);
char ThreadState(pid_t tid);
// True when every thread of the process is stopped: a stop signal reaches the threads one
// after another, so the main thread's 'T' alone does not mean that no other thread still runs.
bool AllThreadsStopped(pid_t pid);
// The number of the system call a thread of this process is blocked in, or -1 while it runs
// in user space (or is gone).
long ThreadSyscall(pid_t tid);

// Threads that a test starts to block in a wait, so that the test can go on once they have
// reached it: each such thread calls Add() as it starts (or the test's own thread, for a wait
// it enters itself), and another thread waits until all of them are asleep in the kernel.
class Waiters {
public:
    void Add();   // the calling thread
    // Waits at most bound until count threads were added and every one of them is asleep ('S')
    // on two looks in a row (a thread that only waits its turn for a lock on the way is running
    // again by the next look).
    bool WaitUntilAllAsleep(size_t count, Millis bound);

private:
    std::mutex lock_;
    std::vector<pid_t> threads_;
};

}  // namespace qeltest
