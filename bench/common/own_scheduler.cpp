/*
 * Runs a scheduler as a child process in a private directory tree, waits until it answers a
 * request, and later stops and reaps it. Prepare sets the paths the other steps build on, so it
 * comes before Start. Child and parent meet through the same QEL_RUNTIME_DIR, set in both
 * processes. A process-wide set holds the started pids until they are reaped, so that the
 * EndRunAfter thread can kill them without access to the objects.
 */
#include "bench/common/own_scheduler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "include/qel_api.h"

namespace qelbench {

using Clock = std::chrono::steady_clock;

namespace {

// The schedulers started and not yet reaped, for EndRunAfter.
std::mutex gStartedLock;
std::set<pid_t> gStarted;

void Started(pid_t pid) {
    std::lock_guard<std::mutex> hold(gStartedLock);
    gStarted.insert(pid);
}

// Once waitpid has collected a child, the system may reuse its pid; an entry left behind could
// make EndRunAfter kill an unrelated process.
void Reaped(pid_t pid) {
    std::lock_guard<std::mutex> hold(gStartedLock);
    gStarted.erase(pid);
}

}  // namespace

bool Unanswered(int32_t rc) {
    // The queue codes run downward, so the open failure is the upper end of the range. Any code
    // outside these tests, even another error, counts as an answer.
    return (rc <= RC_QUEUE_OPEN_FAILED && rc >= RC_QUEUE_WRITE_FAILED) || rc == RC_NOT_ACTIVE ||
           rc == RC_RUNNING_TEST_FAILED;
}

bool OwnScheduler::Prepare(const std::string& base, const std::string& tag) {
    std::string pattern = base + "/qel-bench-" + tag + "-XXXXXX";
    // mkdtemp fills in the X's in place; root_ stays empty on failure, so Stop then has nothing to
    // remove.
    if (!mkdtemp(pattern.data())) return false;
    root_ = pattern;
    work_ = root_ + "/work";
    run_ = root_ + "/run";
    config_ = root_ + "/config";
    return mkdir(work_.c_str(), 0700) == 0 && mkdir(run_.c_str(), 0700) == 0 && mkdir(config_.c_str(), 0700) == 0;
}

bool OwnScheduler::Start(const std::string& program, bool qel, std::chrono::seconds ready) {
    // The server runs in its own directory, so a relative path must be resolved first.
    char* resolved = realpath(program.c_str(), nullptr);
    if (!resolved) return false;
    const std::string path = resolved;
    std::free(resolved);
    isQel_ = qel;
    const std::string output = work_ + "/server.out";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        if (chdir(work_.c_str()) != 0) _exit(126);
        setenv("QEL_RUNTIME_DIR", run_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // The close-on-exec flag drops this descriptor at execl, while the dup2 copies on stdout
        // and stderr stay open.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        if (qel) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(path.c_str(), path.c_str(), "NOSX", static_cast<char*>(nullptr));
        } else {
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    Started(pid_);
    Use();
    const auto deadline = Clock::now() + ready;
    while (Clock::now() < deadline) {
        if (!Unanswered(QELQueryActiveTaskCount())) return true;
        // A child that has already ended, for example with 127 after a failed execl, ends the wait
        // early.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            Reaped(pid_);
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On a timeout pid_ stays set, so Stop still ends the child.
    return false;
}

void OwnScheduler::Use() const {
    setenv("QEL_RUNTIME_DIR", run_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
}

void OwnScheduler::Stop() {
    if (pid_ > 0) {
        if (isQel_) {
            // Another scheduler may be the one in use, and the stop request goes wherever the
            // environment points.
            Use();
            (void)QELStop(0);
        } else {
            kill(pid_, SIGTERM);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Reaped(pid_);
        pid_ = -1;
    }
    if (!root_.empty()) {
        if (KeepDirectories()) {
            std::fprintf(stderr, "kept %s\n", root_.c_str());
        } else {
            std::error_code error;
            std::filesystem::remove_all(root_, error);
            if (error) std::fprintf(stderr, "could not remove %s: %s\n", root_.c_str(), error.message().c_str());
        }
        // With pid_ and root_ reset, the destructor's Stop after an explicit one does nothing.
        root_.clear();
    }
}

bool OwnScheduler::KeepDirectories() {
    const char* keep = std::getenv("QEL_BENCH_KEEP");
    return keep != nullptr && *keep != '\0';
}

void OwnScheduler::EndRunAfter(std::chrono::seconds bound) {
    std::thread([bound] {
        std::this_thread::sleep_for(bound);
        std::fprintf(stderr, "the benchmark still runs after %lld s: its schedulers are killed\n",
                     static_cast<long long>(bound.count()));
        std::lock_guard<std::mutex> hold(gStartedLock);
        for (pid_t pid : gStarted) kill(pid, SIGKILL);
        // _exit runs no destructors, so the directories stay on disk.
        _exit(1);
    }).detach();
}

}  // namespace qelbench
