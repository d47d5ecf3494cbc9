// The test kit: workspaces, programs started under a limit in process groups of their own,
// and bounded waits.
#include "tests/support/test_kit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

// The test program's own environment, which Workspace::Start filters and extends to build each
// child's.
extern char** environ;

namespace qeltest {

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as "", just like an empty one, so pollers can call this
// before the file exists. Bytes read before an error are kept.
std::string ReadWhole(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

// The program's path: as given when it holds a '/', else the first executable of that name on
// PATH (resolved before fork, so the child only calls execve).
std::string ResolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The bound includes dirs.size() so that an empty last entry is tried too: with "/bin:" (size
    // 5) the second pass starts at 5, finds an empty entry and looks in ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    // Not found: the bare name goes back without a '/', which is what FakeTimeAvailable tests for.
    return name;
}

// Every process group any workspace started, so a test program that ends early (a failed
// assertion in a fixture's constructor, exit()) still takes none of them along into the
// next test.
std::mutex gAllGroupsLock;
std::vector<pid_t> gAllGroups;

// Runs at exit over the groups not yet reaped; a negative number makes kill() address the whole
// group.
void KillEveryGroupAtExit() {
    std::lock_guard<std::mutex> hold(gAllGroupsLock);
    for (pid_t group : gAllGroups) kill(-group, SIGKILL);
}

void RememberGroup(pid_t group) {
    static std::once_flag registered;
    std::call_once(registered, [] { atexit(KillEveryGroupAtExit); });
    std::lock_guard<std::mutex> hold(gAllGroupsLock);
    gAllGroups.push_back(group);
}

// Called once the child is reaped. Its number may then be given to another process, and a stale
// entry would make the exit handler kill a stranger's group.
void ForgetGroup(pid_t group) {
    std::lock_guard<std::mutex> hold(gAllGroupsLock);
    for (auto it = gAllGroups.begin(); it != gAllGroups.end(); ++it)
        if (*it == group) {
            gAllGroups.erase(it);
            return;
        }
}

}  // namespace

// Shared by the Process handle and the workspace's started_ list, so the watchdog and KillAll
// reach the child wherever the handle is moved. Lock order: the watchdog takes the workspace's
// lock_ before this lock, so code holding this one must not take lock_. gAllGroupsLock comes last.
struct Process::State {
    std::mutex lock;
    pid_t pid = -1;
    // Once true, pid may name another process, so the signalling methods check this first, under
    // the lock.
    bool reaped = false;
    bool timedOut = false;
    Clock::time_point deadline;
    std::string outPath, errPath;
    RunResult result;

    // Collects the exit status when the process has ended (wait: block until it has).
    // Called with lock held. waitpid only ever names this pid.
    bool ReapLocked(bool wait) {
        // True means nothing is left to wait for, which includes a child that was never forked
        // (pid still -1).
        if (reaped || pid <= 0) return true;
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid, &status, wait ? 0 : WNOHANG);
        } while (got < 0 && errno == EINTR);
        // Zero comes back only with WNOHANG, while the child still runs.
        if (got == 0) return false;
        // Set even when waitpid fails, so that Wait does not poll on; the result then shows
        // neither an exit nor a signal.
        reaped = true;
        if (got == pid) {
            if (WIFEXITED(status)) {
                result.exited = true;
                result.exitCode = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                result.signaled = true;
                result.signal = WTERMSIG(status);
            }
        }
        // Whatever the program left behind in its group goes with it.
        kill(-pid, SIGKILL);
        ForgetGroup(pid);
        return true;
    }

    // SIGKILL cannot be caught or ignored, so the blocking reap that follows comes to an end. A
    // child already reaped is left alone and keeps its real status.
    void KillLocked() {
        if (!reaped && pid > 0) kill(-pid, SIGKILL);
        ReapLocked(true);
    }

    // timedOut lives outside result because the watchdog may set it before the child is reaped; it
    // is merged in here.
    RunResult SnapshotLocked() {
        RunResult r = result;
        r.timedOut = timedOut;
        r.out = ReadWhole(outPath);
        r.err = ReadWhole(errPath);
        return r;
    }
};

// The moved-from handle is left with a null state_, which is why the other methods test it.
Process::Process(Process&&) noexcept = default;
// The program this handle held so far is killed and reaped before the new one takes its place.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (state_) Kill();
        state_ = std::move(other.state_);
    }
    return *this;
}
// A program does not outlive its handle: letting the Process go out of scope kills its whole
// group.
Process::~Process() {
    if (state_) Kill();
}

bool Process::started() const { return state_ && state_->result.started; }

const std::string& Process::startError() const {
    static const std::string none = "never started";
    return state_ ? state_->result.startError : none;
}

pid_t Process::pid() const { return state_ ? state_->pid : -1; }

// Asking also reaps: once this returns false, the exit status is stored and whatever was left in
// the group has been killed.
bool Process::running() {
    if (!started()) return false;
    std::lock_guard<std::mutex> hold(state_->lock);
    return !state_->ReapLocked(false);
}

std::string Process::Stdout() const { return state_ ? ReadWhole(state_->outPath) : std::string(); }
std::string Process::Stderr() const { return state_ ? ReadWhole(state_->errPath) : std::string(); }

// The signal goes to the whole group, so the program's own children get it too.
void Process::Signal(int signalNumber) {
    if (!started()) return;
    std::lock_guard<std::mutex> hold(state_->lock);
    if (!state_->reaped) kill(-state_->pid, signalNumber);
}

// Ends at the first of three events: the child's end, the bound, or the deadline set in Start.
// With a limit of 10 s, Wait(30 s) called 4 s after the start gives up after 6 s. The lock is free
// during each sleep, so other threads can signal or kill meanwhile.
RunResult Process::Wait(Millis bound) {
    if (!state_) return RunResult{};
    if (!state_->result.started) return state_->result;
    Clock::time_point until = Clock::now() + bound;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(state_->lock);
            // Tried before the clock is looked at, so a program that has already ended gives its
            // real result even with a bound of zero.
            if (state_->ReapLocked(false)) return state_->SnapshotLocked();
            Clock::time_point now = Clock::now();
            if (now >= until || now >= state_->deadline) {
                state_->timedOut = true;
                state_->KillLocked();
                return state_->SnapshotLocked();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

RunResult Process::Kill() {
    if (!state_) return RunResult{};
    if (!state_->result.started) return state_->result;
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->KillLocked();
    return state_->SnapshotLocked();
}

Workspace::Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qeltest-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place. On failure root_ stays empty, which
    // tells the destructor to remove nothing.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary directory: " << strerror(errno);
        return;
    }
    root_ = pattern;
    work_ = root_ + "/work";
    runtime_ = root_ + "/run";
    config_ = root_ + "/config";
    mkdir(work_.c_str(), 0755);
    mkdir(runtime_.c_str(), 0700);
    chmod(runtime_.c_str(), 0700);   // whatever the umask
    mkdir(config_.c_str(), 0700);
    mkdir((root_ + "/capture").c_str(), 0700);
}

// The order matters: the watchdog is stopped and joined first, with lock_ released because it
// needs that lock to leave its wait; then the programs are killed, so that none writes into the
// tree while it is removed.
Workspace::~Workspace() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    KillAll();
    if (!root_.empty()) {
        std::error_code ignored;
        // A test may have left a directory without write permission behind.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(root_, ignored);
    }
}

void Workspace::KillAll() {
    std::vector<std::shared_ptr<Process::State>> all;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The list is taken over in one step and lock_ released, since the reaping below may
        // block.
        all.swap(started_);
    }
    for (auto& state : all) {
        std::lock_guard<std::mutex> hold(state->lock);
        state->KillLocked();
    }
}

// The watchdog thread enforces limits even when no test thread is in Wait. It only marks and
// signals; reaping is left to the handle or KillAll. The wait releases lock_ for up to 10 ms a
// round, which lets Start add programs.
void Workspace::WatchLimits() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        Clock::time_point now = Clock::now();
        for (auto& state : started_) {
            std::lock_guard<std::mutex> holdState(state->lock);
            if (!state->reaped && state->pid > 0 && now >= state->deadline && !state->timedOut) {
                state->timedOut = true;
                kill(-state->pid, SIGKILL);
            }
        }
        wake_.wait_for(hold, std::chrono::milliseconds(10));
    }
}

// Strings, argument lists and files are all prepared before fork, because the child of a threaded
// process may not allocate. Failures come back as a Process whose startError is set and whose
// started() is false.
Process Workspace::Start(const Program& program) {
    Process process;
    process.state_ = std::make_shared<Process::State>();
    Process::State& st = *process.state_;
    int serial = ++serial_;
    st.outPath = root_ + "/capture/" + std::to_string(serial) + ".out";
    st.errPath = root_ + "/capture/" + std::to_string(serial) + ".err";
    st.deadline = Clock::now() + program.limit;

    // argv: the program itself, or faketime in front of it. The programs run under it have
    // several threads that read the clock at once: faketime's thread-safe library (-m) serves
    // them, the plain one shares its unlocked buffers among them.
    std::vector<std::string> words;
    std::string resolved = ResolveProgram(program.path);
    if (!program.fakeTime.empty()) {
        words = {ResolveProgram("faketime"), "-m", "-f", program.fakeTime, resolved};
    } else {
        words = {resolved};
    }
    for (const std::string& a : program.args) words.push_back(a);

    // Environment: the test's own, then the workspace's, then the program's extras.
    std::vector<std::pair<std::string, std::string>> overrides = {
        {"QEL_RUNTIME_DIR", runtime_}, {"XDG_CONFIG_HOME", config_}};
    if (!program.fakeTime.empty()) {
        overrides.push_back({"FAKETIME_DONT_FAKE_MONOTONIC", "1"});
        // faketime preloads its library ahead of a sanitized program's runtime, which
        // AddressSanitizer would otherwise refuse at the start.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string before = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string();
        overrides.push_back({"ASAN_OPTIONS", before + "verify_asan_link_order=0"});
    }
    // The program's extras come last and so win over the workspace's values; an ASAN_OPTIONS given
    // here replaces the combined one above entirely.
    for (const auto& kv : program.env) overrides.push_back(kv);
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& kv : overrides) replaced = replaced || kv.first == name;
        // Unset names are dropped from the inherited entries only; an override of the same name is
        // still added below.
        for (const std::string& gone : program.unset) replaced = replaced || gone == name;
        if (!replaced) envText.push_back(entry);
    }
    // Names are compared together with their '=', so an override of PATH leaves an entry such as
    // PATHEXT=x in place.
    for (const auto& kv : overrides) {
        // A later override of the same name wins.
        for (auto it = envText.begin(); it != envText.end();)
            it = it->compare(0, kv.first.size() + 1, kv.first + "=") == 0 ? envText.erase(it) : it + 1;
        envText.push_back(kv.first + "=" + kv.second);
    }
    // These pointers lead into words and envText, which must not change from here until execve.
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out = open(st.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open(st.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Without input the program reads end of file at once instead of waiting on the test's
    // terminal.
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::string inputPath;
    if (!program.input.empty()) {
        inputPath = root_ + "/capture/" + std::to_string(serial) + ".in";
        WriteText(inputPath, program.input);
        if (in >= 0) close(in);
        in = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    int report[2] = {-1, -1};
    if (out < 0 || err < 0 || in < 0 || pipe2(report, O_CLOEXEC) != 0) {
        st.result.startError = std::string("cannot prepare the program's files: ") + strerror(errno);
        for (int fd : {out, err, in, report[0], report[1]})
            if (fd >= 0) close(fd);
        return process;
    }

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Child: only async-signal-safe calls until execve. It dies with the test program even
        // when that one crashes and cleans up nothing.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died earlier, the
        // child already has another parent and leaves by itself.
        if (getppid() != parent) _exit(127);
        // The copies made by dup2 do not carry close-on-exec, so descriptors 0, 1 and 2 survive
        // execve while the originals close.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        int failure = 0;
        if (chdir(work_.c_str()) != 0) failure = errno;
        if (failure == 0) {
            // The signal mask survives execve; without this the program would start with the
            // signals blocked in the calling thread.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execve(argv[0], argv.data(), envp.data());
            failure = errno;
        }
        ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        // _exit skips the atexit handlers; KillEveryGroupAtExit, inherited through fork, would
        // otherwise kill the test's other programs.
        _exit(127);
    }
    // The parent's copy of the write end must go, or the read below would never see end of file.
    close(report[1]);
    close(out);
    close(err);
    close(in);
    if (pid < 0) {
        st.result.startError = std::string("fork failed: ") + strerror(errno);
        close(report[0]);
        return process;
    }
    // Set the group from this side too, so it exists before anyone signals it.
    setpgid(pid, pid);
    st.pid = pid;
    RememberGroup(pid);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Listed before the outcome of execve is known, so the deadline also covers a child that
        // hangs on the way there.
        started_.push_back(process.state_);
        if (!watchdog_.joinable()) watchdog_ = std::thread([this] { WatchLimits(); });
    }

    // A successful execve closes the pipe's write end and the read returns 0 bytes; a failed one
    // sends its errno, a full int.
    int failure = 0;
    ssize_t n;
    do {
        n = read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof failure)) {
        std::lock_guard<std::mutex> hold(st.lock);
        st.ReapLocked(true);
        st.result.startError = "cannot start " + words[0] + ": " + strerror(failure);
        return process;
    }
    st.result.started = true;
    return process;
}

// The bound is counted again from here, but the deadline set in Start falls slightly earlier, so
// the limit holds from the start.
RunResult Workspace::Run(const Program& program) {
    Process process = Start(program);
    if (!process.started()) {
        RunResult r;
        r.startError = process.startError();
        return r;
    }
    RunResult r = process.Wait(program.limit);
    r.started = true;
    return r;
}

std::string BinPath(const std::string& name) {
    const char* dir = getenv("QEL_BIN_DIR");
    if (dir == nullptr || dir[0] == '\0') {
        ADD_FAILURE() << "QEL_BIN_DIR is not set: run the tests through ctest";
        return {};
    }
    return std::string(dir) + "/" + name;
}

bool FakeTimeAvailable() { return ResolveProgram("faketime").find('/') != std::string::npos; }

std::string ReadText(const std::string& path) { return ReadWhole(path); }

// Partial writes are continued and interrupted ones repeated. The result of close() counts too, as
// some file systems report a write error only there. After a failure the file may hold part of the
// text.
bool WriteText(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == text.size();
}

// The condition is tested before the clock, so it runs at least once even with a bound of zero.
bool WaitUntil(const std::function<bool()>& condition, Millis bound) {
    Clock::time_point until = Clock::now() + bound;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Only existence is checked; the file may still be empty or half written.
bool WaitForFile(const std::string& path, Millis bound) {
    return WaitUntil([&] { return access(path.c_str(), F_OK) == 0; }, bound);
}

// A missing file reads as "", so an empty text matches at once, file or not.
bool WaitForFileText(const std::string& path, const std::string& text, Millis bound) {
    return WaitUntil([&] { return ReadWhole(path).find(text) != std::string::npos; }, bound);
}

namespace {

// The letter after the command's closing parenthesis in a stat file (the command may hold
// blanks and parentheses of its own).
char StateInStat(const std::string& path) {
    // In "42 (a) b) S 1" the last ')' is at 8, so the state is the letter at 10, 'S'. A file that
    // is gone gives 0.
    const std::string stat = ReadWhole(path);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    return stat[close + 2];
}

}  // namespace

char ProcessState(pid_t pid) {
    return StateInStat("/proc/" + std::to_string(pid) + "/stat");
}

// 'T' is stopped by a signal, 't' by a tracer. A process that is gone, or a thread that ends
// during the walk, gives false.
bool AllThreadsStopped(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        const char state = StateInStat(entry.path().string() + "/stat");
        if (state != 'T' && state != 't') return false;
        any = true;
    }
    return any && !error;
}

char ThreadState(pid_t tid) {
    return StateInStat("/proc/self/task/" + std::to_string(tid) + "/stat");
}

// "202 0x7f..." gives 202, as strtol stops at the blank. A thread that is running or gone gives
// -1.
long ThreadSyscall(pid_t tid) {
    // "running" while in user space, else the call's number and its arguments.
    const std::string text = ReadWhole("/proc/self/task/" + std::to_string(tid) + "/syscall");
    if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
    return std::strtol(text.c_str(), nullptr, 10);
}

// Each thread must call this for itself; the kernel's thread number is stored because /proc uses
// it.
void Waiters::Add() {
    const auto self = static_cast<pid_t>(syscall(SYS_gettid));
    std::lock_guard<std::mutex> hold(lock_);
    threads_.push_back(self);
}

// Threads must be seen asleep in two polls running, about 5 ms apart, so one brief sleep, say on a
// lock, is less likely to count. A thread that has ended reads as 0 and keeps the answer false.
bool Waiters::WaitUntilAllAsleep(size_t count, Millis bound) {
    bool asleepBefore = false;
    return WaitUntil(
        [&] {
            std::vector<pid_t> threads;
            {
                std::lock_guard<std::mutex> hold(lock_);
                threads = threads_;
            }
            bool asleep = threads.size() >= count;
            for (const pid_t thread : threads) asleep = asleep && ThreadState(thread) == 'S';
            const bool twice = asleep && asleepBefore;
            asleepBefore = asleep;
            return twice;
        },
        bound);
}

}  // namespace qeltest
