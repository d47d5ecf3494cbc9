// One clock tick (ComputeSpecialDays, EvaluateTasks, EvaluateJobQueues) over 1,000, 10,000 and
// 100,000 tasks in 20 job queues with mixed calendars, time windows and links, 1% of them
// eligible on the measured tick; and one dispatch pass that starts 500 waiting /bin/true tasks
// over six open queues of limit 99, until every session's notice is retired, measured beside a
// plain posix_spawn loop of 500 /bin/true in the same run, while a client sends requests through
// the input queue to a request server. Targets: at most 1 microsecond per task at 10,000 tasks,
// a per-task cost at 100,000 at most three times that at 1,000, the pass's starts at most twice
// the posix_spawn loop, and no request sent during the pass answered later than 100 ms. Prints
// the figures; exits 1 when a target is missed.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/calendar/business_days.h"
#include "engine/log/log.h"
#include "engine/requests/request_server.h"
#include "engine/schedule/eligibility.h"
#include "engine/schedule/evaluation.h"
#include "engine/schedule/job_queue_dispatch.h"
#include "engine/schedule/job_queue_placement.h"
#include "engine/start/session_start.h"
#include "engine/start/termination.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/request_codes.h"
#include "platform/input_queue.h"
#include "platform/named_sem.h"
#include "platform/queue_client.h"
#include "platform/stop_signal.h"
#include "platform/termination_queue.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQueues = 20;
constexpr int kRounds = 9;
constexpr int kSessions = 500;
constexpr int kDispatchRounds = 5;
// How long the client waits between two requests.
constexpr auto kRequestGap = std::chrono::milliseconds(2);

DATETIME Reading(int hours, int minutes, int seconds) {
    DATETIME t{};
    t.hours = static_cast<uint8_t>(hours);
    t.minutes = static_cast<uint8_t>(minutes);
    t.seconds = static_cast<uint8_t>(seconds);
    t.day = 14;
    t.month = 4;
    t.year = 2027;
    t.weekday = 3;   // a Wednesday
    t.timezone = -1;
    return t;
}

void Clear() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    FreeAllLists();
    gChildSessionCount = 0;
    gIndependentSessionCount = 0;
}

void DropWaiting() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (JobQueueNode* q = gJobQueueList; q != nullptr; q = q->next) {
        while (q->firstWaiting != nullptr) RemoveQueuedTask(q, q->firstWaiting);
    }
}

// The tasks: 1 in 100 is due at 10:00:00; of the others a third pass the time window and fail
// a later test (a reset link, a weekday, a month day, a month), the rest miss the window.
void Build(int tasks) {
    Clear();
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (int q = 1; q <= kQueues; ++q) {
        JobQueueNode* queue = NewNode<JobQueueNode>();
        queue->rec.id = q;
        SetFieldText(queue->rec.name, std::string("Q").append(std::to_string(q)));
        queue->rec.maxRunningTasks = 99;
        queue->rec.rules = DefaultEligibilityBlock();
        queue->rec.rules.earliestTime = {q % 2 == 0 ? 9 : 11, 0, 0};
        queue->rec.rules.latestTime = {17, 0, 0};
        AddJobQueueAtHead(queue);
    }
    for (int i = 0; i < tasks; ++i) {
        TaskNode* t = NewNode<TaskNode>();
        t->rec.id = i + 1;
        SetFieldText(t->rec.name, std::string("T").append(std::to_string(i)));
        t->rec.maxConcurrentRuns = 5;
        t->rec.rules = DefaultEligibilityBlock();
        t->rec.runOption = RUN_RECURRING;
        t->rec.jobQueueId = 1 + i % kQueues;
        EligibilityBlock& b = t->rec.rules;
        const int kind = i % 100;
        if (kind == 0) {
            b.earliestTime = b.latestTime = {10, 0, 0};
        } else if (kind < 34) {
            b.earliestTime = {6, 0, 0};
            b.latestTime = {22, 0, 0};
            switch (kind % 4) {
            case 0: {
                LinkNode* l = NewNode<LinkNode>();
                l->rec.taskId = t->rec.id;
                l->rec.state = 0;
                AddLinkAtHead(l);
                AddLinkToTaskChain(l, t);
                break;
            }
            case 1: b.calendar.setWeekdayCode(3, DAY_DONT_RUN); break;
            case 2: b.calendar.setMonthDayCode(14, DAY_HOLIDAY); break;
            default: b.calendar.setMonthAllowed(4, false); break;
            }
        } else {
            b.earliestTime = {kind % 24, 30, 0};
            b.latestTime = {kind % 24, 45, 0};
            if (kind % 3 == 0) {
                b.earliestTime = {23, 0, 0};
                b.latestTime = {1, 0, 0};
                b.calendar.bytes[OPTION_BYTE] |= TASK_WINDOW_SPANS_MIDNIGHT;
            }
        }
        AddTaskAtHead(t);
    }
}

double TickMicrosPerTask(int tasks, int* queued) {
    Build(tasks);
    gPreviousClockReading = Reading(9, 59, 50);
    gCurrentClockReading = Reading(10, 0, 0);
    gCheckWindowSpansMidnight = false;
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        DropWaiting();
        const auto start = Clock::now();
        ComputeSpecialDays();
        EvaluateTasks();
        EvaluateJobQueues();
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        rounds.push_back(took.count() / tasks);
    }
    *queued = gQueuedTaskCount;
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// A plain posix_spawn loop of the same number of /bin/true: the baseline of the pass's starts.
// The processes are reaped after the measured loop.
double SpawnLoopSeconds() {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    std::vector<pid_t> pids;
    pids.reserve(kSessions);
    const auto start = Clock::now();
    for (int i = 0; i < kSessions; ++i) {
        pid_t pid = 0;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) pids.push_back(pid);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    return seconds;
}

// Sends REQ_ACTIVE_TASK_COUNT through the input queue one after another while running is set;
// keeps the largest time from opening the channel to the answer, and the number answered.
class RequestClient {
public:
    void Start() {
        running_ = true;
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            running_ = false;
        }
        wake_.notify_all();
        thread_.join();
    }
    double LargestDelayMs() const { return largest_; }
    int Answered() const { return answered_; }
    int Failed() const { return failed_; }

private:
    void Run() {
        std::unique_lock<std::mutex> hold(lock_);
        while (running_) {
            hold.unlock();
            const auto sent = Clock::now();
            RequestChannel channel;
            int32_t answer = 0;
            int rc = channel.open();
            if (rc == 0) {
                channel.block()->requestCode = REQ_ACTIVE_TASK_COUNT;
                channel.block()->dataLength = 0;
                rc = channel.sendAndWait(0, &answer, 10000);
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            if (rc == 0) {
                ++answered_;
                largest_ = std::max(largest_, ms);
            } else {
                ++failed_;
            }
            hold.lock();
            wake_.wait_for(hold, kRequestGap, [this] { return !running_; });
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    bool running_ = false;
    std::thread thread_;
    double largest_ = 0;
    int answered_ = 0;
    int failed_ = 0;
};

struct PassFigures {
    double startSeconds = 0;    // the pass: every start made and linked
    double retiredSeconds = 0;  // until the last notice was retired
    int started = 0;            // notices of sessions that ended with 0
    bool retired = false;
    double largestAnswerMs = 0;
    int answered = 0;
    int failedRequests = 0;
};

// 500 waiting tasks over six queues, one pass, the notices retired as they come while a client
// sends requests.
PassFigures DispatchFiveHundred() {
    PassFigures figures;
    Clear();
    TerminationQueue termination;
    gTerminationQueue = &termination;
    CreateSessionManager(termination);
    std::atomic<int> endedWell{0};
    std::thread retire([&] {
        for (;;) {
            TerminationElement element;
            if (termination.read(element) != TQ_READ_OK || element.length != sizeof(TerminationNotice)) return;
            if (element.notice.result == 0) ++endedWell;
            ProcessTerminationNotice(element.notice);
        }
    });
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        for (int q = 1; q <= 6; ++q) {
            JobQueueNode* queue = NewNode<JobQueueNode>();
            queue->rec.id = q;
            SetFieldText(queue->rec.name, std::string("Q").append(std::to_string(q)));
            queue->rec.maxRunningTasks = 99;
            queue->rec.rules = DefaultEligibilityBlock();
            queue->rec.priorityClass = PRIORITY_TASK;
            AddJobQueueAtHead(queue);
        }
        for (int i = 0; i < kSessions; ++i) {
            TaskNode* t = NewNode<TaskNode>();
            t->rec.id = i + 1;
            SetFieldText(t->rec.name, std::string("T").append(std::to_string(i)));
            SetFieldText(t->rec.program, "/bin/true");
            t->rec.maxConcurrentRuns = 1;
            t->rec.rules = DefaultEligibilityBlock();
            t->rec.runOption = RUN_RECURRING;
            t->rec.jobQueueId = 1 + i % 6;
            AddTaskAtHead(t);
            AddTaskToJobQueue(t);
        }
    }
    gPreviousClockReading = Reading(9, 59, 50);
    gCurrentClockReading = Reading(10, 0, 0);
    RequestClient client;
    client.Start();
    const auto start = Clock::now();
    RunDispatchPass();
    figures.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.Stop();
    figures.largestAnswerMs = client.LargestDelayMs();
    figures.answered = client.Answered();
    figures.failedRequests = client.Failed();
    while (Clock::now() - start < std::chrono::seconds(20)) {
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            if (gActiveTaskList == nullptr && gChildSessionCount == 0 && endedWell == kSessions) {
                figures.retired = true;
                break;
            }
        }
        StopSignal pause;
        pause.sleepFor(std::chrono::milliseconds(1));
    }
    figures.retiredSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    termination.writeEmpty();
    retire.join();
    figures.started = endedWell;
    DestroySessionManager();
    gTerminationQueue = nullptr;
    Clear();
    return figures;
}

// The input queue and the request server the client's requests reach, in a runtime directory
// of the benchmark's own.
class RequestServer {
public:
    bool Open() {
        char pattern[] = "/tmp/qel_bench_dispatch_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        dir_ = pattern;
        setenv("QEL_RUNTIME_DIR", pattern, 1);
        std::string why;
        if (sem_.create(kMainSemName) != 0 || queue_.create(sem_, &why) != 0) {
            std::fprintf(stderr, "the input queue cannot be opened: %s\n", why.c_str());
            return false;
        }
        gInputQueue = &queue_;
        if (server_.start(RequestServerThread) != THREAD_STARTED) {
            std::fprintf(stderr, "the request server thread cannot be started\n");
            return false;
        }
        return true;
    }
    ~RequestServer() {
        gShuttingDown = true;
        queue_.close();
        server_.join(std::chrono::seconds(5));
        gShuttingDown = false;
        gInputQueue = nullptr;
        sem_.close();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_;
    NamedEventSem sem_;
    InputQueue queue_;
    WorkerThread server_;
};

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    gParms2 |= PARMS2_NO_ONLINE_LOG;
    bool ok = true;
    // The pass and the posix_spawn loop take turns, so that both meet the same machine.
    RequestServer server;
    if (!server.Open()) return 2;
    std::vector<double> spawnLoops, passes, answers;
    bool allStarted = true;
    int answered = 0, failedRequests = 0;
    for (int round = 0; round < kDispatchRounds; ++round) {
        spawnLoops.push_back(SpawnLoopSeconds());
        const PassFigures pass = DispatchFiveHundred();
        passes.push_back(pass.startSeconds);
        answers.push_back(pass.largestAnswerMs);
        answered += pass.answered;
        failedRequests += pass.failedRequests;
        if (pass.started != kSessions || !pass.retired) {
            allStarted = false;
            std::printf("dispatch round %d: %d of %d sessions ended well; all notices retired: %s after %.3f s\n",
                        round + 1, pass.started, kSessions, pass.retired ? "yes" : "no", pass.retiredSeconds);
        }
    }
    const double spawnLoop = Median(spawnLoops);
    const double passSeconds = Median(passes);
    const double largestAnswer = *std::max_element(answers.begin(), answers.end());
    std::printf("dispatch: %d sessions started in %.3f s; a posix_spawn loop of %d: %.3f s; ratio %.2f "
                "(target at most 2; medians of %d rounds)\n",
                kSessions, passSeconds, kSessions, spawnLoop, passSeconds / spawnLoop, kDispatchRounds);
    std::printf("dispatch: %d requests answered during the passes, %d failed; the largest answer delay %.1f ms "
                "(target at most 100)\n",
                answered, failedRequests, largestAnswer);
    if (!allStarted) {
        std::printf("MISSED: every session started and its notice retired\n");
        ok = false;
    }
    if (passSeconds > 2.0 * spawnLoop) {
        std::printf("MISSED: the pass's starts within twice the posix_spawn loop\n");
        ok = false;
    }
    if (answered == 0 || failedRequests != 0 || largestAnswer > 100.0) {
        std::printf("MISSED: every request during the pass answered within 100 ms\n");
        ok = false;
    }
    double perTask[3] = {};
    const int sizes[3] = {1000, 10000, 100000};
    for (int i = 0; i < 3; ++i) {
        int queued = 0;
        perTask[i] = TickMicrosPerTask(sizes[i], &queued);
        std::printf("clock tick, %6d tasks: %.3f us per task, %.1f us per tick, %d queued (%.1f%%)\n", sizes[i],
                    perTask[i], perTask[i] * sizes[i], queued, 100.0 * queued / sizes[i]);
    }
    if (perTask[1] > 1.0) {
        std::printf("MISSED: more than 1 us per task at 10,000 tasks\n");
        ok = false;
    }
    // A hundred times the tasks no longer fit the caches; beyond that the cost must not grow.
    if (perTask[2] > 3.0 * perTask[0] + 0.05) {
        std::printf("MISSED: the cost per task grows with the number of tasks\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
