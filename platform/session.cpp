// Starting sessions as their plan says, watching them end, and ending child sessions at
// shutdown. A session's process is made with vfork semantics (clone with CLONE_VM |
// CLONE_VFORK): the child borrows the scheduler's memory until its exec, so a start costs the
// same however large the scheduler is. Everything the child needs is prepared before the clone;
// between clone and exec the child only makes async-signal-safe system calls on a stack of its
// own (it shares the memory of a process with other threads, whose locks it may not take, and
// whose data it only reads).
#include "platform/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/stop_signal.h"

extern char** environ;

namespace {

// How long the child's reports may take to arrive once the clone returned (its exec or exit
// has happened by then; this only bounds a pipe that another process's fork kept open).
constexpr int kStartTimeoutMs = 10000;
// The child's stack from clone to exec: the few frames of RunChild and the calls it makes.
constexpr size_t kChildStackSize = 64 * 1024;
// How long the layer waits for killed child sessions to go after SIGKILL.
constexpr auto kKillWait = std::chrono::seconds(2);

// What the child reports on its close-on-exec pipe: a failed step (the start fails), or a
// note (the start goes on). End of file without a failure means the exec succeeded.
enum ChildStage : int32_t {
    STAGE_SESSION = 1,
    STAGE_STDIN = 2,
    STAGE_CHDIR = 3,
    STAGE_NICE = 4,
    STAGE_EXEC = 5,
    STAGE_NICE_FALLBACK = 6,  // note: the priority could not be raised, the session runs at 0
};
struct ChildReport {
    int32_t stage;
    int32_t error;
};
static_assert(sizeof(ChildReport) == 8);

// The plan and the argument vector the child executes, pointing into the plan's words.
struct ChildPlan : SessionPlan {
    std::vector<char*> argv;  // null-terminated
};

void Report(int fd, int32_t stage, int32_t error) {
    ChildReport report{stage, error};
    if (write(fd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
        // Nothing to be done: the parent then sees end of file, or the exit status 127.
    }
}

[[noreturn]] void Fail(int fd, int32_t stage, int32_t error) {
    Report(fd, stage, error);
    _exit(127);
}

// The child between clone and exec: async-signal-safe system calls only. It starts with every
// signal blocked (the parent blocks them around the clone), so no handler of the scheduler can
// run on its borrowed memory; it sets every handler to the default before it unblocks them.
[[noreturn]] void RunChild(ChildPlan& plan, int reportFd) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // A child session leads a process group of its own, so that the shutdown can end it with
    // everything it started; an independent one runs in a session of its own.
    if (plan.independent ? setsid() < 0 : setpgid(0, 0) < 0) Fail(reportFd, STAGE_SESSION, errno);

    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0 || dup2(devNull, 0) < 0) Fail(reportFd, STAGE_STDIN, errno);
    if (devNull != 0) close(devNull);
    // Whatever descriptor a library opened without close-on-exec, the task does not get it.
    if (close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC) < 0) {
        for (int fd = 3; fd < 65536; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }

    if (!plan.workingDirectory.empty() && chdir(plan.workingDirectory.c_str()) < 0) {
        Fail(reportFd, STAGE_CHDIR, errno);
    }

    if (plan.nice && setpriority(PRIO_PROCESS, 0, *plan.nice) < 0) {
        const int error = errno;
        if (!plan.niceMayFallBack || (error != EPERM && error != EACCES)) Fail(reportFd, STAGE_NICE, error);
        Report(reportFd, STAGE_NICE_FALLBACK, error);
        setpriority(PRIO_PROCESS, 0, 0);  // at least regular, when the scheduler itself was lowered
    }

    int missing = ENOENT;
    if (plan.programSlot >= 0) {
        // Inside a terminal: find the program here, so that a missing one fails the start.
        const char* chosen = nullptr;
        for (const std::string& path : plan.programPaths) {
            struct stat st;
            if (stat(path.c_str(), &st) != 0) continue;
            if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
                missing = EACCES;
                continue;
            }
            chosen = path.c_str();
            break;
        }
        if (chosen == nullptr) Fail(reportFd, STAGE_EXEC, missing);
        plan.argv[static_cast<size_t>(plan.programSlot)] = const_cast<char*>(chosen);
    }
    for (const std::string& path : plan.execPaths) {
        execve(path.c_str(), plan.argv.data(), environ);
        if (errno == EACCES) {
            missing = EACCES;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            Fail(reportFd, STAGE_EXEC, errno);  // ENOEXEC included: no shell is tried instead
        }
    }
    Fail(reportFd, STAGE_EXEC, missing);
}

struct ChildStart {
    ChildPlan* plan;
    int reportFd;
};

// The sanitizers cannot follow a child that borrows the parent's memory on a stack of its own
// (AddressSanitizer takes the switch of stacks for an overflow of the heap block): a build
// under them forks instead, with the same child and the same reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kChildBorrowsMemory = false;
#else
constexpr bool kChildBorrowsMemory = true;
#endif

int ChildEntry(void* argument) {
    auto* start = static_cast<ChildStart*>(argument);
    RunChild(*start->plan, start->reportFd);
}

// What the plan takes from the scheduler's environment, read at each start.
SessionEnvironment CurrentEnvironment() {
    SessionEnvironment environment;
    const char* path = std::getenv("PATH");
    if (path != nullptr) environment.path = path;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') environment.display = true;
    }
    return environment;
}

std::string MakeStatusFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qel-session-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {};
    close(fd);
    return name.data();
}

// The status a terminal's wrapper left, when it left one.
std::optional<int> ReadStatusFile(const std::string& file) {
    std::ifstream in(file);
    int status = -1;
    if (in >> status && status >= 0 && status <= 255) return status;
    return std::nullopt;
}

void FinishArgv(ChildPlan& plan) {
    plan.argv.clear();
    for (std::string& word : plan.words) plan.argv.push_back(word.data());
    plan.argv.push_back(nullptr);
}

// The negated OS/2 number for a failed step of the child.
int CodeForStage(int32_t stage, int error) {
    if (stage == STAGE_CHDIR && (error == ENOENT || error == ENOTDIR)) return -ERROR_PATH_NOT_FOUND;
    if (stage == STAGE_EXEC) {
        if (error == ENOEXEC) return -ERROR_INVALID_EXE_SIGNATURE;
        if (error == E2BIG) return -ERROR_INVALID_PARAMETER;
        if (error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG) return -ERROR_FILE_NOT_FOUND;
    }
    if (error == EAGAIN) return -ERROR_NOT_ENOUGH_MEMORY;
    return -Os2ErrorFromErrno(error, ErrnoSource::Path);
}

void DescribeFailure(const ChildReport& report, const ChildPlan& plan, SessionStartResult& result) {
    const std::string reason = std::strerror(report.error);
    result.rc = CodeForStage(report.stage, report.error);
    switch (report.stage) {
        case STAGE_CHDIR:
            result.errorText = "cannot enter the working directory " + plan.workingDirectory + ": " + reason;
            break;
        case STAGE_NICE:
            result.errorText = "cannot set the session's priority to nice " + std::to_string(plan.nice.value_or(0)) +
                               ": " + reason;
            break;
        case STAGE_EXEC:
            result.errorText = "cannot start " + plan.shownProgram + ": " + reason;
            break;
        default:
            result.errorText = "cannot prepare the session: " + reason;
            break;
    }
}

// Reads the child's reports until end of file (the exec happened, or the child ended).
// false when the child took longer than the bound.
bool ReadReports(int fd, std::vector<ChildReport>& reports) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ChildReport report;
        ssize_t n = read(fd, &report, sizeof report);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        if (n == static_cast<ssize_t>(sizeof report)) reports.push_back(report);
    }
}

// Starts the child and reads what it reported: the clone returns once the child has executed
// its program or ended. Returns the process id, or 0 with rc and text in result (the failed
// child is reaped). stack is the child's stack, kChildStackSize bytes.
pid_t StartChild(ChildPlan& plan, const SessionStartData& data, char* stack, SessionStartResult& result) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) < 0) {
        result.rc = -ERROR_NOT_ENOUGH_MEMORY;
        result.errorText = std::string("cannot create a pipe: ") + std::strerror(errno);
        return 0;
    }
    ChildStart start{&plan, pipeFds[1]};
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid_t pid = -1;
    if (kChildBorrowsMemory) {
        pid = clone(ChildEntry, stack + kChildStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    } else if ((pid = fork()) == 0) {
        RunChild(plan, pipeFds[1]);
    }
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        result.rc = -ERROR_NOT_ENOUGH_MEMORY;
        result.errorText = std::string("cannot create a process: ") + std::strerror(cloneError);
        return 0;
    }
    // The clone returned after the child's exec or exit, so its process group (or session) is
    // already made: a shutdown that signals the group never comes too early.

    std::vector<ChildReport> reports;
    const bool finished = ReadReports(pipeFds[0], reports);
    close(pipeFds[0]);
    auto failure = std::find_if(reports.begin(), reports.end(),
                                [](const ChildReport& r) { return r.stage != STAGE_NICE_FALLBACK; });
    if (!finished || failure != reports.end()) {
        if (!finished) kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (finished) {
            DescribeFailure(*failure, plan, result);
        } else {
            result.rc = -ERROR_GEN_FAILURE;
            result.errorText = "the session did not start within 10 seconds";
        }
        return 0;
    }
    for (const ChildReport& r : reports) {
        result.note = std::string("priority class ") + data.priorityClass + " asks for nice " +
                      std::to_string(plan.nice.value_or(0)) + ", which needs the right to raise priority (" +
                      std::strerror(r.error) + "); the session runs at nice 0";
    }
    return pid;
}

int ResultOf(const siginfo_t& info) {
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

// Waits for sessions left running at shutdown (independent ones) so that none stays a zombie
// for the rest of the process's life.
void ReapLeftovers(std::vector<std::pair<pid_t, int>> left) {
    while (!left.empty()) {
        std::vector<pollfd> fds;
        for (auto& [pid, pidfd] : left) {
            if (pidfd >= 0) fds.push_back({pidfd, POLLIN, 0});
        }
        poll(fds.data(), fds.size(), 1000);
        for (auto it = left.begin(); it != left.end();) {
            siginfo_t info{};
            int rc = waitid(P_PID, static_cast<id_t>(it->first), &info, WEXITED | WNOHANG);
            if (rc == 0 && info.si_pid == 0) {
                ++it;
                continue;
            }
            if (it->second >= 0) close(it->second);
            it = left.erase(it);
        }
    }
}

}  // namespace

SessionManager::SessionManager(TerminationQueue& queue)
    : queue_(queue), childStack_(new char[kChildStackSize]) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = 0;  // session ids start at 1
    if (epollFd_ >= 0 && wakeFd_ >= 0 && epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake) != 0) {
        close(epollFd_);
        epollFd_ = -1;
    }
    try {
        if (wakeFd_ >= 0 && epollFd_ >= 0) watcher_ = std::thread([this] { WatchSessions(); });
    } catch (const std::system_error&) {
    }
    // Sessions nobody watches would never report their end: refuse them instead.
    unwatched_ = !watcher_.joinable();
}

SessionManager::~SessionManager() {
    Shutdown();
    if (wakeFd_ >= 0) close(wakeFd_);
    if (epollFd_ >= 0) close(epollFd_);
}

void SessionManager::Wake() {
    uint64_t one = 1;
    if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
        // Already woken (the counter is full): the watcher runs anyway.
    }
}

int SessionManager::AllocateSessionId() {
    for (int tries = 0; tries < SESSION_ID_MAX; ++tries) {
        const int id = nextId_;
        nextId_ = nextId_ >= SESSION_ID_MAX ? 1 : nextId_ + 1;
        if (sessions_.find(id) == sessions_.end()) return id;
    }
    return 0;
}

void SessionManager::SetNextSessionIdForTesting(int id) {
    std::lock_guard<std::mutex> hold(lock_);
    nextId_ = std::clamp(id, 1, SESSION_ID_MAX);
}

size_t SessionManager::RunningCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<size_t>(std::count_if(sessions_.begin(), sessions_.end(),
                                             [](const auto& entry) { return entry.second.pid != 0; }));
}

SessionStartResult SessionManager::StartSession(const SessionStartData& data) {
    SessionStartResult result;
    std::lock_guard<std::mutex> starting(startLock_);

    ChildPlan plan;
    if (int rc = PlanSession(data, CurrentEnvironment(), plan, &result.errorText); rc != 0) {
        result.rc = rc;
        return result;
    }
    std::string statusFile;
    if (plan.statusSlot >= 0) {
        statusFile = MakeStatusFile();
        if (statusFile.empty()) {
            result.rc = -ERROR_NOT_ENOUGH_MEMORY;
            result.errorText = std::string("cannot create the session's status file: ") + std::strerror(errno);
            return result;
        }
        plan.words[static_cast<size_t>(plan.statusSlot)] = statusFile;
    }
    FinishArgv(plan);
    auto dropStatusFile = [&] {
        if (!statusFile.empty()) unlink(statusFile.c_str());
    };

    int id = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_) {
            result.rc = -ERROR_ACCESS_DENIED;
            result.errorText = "the scheduler is stopping";
        } else if (unwatched_) {
            result.rc = -ERROR_NOT_ENOUGH_MEMORY;
            result.errorText = "the session watcher could not be started";
        } else if ((id = AllocateSessionId()) == 0) {
            result.rc = -ERROR_NOT_ENOUGH_MEMORY;
            result.errorText = "every session id is in use";
        } else {
            sessions_[id] = Session{};  // reserved while the start runs
        }
    }
    if (id == 0) {
        dropStatusFile();
        return result;
    }

    const pid_t pid = StartChild(plan, data, childStack_.get(), result);
    if (pid <= 0) {
        std::lock_guard<std::mutex> hold(lock_);
        sessions_.erase(id);
        dropStatusFile();
        return result;
    }

    // Through syscall(): this C library's header declares pidfd_open without C linkage.
    // -1 on an old kernel: the watcher then polls instead.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool watched = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        Session& session = sessions_[id];
        session.pid = pid;
        session.pidfd = pidfd;
        session.related = data.related;
        session.statusFile = statusFile;
        // The watcher waits on this descriptor from now on, without being woken for it.
        epoll_event ended{};
        ended.events = EPOLLIN;
        ended.data.u64 = static_cast<uint64_t>(id);
        watched = pidfd >= 0 && epoll_ctl(epollFd_, EPOLL_CTL_ADD, pidfd, &ended) == 0;
        if (!watched && pidfd >= 0) {
            close(pidfd);
            session.pidfd = -1;
        }
    }
    if (!watched) Wake();  // the watcher starts polling for it

    result.sessionId = id;
    result.pid = pid;
    result.rc = SESSION_STARTED;
    if (plan.shownNowhere) {
        result.rc = ERROR_SMG_START_IN_BACKGROUND;
        if (result.note.empty()) result.note = "no display or terminal emulator: the session runs without a window";
    }
    return result;
}

bool SessionManager::ReapIfEnded(int sessionId, Session& session) {
    siginfo_t info{};
    int rc = waitid(P_PID, static_cast<id_t>(session.pid), &info, WEXITED | WNOHANG);
    if (rc == 0 && info.si_pid == 0) return false;
    // The status is lost only when somebody else reaped the process; never report that as 0.
    int result = rc == 0 ? ResultOf(info) : -1;
    if (!session.statusFile.empty()) {
        if (auto own = ReadStatusFile(session.statusFile)) result = *own;
        unlink(session.statusFile.c_str());
    }
    if (session.pidfd >= 0) close(session.pidfd);
    if (session.related) {
        queue_.writeNotice(TerminationNotice{static_cast<int16_t>(sessionId), static_cast<int16_t>(result)});
    }
    return true;
}

void SessionManager::WatchSessions() {
    NameThisThread("qel-sessions");
    constexpr int kMostEvents = 64;
    epoll_event events[kMostEvents];
    for (;;) {
        bool polling = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (watcherStop_) return;
            polling = std::any_of(sessions_.begin(), sessions_.end(), [](const auto& entry) {
                return entry.second.pid != 0 && entry.second.pidfd < 0;
            });
        }
        // Without a session to poll for, the watcher sleeps until a session's descriptor or
        // the wake descriptor (a new unwatched session, the shutdown) reports.
        const int ready = epoll_wait(epollFd_, events, kMostEvents, polling ? 200 : -1);
        std::lock_guard<std::mutex> hold(lock_);
        // Only the sessions whose descriptor reported their end are looked at, and those
        // without a descriptor.
        for (int i = 0; i < ready; ++i) {
            const int id = static_cast<int>(events[i].data.u64);
            if (id == 0) {
                uint64_t count;
                while (read(wakeFd_, &count, sizeof count) > 0) {
                }
                continue;
            }
            auto it = sessions_.find(id);
            if (it != sessions_.end() && it->second.pid != 0 && ReapIfEnded(it->first, it->second)) {
                sessions_.erase(it);
            }
        }
        if (polling) {
            for (auto it = sessions_.begin(); it != sessions_.end();) {
                if (it->second.pid != 0 && it->second.pidfd < 0 && ReapIfEnded(it->first, it->second)) {
                    it = sessions_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        ended_.notify_all();
    }
}

void SessionManager::Shutdown(std::chrono::milliseconds grace) {
    std::lock_guard<std::mutex> starting(startLock_);
    std::unique_lock<std::mutex> hold(lock_);
    if (stopping_) return;
    stopping_ = true;

    auto signalChildren = [&](int signal) {
        for (const auto& [id, session] : sessions_) {
            if (session.pid == 0 || !session.related) continue;
            // Not reaped yet, so the pid (and its group) still belongs to this session.
            if (kill(-session.pid, signal) < 0) kill(session.pid, signal);
        }
    };
    auto childrenGone = [&] {
        return std::none_of(sessions_.begin(), sessions_.end(),
                            [](const auto& entry) { return entry.second.pid != 0 && entry.second.related; });
    };
    signalChildren(SIGTERM);
    if (!ended_.wait_for(hold, grace, childrenGone)) {
        signalChildren(SIGKILL);
        ended_.wait_for(hold, kKillWait, childrenGone);
    }

    watcherStop_ = true;
    hold.unlock();
    Wake();
    if (watcher_.joinable()) watcher_.join();
    hold.lock();

    std::vector<std::pair<pid_t, int>> left;
    for (auto& [id, session] : sessions_) {
        if (session.pid == 0) continue;
        if (!session.statusFile.empty()) unlink(session.statusFile.c_str());
        left.emplace_back(session.pid, session.pidfd);
    }
    sessions_.clear();
    if (!left.empty()) {
        try {
            std::thread(ReapLeftovers, std::move(left)).detach();
        } catch (const std::system_error&) {
            // No thread: the sessions are reaped by whoever adopts them when the scheduler exits.
        }
    }
}
