// Sessions started as real processes: results on the termination queue, working directory,
// argument words without a shell, descriptors, session ids, priorities, the mapped programs,
// terminals for windowed sessions, and the end of child sessions at shutdown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/session.h"
#include "platform/termination_queue.h"
#include "tests/platform_sess/temp_dir.h"
#include "tests/support/test_kit.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is written out
// before chmod runs. chmod then sets the exact mode, which the umask would otherwise narrow.
void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// What sess_probe's report mode saw: key -> values in order.
std::multimap<std::string, std::string> ReadReport(const std::string& file) {
    EXPECT_TRUE(qeltest::WaitForFile(file, 30s)) << file;
    std::multimap<std::string, std::string> report;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        // Splits at the first '=', so a value may hold more of them: "arg=a=b" gives key "arg" and
        // value "a=b". Lines without '=' are dropped.
        if (eq != std::string::npos) report.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return report;
}

std::string Value(const std::multimap<std::string, std::string>& report, const std::string& key) {
    auto it = report.find(key);
    return it == report.end() ? "<none>" : it->second;
}

// A multimap keeps equal keys in the order they were inserted, so the words come back in the order
// of the report's lines.
std::vector<std::string> Args(const std::multimap<std::string, std::string>& report) {
    std::vector<std::string> args;
    auto [begin, end] = report.equal_range("arg");
    for (auto it = begin; it != end; ++it) args.push_back(it->second);
    return args;
}

// A base request that tests then alter field by field. What is not set here, such as the working
// directory, the priority class and related, keeps the default of SessionStartData.
SessionStartData Probe(const std::string& inputs) {
    SessionStartData data;
    data.title = "PROBE";
    data.program = SESS_PROBE;
    data.inputs = inputs;
    data.sessionType = 'F';
    data.background = true;
    return data;
}

// Takes one notice off the queue. A test that starts several sessions has to take the notice of
// one before it can match the next. A timeout is recorded as a failure and the element is returned
// as it stands.
TerminationElement NextNotice(TerminationQueue& queue) {
    TerminationElement element;
    EXPECT_EQ(queue.read(element, 30000), TQ_READ_OK);
    return element;
}

using qeltest::ProcessState;   // 'Z' for a zombie, 0 when no such process exists

// A zombie still has a state, 'Z', so 0 shows that the process was reaped and not merely that it
// ended. Polling leaves the exit status alone; a waitpid here would compete with the session
// manager for it.
bool GoneWithin(pid_t pid, std::chrono::milliseconds bound) {
    return qeltest::WaitUntil([pid] { return ProcessState(pid) == 0; }, bound);
}

std::string Cwd() { return fs::current_path().string(); }

}  // namespace

// Runs its cases one at a time on one manager, so the next notice must belong to the session just
// started. The result is the exit code, or 128 plus the signal number: SIGKILL is 9 and gives 137,
// SIGTERM is 15 and gives 143.
TEST(Session, ResultArrivesOnTheTerminationQueue) {
    struct Case {
        const char* program;
        const char* inputs;
        int16_t result;
    } cases[] = {
        {SESS_PROBE, "exit 3", 3},
        {SESS_PROBE, "exit 0", 0},
        {"/bin/sh", "-c \"kill -9 $$\"", 137},  // 128 + SIGKILL
        {"sh", "-c \"kill -TERM $$\"", 143},    // found on PATH
    };
    TerminationQueue queue;
    SessionManager sessions(queue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        SessionStartData data = Probe(c.inputs);
        data.program = c.program;
        SessionStartResult started = sessions.StartSession(data);
        // Stops here on a failed start, as no notice would follow and the read below would wait
        // out its whole timeout.
        ASSERT_EQ(started.rc, SESSION_STARTED) << started.errorText;
        EXPECT_GE(started.sessionId, 1);
        EXPECT_GT(started.pid, 0);
        TerminationElement element = NextNotice(queue);
        EXPECT_EQ(element.length, 4u);
        EXPECT_EQ(element.notice.sessionId, started.sessionId);
        EXPECT_EQ(element.notice.result, c.result);
        EXPECT_TRUE(GoneWithin(started.pid, 30s)) << "left a zombie";
    }
}

TEST(Session, WorkingDirectoryIsTheTasksOwnAndStdinIsEmpty) {
    TempDir dir;
    const std::string own = Cwd();
    TerminationQueue queue;
    SessionManager sessions(queue);
    // The first round names a directory, the second leaves it empty, which must mean the directory
    // of the calling process. The report path is absolute, so it is found in both rounds.
    for (const std::string& workdir : {dir.path(), std::string()}) {
        SessionStartData data = Probe("report " + (dir / "seen"));
        data.workingDirectory = workdir;
        ASSERT_EQ(sessions.StartSession(data).rc, SESSION_STARTED);
        auto report = ReadReport(dir / "seen");
        // The temporary path may contain symbolic links, while a process reads its current
        // directory back with links resolved; canonical brings the expected value to the same
        // form.
        EXPECT_EQ(Value(report, "cwd"), workdir.empty() ? own : fs::canonical(workdir).string());
        EXPECT_EQ(Value(report, "stdin"), "/dev/null");
        EXPECT_EQ(NextNotice(queue).notice.result, 0);
        // The old report must go before the next round, or ReadReport would find it at once and
        // check stale values. The notice was read first, so the task has ended and cannot write it
        // again.
        fs::remove(dir / "seen");
    }
    EXPECT_EQ(Cwd(), own) << "the scheduler's own directory changed";
}

TEST(Session, MissingWorkingDirectoryFailsTheStartAndRunsNowhere) {
    TempDir dir;
    const std::string own = Cwd();
    TerminationQueue queue;
    SessionManager sessions(queue);
    SessionStartData data = Probe("report " + (dir / "ran"));
    data.workingDirectory = dir / "no/such/dir";
    SessionStartResult started = sessions.StartSession(data);
    // Failed starts return the negated error code and session id 0, which no started session gets
    // in these tests.
    EXPECT_EQ(started.rc, -ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(started.sessionId, 0);
    EXPECT_NE(started.errorText.find(data.workingDirectory), std::string::npos) << started.errorText;
    // A failed start has reaped its child before it returns, so nothing can still run it later.
    EXPECT_FALSE(fs::exists(dir / "ran")) << "the task ran in another directory";
    EXPECT_EQ(sessions.RunningCount(), 0u);
    // A failed start must not queue a notice, because a reader would have no session to match it
    // with.
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(Cwd(), own);
}

TEST(Session, FailedStartsReportTheirKind) {
    TempDir dir;
    // Executable but without a "#!" line: exec refuses such a file, while a shell or execvp would
    // fall back to running it as a script.
    WriteFile(dir / "noshebang", "echo hello\n", 0755);
    // Without any execute bit exec is refused even for root, so this case holds whichever user
    // runs the tests.
    WriteFile(dir / "notexec", "#!/bin/sh\n", 0644);
    struct Case {
        std::string program;
        int rc;
    } cases[] = {
        {dir / "missing", -ERROR_FILE_NOT_FOUND},
        {"qel-no-such-program-anywhere", -ERROR_FILE_NOT_FOUND},
        {dir / "noshebang", -ERROR_INVALID_EXE_SIGNATURE},  // no shell runs it instead
        {dir / "notexec", -ERROR_ACCESS_DENIED},
        {"", -ERROR_INVALID_PARAMETER},
    };
    TerminationQueue queue;
    SessionManager sessions(queue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SessionStartData data = Probe("");
        data.program = c.program;
        SessionStartResult started = sessions.StartSession(data);
        EXPECT_EQ(started.rc, c.rc);
        EXPECT_FALSE(started.errorText.empty());
    }
    EXPECT_EQ(sessions.RunningCount(), 0u);
}

// Calls the splitter directly, without a process. Double quotes group blanks and are removed, also
// in the middle of a word, so a"b c"d becomes "ab cd". An empty pair makes an empty word, but
// empty text makes no word at all. Single quotes, backslashes, $ and * are ordinary characters.
TEST(Session, ParametersAreSplitIntoWordsWithoutAShell) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"one \"two three\" four", {"one", "two three", "four"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"  \tlead  trail\t ", {"lead", "trail"}},
        {"\"open quote runs to the end", {"open quote runs to the end"}},
        {"$HOME * `id` back\\slash 'single quoted'", {"$HOME", "*", "`id`", "back\\slash", "'single", "quoted'"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitParameters(c.text), c.words) << c.text;
}

TEST(Session, ShellWordsInParametersReachTheTaskAsText) {
    TempDir dir;
    TerminationQueue queue;
    SessionManager sessions(queue);
    SessionStartData data = Probe("report " + (dir / "seen") + " hello; touch x \"two words\" $(touch y)");
    // Had a shell read the line, its touch commands would have created x and y here, which is
    // where the last checks look.
    data.workingDirectory = dir.path();
    ASSERT_EQ(sessions.StartSession(data).rc, SESSION_STARTED);
    auto report = ReadReport(dir / "seen");
    // Double quotes keep "two words" together, but $( ) does not group, so "$(touch y)" splits at
    // its blank into two words.
    EXPECT_EQ(Args(report), (std::vector<std::string>{"hello;", "touch", "x", "two words", "$(touch", "y)"}));
    // Reading the notice before looking for x and y makes sure the task has ended and can no
    // longer create them.
    EXPECT_EQ(NextNotice(queue).notice.result, 0);
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "y"));
}

TEST(Session, TaskHoldsNoneOfTheSchedulersDescriptors) {
    TempDir dir;
    std::vector<int> open;
    for (const char* name : {"data", "log", "lock"}) {
        // The local vector hides the C function of the same name, so the call needs the leading
        // "::".
        open.push_back(::open((dir / name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
    }
    // One opened the way a careless library might, without close-on-exec.
    open.push_back(::open((dir / "leak").c_str(), O_CREAT | O_RDWR, 0600));
    TerminationQueue queue;
    SessionManager sessions(queue);
    ASSERT_EQ(sessions.StartSession(Probe("report " + (dir / "seen"))).rc, SESSION_STARTED);
    // Only the standard three may remain. Exec closes the descriptors marked close-on-exec by
    // itself; the unmarked one would pass through to the task unless the start closes it.
    EXPECT_EQ(Value(ReadReport(dir / "seen"), "fds"), "0,1,2");
    EXPECT_EQ(NextNotice(queue).notice.result, 0);
    // Closed after the task has reported, so they were open in this process during the whole
    // start.
    for (int fd : open) close(fd);
}

TEST(Session, IdsWrapAndSkipIdsInUse) {
    TerminationQueue queue;
    SessionManager sessions(queue);
    // Starts one below the highest id, so that three starts cross the wrap: the maximum less one,
    // the maximum, then 1. Id 0 is skipped, being the value of a failed start.
    sessions.SetNextSessionIdForTesting(SESSION_ID_MAX - 1);
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        SessionStartResult started = sessions.StartSession(Probe("sleep 30"));
        ASSERT_EQ(started.rc, SESSION_STARTED);
        ids.push_back(started.sessionId);
        EXPECT_NE(started.sessionId, started.pid);
    }
    EXPECT_EQ(ids, (std::vector<int>{SESSION_ID_MAX - 1, SESSION_ID_MAX, 1}));
    // All three still run: the counter comes round to them and passes them by.
    sessions.SetNextSessionIdForTesting(SESSION_ID_MAX - 1);
    // The counter meets the maximum less one, the maximum and 1, finds them in use, and settles on
    // 2.
    SessionStartResult next = sessions.StartSession(Probe("exit 0"));
    EXPECT_EQ(next.sessionId, 2);
    // The three sleepers have not ended, so the first notice on the queue has to be that of
    // session 2.
    EXPECT_EQ(NextNotice(queue).notice.sessionId, 2);
    // Ends the sleepers after a short grace period instead of leaving them to run for 30 seconds.
    sessions.Shutdown(200ms);
}

// Three sessions cover the ways through a shutdown: one ends on SIGTERM, one ignores it and has to
// be killed after the grace period, and one is independent and must be left running.
TEST(Session, ShutdownEndsChildSessionsAndLeavesIndependentOnes) {
    TempDir dir;
    TerminationQueue queue;
    SessionManager sessions(queue);
    SessionStartResult polite = sessions.StartSession(Probe("sleep 30"));
    SessionStartResult stubborn = sessions.StartSession(Probe("ignore-term 30 " + (dir / "ignoring")));
    SessionStartData independentData = Probe("sleep 30");
    independentData.related = false;
    SessionStartResult independent = sessions.StartSession(independentData);
    ASSERT_EQ(polite.rc, SESSION_STARTED);
    ASSERT_EQ(stubborn.rc, SESSION_STARTED);
    ASSERT_EQ(independent.rc, SESSION_STARTED);
    // The file tells that the probe is ignoring SIGTERM by now. Without this wait the signal could
    // arrive too early and end it with 143 instead of 137.
    ASSERT_TRUE(qeltest::WaitForFile(dir / "ignoring", 30s));
    // A process whose session id equals its own pid leads a session of its own.
    EXPECT_EQ(getsid(independent.pid), independent.pid) << "independent session not in a session of its own";

    auto begin = std::chrono::steady_clock::now();
    sessions.Shutdown(300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s) << "it waited for the 30-second sleeps";

    // Keyed by session id, because the order in which the two notices arrive does not matter here.
    std::map<int, int> results;
    for (int i = 0; i < 2; ++i) {
        TerminationElement element = NextNotice(queue);
        results[element.notice.sessionId] = element.notice.result;
    }
    EXPECT_EQ(results[polite.sessionId], 128 + SIGTERM);
    EXPECT_EQ(results[stubborn.sessionId], 128 + SIGKILL);
    // Checked at once, without GoneWithin: Shutdown must have reaped its child sessions by the
    // time it returns.
    EXPECT_EQ(ProcessState(polite.pid), 0) << "ended child session not reaped";
    EXPECT_EQ(ProcessState(stubborn.pid), 0) << "ended child session not reaped";

    char state = ProcessState(independent.pid);
    EXPECT_NE(state, 0) << "the independent session was ended";
    EXPECT_NE(state, 'Z');
    // After a shutdown the manager refuses new sessions.
    EXPECT_EQ(sessions.StartSession(Probe("exit 0")).rc, -ERROR_ACCESS_DENIED);

    // When it ends later it is still reaped, and sends nothing.
    kill(independent.pid, SIGKILL);
    EXPECT_TRUE(GoneWithin(independent.pid, 30s)) << "the independent session stayed a zombie";
    TerminationElement element;
    // Both notices of the child sessions were taken above, so anything read here would come from
    // the independent one.
    EXPECT_EQ(queue.read(element, 100), TQ_TIMEOUT);
}

TEST(Session, IndependentSessionEndsWithoutANotice) {
    TerminationQueue queue;
    SessionManager sessions(queue);
    SessionStartData data = Probe("exit 5");
    data.related = false;
    SessionStartResult started = sessions.StartSession(data);
    ASSERT_EQ(started.rc, SESSION_STARTED);
    EXPECT_TRUE(GoneWithin(started.pid, 30s)) << "not reaped";
    // The count is polled as well, since it may drop a little later than the process disappears.
    EXPECT_TRUE(qeltest::WaitUntil([&] { return sessions.RunningCount() == 0; }, 30s));
    TerminationElement element;
    EXPECT_EQ(queue.read(element, 200), TQ_TIMEOUT);
}

// Checks the mapping without starting a process. No value means that the priority stays as
// inherited, as for 'T' and an unknown class. Deltas beyond 31 either way count as 31: 'I' with 99
// gives 10, just as with 31. For 'R' a negative delta raises the nice value, -4 to 1 and -31 to 9,
// while 31 leaves it at 0. 'S' and 'C' give the same value for both of their deltas.
TEST(Session, NiceFormulaTable) {
    struct Case {
        char cls;
        int delta;
        std::optional<int> nice;
    } cases[] = {
        {'T', 0, std::nullopt}, {'T', 31, std::nullopt}, {'?', 0, std::nullopt},
        {'I', -31, 19},         {'I', 0, 15},            {'I', 31, 10},      {'I', 99, 10},
        {'R', 0, 0},            {'R', 31, 0},            {'R', -1, 0},       {'R', -4, 1},
        {'R', -31, 9},          {'R', -99, 9},           {'S', -31, -5},     {'S', 31, -5},
        {'C', 0, -10},          {'C', 5, -10},
    };
    for (const Case& c : cases) EXPECT_EQ(NiceForPriority(c.cls, c.delta), c.nice) << c.cls << " " << c.delta;
}

TEST(Session, NiceValuePerJobQueueClass) {
    if (geteuid() != 0) GTEST_SKIP() << "raising a priority needs root";
    TempDir dir;
    // The value expected for class 'T', which leaves the inherited priority unchanged.
    const int own = getpriority(PRIO_PROCESS, 0);
    struct Case {
        char cls;
        int delta;
        int nice;
    } cases[] = {{'T', 0, own}, {'I', -31, 19}, {'I', 31, 10}, {'R', -31, 9}, {'R', 3, 0}, {'S', 0, -5}, {'C', 7, -10}};
    TerminationQueue queue;
    SessionManager sessions(queue);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.cls) + " " + std::to_string(c.delta));
        SessionStartData data = Probe("report " + (dir / "seen"));
        data.priorityClass = c.cls;
        data.priorityDelta = c.delta;
        SessionStartResult started = sessions.StartSession(data);
        ASSERT_EQ(started.rc, SESSION_STARTED) << started.errorText;
        // The note is for a priority that could not be set, so a start that got its nice value
        // leaves it empty.
        EXPECT_TRUE(started.note.empty()) << started.note;
        EXPECT_EQ(Value(ReadReport(dir / "seen"), "nice"), std::to_string(c.nice));
        // Waits for the task to end and clears its notice from the queue before the report is
        // removed for the next case.
        NextNotice(queue);
        fs::remove(dir / "seen");
    }
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), own) << "the scheduler's own priority changed";
}

TEST(Session, RaisedPriorityWithoutTheRightRunsAtZeroAndSaysWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    TempDir dir;
    // mkdtemp makes the directory for its owner alone; the other user must be able to enter it and
    // write the report.
    chmod(dir.path().c_str(), 0777);
    const std::string probe = dir / "probe";
    // A copy, because the other user may have no access to the directory the probe was built in.
    fs::copy_file(SESS_PROBE, probe);
    chmod(probe.c_str(), 0755);
    // Giving up root cannot be undone, so it happens in a child process and the remaining tests
    // keep their rights.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user id has changed, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        TerminationQueue queue;
        SessionManager sessions(queue);
        SessionStartData data = Probe("report " + (dir / "seen"));
        data.program = probe;
        data.priorityClass = 'C';
        SessionStartResult started = sessions.StartSession(data);
        if (started.rc != SESSION_STARTED) _exit(11);
        if (started.note.find("nice 0") == std::string::npos) _exit(12);
        if (Value(ReadReport(dir / "seen"), "nice") != "0") _exit(13);
        // _exit runs no destructors, so the child does not remove the temporary directory that the
        // parent still uses. Its outcome travels in the exit code, as test failures recorded in
        // the child never reach the parent.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 start failed, 12 no note, 13 wrong nice";
}

// Swaps PATH for a directory that starts out empty, so a program looked up by name exists just
// when a test has put a fake there. The environment belongs to the whole process, hence the saving
// and restoring around each test.
class SessionPath : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        const char* display = std::getenv("DISPLAY");
        // An optional keeps an unset DISPLAY apart from an empty one, so that TearDown can unset
        // it again.
        savedDisplay_ = display != nullptr ? std::optional<std::string>(display) : std::nullopt;
        fs::create_directory(bin_ / "bin");
        setenv("PATH", (bin_ / "bin").c_str(), 1);  // nothing but the fakes of this test
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        if (savedDisplay_) {
            setenv("DISPLAY", savedDisplay_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    // A program on the fake PATH that writes its arguments, one a line, to log.
    void FakeProgram(const std::string& name, const std::string& log) {
        // Needs nothing but the shell's own commands, since PATH offers no others. The quoted "$@"
        // keeps an argument with blanks on one line.
        WriteFile(bin_ / ("bin/" + name), "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + log + "\n", 0755);
    }
    // A terminal emulator that logs its arguments, runs what follows -e and always ends with 0.
    void FakeTerminal(const std::string& log) {
        // The loop drops arguments up to -e and the next shift drops -e itself. From "-T NIGHTLY
        // -iconic -e cmd" just cmd is left, and is run.
        WriteFile(bin_ / "bin/xterm",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + log +
                      "\nwhile [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\nshift\n\"$@\"\nexit 0\n",
                  0755);
        // The same fake answers to both names, so a test does not depend on which one is looked
        // up.
        fs::create_symlink(bin_ / "bin/xterm", bin_ / "bin/x-terminal-emulator");
    }
    static std::vector<std::string> Lines(const std::string& file) {
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TempDir bin_;
    std::string savedPath_;
    std::optional<std::string> savedDisplay_;
};

TEST_F(SessionPath, CommandFileRunsUnderTheShellWithItsArguments) {
    TempDir dir;
    // No "#!" line and no execute bit, so the file can run only if a shell is handed it. Its exit
    // code 4 shows that it did.
    WriteFile(dir / "job.cmd", "printf '%s\\n' \"$@\" > \"$(pwd)/out\"\nexit 4\n", 0644);
    TerminationQueue queue;
    SessionManager sessions(queue);
    SessionStartData data;
    data.program = "CMD.EXE";
    data.inputs = "/C job.cmd first \"second word\"";
    data.workingDirectory = dir.path();
    data.sessionType = 'W';
    data.background = true;
    SessionStartResult started = sessions.StartSession(data);
    ASSERT_EQ(started.rc, SESSION_STARTED) << started.errorText;
    EXPECT_EQ(NextNotice(queue).notice.result, 4);
    // /C and the file name are used up in starting the script; the words after them become its
    // arguments.
    EXPECT_EQ(Lines(dir / "out"), (std::vector<std::string>{"first", "second word"}));
}

TEST_F(SessionPath, DosAndWindowsSessionsNeedTheirEmulators) {
    TempDir dir;
    TerminationQueue queue;
    SessionManager sessions(queue);
    // COMMAND.COM and WIN.COM are replaced by the emulator and their inputs become its arguments.
    // GAME.EXE is itself the program to emulate, so it comes first in the list.
    struct Case {
        const char* program;
        const char* inputs;
        char type;
        const char* emulator;
        std::vector<std::string> args;
    } cases[] = {
        {"COMMAND.COM", "GAME.BAT /x", 'd', "dosbox", {"GAME.BAT", "/x"}},
        {"GAME.EXE", "/x", 'D', "dosbox", {"GAME.EXE", "/x"}},
        {"WIN.COM", "CALC.EXE /x", 'X', "wine", {"CALC.EXE", "/x"}},
    };
    // This pass runs before any fake exists, so each start must fail and name the emulator it
    // lacks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SessionStartData data;
        data.program = c.program;
        data.inputs = c.inputs;
        data.sessionType = c.type;
        data.background = true;
        SessionStartResult missing = sessions.StartSession(data);
        EXPECT_EQ(missing.rc, -ERROR_FILE_NOT_FOUND);
        EXPECT_NE(missing.errorText.find(c.emulator), std::string::npos) << missing.errorText;
    }
    for (const Case& c : cases) {
        // The first two cases share dosbox and its log; the script overwrites the log, so the
        // lines read are those of the latest run.
        FakeProgram(c.emulator, dir / c.emulator);
        SessionStartData data;
        data.program = c.program;
        data.inputs = c.inputs;
        data.sessionType = c.type;
        data.background = true;
        ASSERT_EQ(sessions.StartSession(data).rc, SESSION_STARTED);
        EXPECT_EQ(NextNotice(queue).notice.result, 0);
        EXPECT_EQ(Lines(dir / c.emulator), c.args) << c.program;
    }
}

TEST_F(SessionPath, ForegroundWindowedSessionOpensInATerminal) {
    TempDir dir;
    FakeTerminal(dir / "terminal");
    // Being set is enough: the fake terminal never connects to a display.
    setenv("DISPLAY", ":99", 1);
    TerminationQueue queue;
    SessionManager sessions(queue);
    SessionStartData data = Probe("exit 3");
    data.title = "NIGHTLY";
    data.sessionType = 'W';
    data.background = false;
    data.startMinimized = true;
    SessionStartResult started = sessions.StartSession(data);
    ASSERT_EQ(started.rc, SESSION_STARTED) << started.errorText;
    // The terminal itself ends with 0: the task's own status comes back all the same.
    EXPECT_EQ(NextNotice(queue).notice.result, 3);
    std::vector<std::string> args = Lines(dir / "terminal");
    // Guards the iterator arithmetic below, which needs at least four arguments.
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 4),
              (std::vector<std::string>{"-T", "NIGHTLY", "-iconic", "-e"}));
    // The arguments after -e are not compared in full; the check is that the task's own last word,
    // from "exit 3", ends the line.
    EXPECT_EQ(args.back(), "3");

    // A program the terminal could not run fails the start instead of an empty window.
    SessionStartData missing = data;
    missing.program = dir / "missing";
    EXPECT_EQ(sessions.StartSession(missing).rc, -ERROR_FILE_NOT_FOUND);
}

TEST_F(SessionPath, WindowedSessionWithoutAScreenRunsWithoutATerminal) {
    TempDir dir;
    FakeTerminal(dir / "terminal");
    TerminationQueue queue;
    SessionManager sessions(queue);
    struct Case {
        bool display;
        bool background;
        int rc;
    } cases[] = {
        {false, false, ERROR_SMG_START_IN_BACKGROUND},  // nowhere to show it
        {true, true, SESSION_STARTED},                  // background: never a terminal
    };
    for (const Case& c : cases) {
        if (c.display) {
            setenv("DISPLAY", ":99", 1);
        } else {
            unsetenv("DISPLAY");
        }
        SessionStartData data = Probe("exit 3");
        data.sessionType = 'W';
        data.background = c.background;
        SessionStartResult started = sessions.StartSession(data);
        // ERROR_SMG_START_IN_BACKGROUND comes back positive, unlike the negated failures: it is a
        // warning, and the task still runs and ends with 3.
        EXPECT_EQ(started.rc, c.rc);
        EXPECT_EQ(NextNotice(queue).notice.result, 3);
        // The fake terminal writes this log as its first step, so a missing file shows that it was
        // not started.
        EXPECT_FALSE(fs::exists(dir / "terminal"));
    }
}
