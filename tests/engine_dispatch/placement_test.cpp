// Placement of eligible tasks in their job queues under the blocked-queue option, the choice of
// the task a queue starts next, and dispatch passes over real (trivial) sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dispatch_fixture.h"
#include "engine/requests/request_server.h"
#include "engine/schedule/evaluation.h"
#include "engine/schedule/job_queue_dispatch.h"
#include "engine/schedule/job_queue_placement.h"
#include "include/request_codes.h"
#include "engine/start/session_start.h"
#include "engine/start/termination.h"
#include "platform/stop_signal.h"
#include "tests/support/test_kit.h"
#include "platform/termination_queue.h"

using namespace dispatchtest;

namespace {

class Placement : public EngineListsTest {};

TEST_F(Placement, BlockedQueueOptionAgainstBlockedBusyAndFreeQueues) {
    enum QueueState { Blocked, Busy, Free };
    struct Case {
        uint8_t restart;
        QueueState state;
        bool queued;
        bool linkReset;
        const char* line;
    };
    const char* notReset = "Unable to add task JOB to the Q1 queue. Queue blocked or busy. Dependency state(s) not reset.";
    const char* reset = "Unable to add task JOB to the Q1 queue. Queue blocked or busy. Dependency state(s) reset.";
    const char* added = "Task JOB added to the Q1 queue.";
    const Case cases[] = {
        {0x40, Blocked, false, false, notReset}, {0x40, Busy, false, false, notReset}, {0x40, Free, true, true, added},
        {0x80, Blocked, false, true, reset},     {0x80, Busy, false, true, reset},     {0x80, Free, true, true, added},
        {0xC0, Blocked, true, true, added},      {0xC0, Busy, true, true, added},      {0xC0, Free, true, true, added},
        {0x14, Blocked, true, true, added},      {0x14, Busy, true, true, added},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RESTART " << int(c.restart) << " state " << c.state);
        gRestart = c.restart;
        JobQueueNode* q = AddQueue(1, "Q1", c.state == Busy ? 1 : 2);
        q->rec.blocked = c.state == Blocked ? 1 : 0;
        TaskNode* other = AddTask(9, "OTHER", 1);
        if (c.state == Busy) AddTaskToJobQueue(other);   // one waiting of at most one running
        const int before = WaitingCount(q);
        const int countBefore = gQueuedTaskCount;
        ReleaseOnlineLog();
        TaskNode* t = AddTask(1, "JOB", 1);
        LinkNode* once = AddLink(t, 5, 1, 1);
        LinkNode* kept = AddLink(t, 6, 1, 0);
        AddTaskToJobQueue(t);
        EXPECT_EQ(WaitingCount(q), before + (c.queued ? 1 : 0));
        EXPECT_EQ(q->waitingTasks, WaitingCount(q));
        EXPECT_EQ(gQueuedTaskCount, countBefore + (c.queued ? 1 : 0));
        EXPECT_EQ(once->rec.state, c.linkReset ? 0 : 1);
        EXPECT_EQ(kept->rec.state, 1);
        EXPECT_EQ(LoggedTexts(), std::vector<std::string>{c.line});
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        FreeAllLists();
    }
}

TEST_F(Placement, WaitingEntryIsAFrozenCopyAtTheHead) {
    JobQueueNode* q = AddQueue(4, "Q4", 5);
    TaskNode* first = AddTask(1, "FIRST", 4);
    TaskNode* t = AddTask(2, "SECOND", 4);
    SetFieldText(t->rec.program, "/bin/echo");
    SetFieldText(t->rec.parameters, "!N a");
    SetFieldText(t->rec.workingDirectory, "/tmp");
    t->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_BACKGROUND;
    t->rec.rules.window = TASK_START_MINIMIZED;
    t->rec.priority = 7;
    t->rec.runOption = RUN_DELETE_WHEN_RUN;
    t->rec.sessionType = SESSION_PM;
    SetClockForTesting([] { return Reading(3, 5, 1996, 10, 0, 5, 2, 10); });
    AddTaskToJobQueue(first);
    AddTaskToJobQueue(t);
    ASSERT_EQ(WaitingCount(q), 2);
    const QueuedTaskNode* e = q->firstWaiting;
    EXPECT_EQ(e->task, t);
    EXPECT_EQ(e->rec.jobQueueId, 4);
    EXPECT_EQ(e->rec.taskId, 2);
    EXPECT_EQ(e->rec.queuedAt.seconds, 5);
    EXPECT_EQ(e->rec.queuedAt.year, 1996);
    EXPECT_EQ(FieldText(e->rec.name), "SECOND");
    EXPECT_EQ(FieldText(e->rec.program), "/bin/echo");
    EXPECT_EQ(FieldText(e->rec.parameters), "!N a");
    EXPECT_EQ(FieldText(e->rec.workingDirectory), "/tmp");
    EXPECT_EQ(0, std::memcmp(&e->rec.calendar, &t->rec.rules.calendar, sizeof(RunCalendar)));
    EXPECT_EQ(e->rec.window, TASK_START_MINIMIZED);
    EXPECT_EQ(e->rec.runOption, RUN_DELETE_WHEN_RUN);
    EXPECT_EQ(e->rec.sessionType, SESSION_PM);
    EXPECT_EQ(e->rec.priority, 7);
    // Changing the task afterwards does not change what waits.
    SetFieldText(t->rec.parameters, "changed");
    EXPECT_EQ(FieldText(e->rec.parameters), "!N a");
}

TEST_F(Placement, TaskWithoutItsQueueIsLoggedAndNotQueued) {
    AddQueue(1, "Q1", 5);
    TaskNode* t = AddTask(1, "ORPHAN", 42);
    AddTaskToJobQueue(t);
    EXPECT_EQ(gQueuedTaskCount, 0);
    EXPECT_TRUE(Logged("Job Queue not found for task ORPHAN."));
}

TEST(Selection, PriorityThenQueuedTimeThenNewest) {
    struct Entry {
        int32_t priority;
        DATETIME queuedAt;
    };
    struct Case {
        const char* what;
        std::vector<Entry> headFirst;
        size_t expected;   // index from the head
    };
    const DATETIME t0900 = Reading(1, 11, 2027, 9, 0, 0);
    const DATETIME t1005a = Reading(1, 11, 2027, 10, 0, 5, 0, 10);
    const DATETIME t1005b = Reading(1, 11, 2027, 10, 0, 5, 0, 90);
    const DATETIME t1006 = Reading(1, 11, 2027, 10, 0, 6);
    const DATETIME nextYear = Reading(1, 1, 2028, 0, 0, 0);
    const Case cases[] = {
        {"higher priority though queued later", {{15, t1005a}, {0, t0900}}, 0},
        {"same second: the later (head) entry", {{3, t1005b}, {3, t1005a}}, 0},
        {"earlier second wins", {{3, t1006}, {3, t1005a}}, 1},
        {"year counts before the time of day", {{3, nextYear}, {3, t1006}}, 1},
        {"priority before everything", {{1, t0900}, {2, t1006}, {2, t1005a}, {1, t1005b}}, 2},
    };
    for (const Case& c : cases) {
        JobQueueNode q{};
        std::vector<QueuedTaskNode> nodes(c.headFirst.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].rec.priority = c.headFirst[i].priority;
            nodes[i].rec.queuedAt = c.headFirst[i].queuedAt;
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        }
        q.firstWaiting = &nodes[0];
        EXPECT_EQ(SelectBestWaitingTask(q), &nodes[c.expected]) << c.what;
    }
    JobQueueNode empty{};
    EXPECT_EQ(SelectBestWaitingTask(empty), nullptr);
}

// An entry whose task already runs as many copies as it may is passed over, however good its
// priority; an independent task is held back only by a maximum of 0.
TEST(Selection, PassesOverTasksThatRunTheirMaximum) {
    struct Case {
        const char* what;
        int32_t maxRuns;
        int16_t running;
        bool independent;
        bool chosen;   // the better entry (priority 9) over the other (priority 0)
    };
    const Case cases[] = {
        {"one of one running", 1, 1, false, false},
        {"one of two running", 2, 1, false, true},
        {"none running, maximum 0", 0, 0, false, false},
        {"independent, three of one listed", 1, 3, true, true},
        {"independent, maximum 0", 0, 0, true, false},
    };
    for (const Case& c : cases) {
        TaskNode limited{};
        limited.rec.maxConcurrentRuns = c.maxRuns;
        limited.runningInstances = c.running;
        if (c.independent) limited.rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
        TaskNode free{};
        free.rec.maxConcurrentRuns = 1;
        QueuedTaskNode better{}, other{};
        better.task = &limited;
        better.rec.priority = 9;
        other.task = &free;
        better.next = &other;
        JobQueueNode q{};
        q.firstWaiting = &better;
        EXPECT_EQ(SelectBestWaitingTask(q), c.chosen ? &better : &other) << c.what;
        // With the other one at its maximum too, no entry may start.
        free.runningInstances = 1;
        EXPECT_EQ(SelectBestWaitingTask(q), c.chosen ? &better : nullptr) << c.what;
    }
}

// Dispatch passes over real sessions of /bin/true.
class Dispatch : public EngineListsTest {
protected:
    void SetUp() override {
        EngineListsTest::SetUp();
        CreateSessionManager(termination_);
        // Every queue is open for the whole of the tick used here.
        gPreviousClockReading = Reading(1, 11, 2027, 9, 59, 50, 1);
        gCurrentClockReading = Reading(1, 11, 2027, 10, 0, 0, 1);
    }
    void TearDown() override {
        DestroySessionManager();
        EngineListsTest::TearDown();
    }
    static void Queue(TaskNode* t, const char* program) {
        SetFieldText(t->rec.program, program);
        AddTaskToJobQueue(t);
    }
    TerminationQueue termination_;
};

TEST_F(Dispatch, PassStopsAtTheQueuesLimit) {
    JobQueueNode* q = AddQueue(1, "Q1", 2);
    gRestart = BLOCKED_QUEUE_ADD;
    for (int i = 0; i < 3; ++i) {
        TaskNode* t = AddTask(10 + i, std::string("T").append(std::to_string(i)), 1, 5);
        Queue(t, "/bin/true");
    }
    RunDispatchPass();
    EXPECT_EQ(q->runningTasks, 2);
    EXPECT_EQ(q->waitingTasks, 1);
    EXPECT_EQ(WaitingCount(q), 1);
    EXPECT_EQ(gQueuedTaskCount, 1);
    EXPECT_EQ(gChildSessionCount, 2);
    int active = 0;
    for (ActiveTaskRecord* a = gActiveTaskList; a != nullptr; a = a->next) {
        ++active;
        EXPECT_GT(a->sessionId, 0);
        EXPECT_EQ(a->jobQueue, q);
        EXPECT_EQ(a->task->runningInstances, 1);
    }
    EXPECT_EQ(active, 2);
    EXPECT_TRUE(Logged("Task " + std::string(FieldText(gActiveTaskTail->taskName)) + " (Session " +
                       std::to_string(gActiveTaskTail->sessionId) + ") started."));
    // A further pass starts nothing while both slots are taken.
    RunDispatchPass();
    EXPECT_EQ(WaitingCount(q), 1);
}

TEST_F(Dispatch, FailedStartConsumesItsEntryButTakesNoSlot) {
    JobQueueNode* q = AddQueue(1, "Q1", 1);
    TaskNode* bad = AddTask(1, "BAD", 1);
    TaskNode* good = AddTask(2, "GOOD", 1);
    good->rec.priority = 0;
    bad->rec.priority = 9;   // started first
    Queue(good, "/bin/true");
    Queue(bad, "/nonexistent/program");
    RunDispatchPass();
    EXPECT_TRUE(Logged("DosStartSession error. Task: BAD RC: 2"));
    EXPECT_EQ(bad->runningInstances, 0);
    EXPECT_EQ(good->runningInstances, 1);
    EXPECT_EQ(q->runningTasks, 1);
    EXPECT_EQ(q->waitingTasks, 0);
    EXPECT_EQ(gQueuedTaskCount, 0);
    ASSERT_NE(gActiveTaskList, nullptr);
    EXPECT_EQ(gActiveTaskList->next, nullptr);
    EXPECT_EQ(FieldText(gActiveTaskList->taskName), "GOOD");
}

TEST_F(Dispatch, BlockedClosedOrFullQueuesKeepTheirTasks) {
    JobQueueNode* blocked = AddQueue(1, "BLOCKED", 5);
    blocked->rec.blocked = 1;
    JobQueueNode* closed = AddQueue(2, "CLOSED", 5);
    closed->rec.rules.calendar.setMonthAllowed(1, false);
    JobQueueNode* none = AddQueue(3, "ZERO", 0);
    gRestart = BLOCKED_QUEUE_ADD;
    Queue(AddTask(1, "A", 1), "/bin/true");
    Queue(AddTask(2, "B", 2), "/bin/true");
    Queue(AddTask(3, "C", 3), "/bin/true");
    RunDispatchPass();
    EXPECT_EQ(WaitingCount(blocked), 1);
    EXPECT_EQ(WaitingCount(closed), 1);
    EXPECT_EQ(closed->open, 0);
    EXPECT_EQ(WaitingCount(none), 1);
    EXPECT_EQ(gActiveTaskList, nullptr);
    // Unblocked and open, the waiting tasks start on the next pass.
    blocked->rec.blocked = 0;
    closed->rec.rules.calendar.setMonthAllowed(1, true);
    RunDispatchPass();
    EXPECT_EQ(WaitingCount(blocked), 0);
    EXPECT_EQ(WaitingCount(closed), 0);
    EXPECT_EQ(blocked->runningTasks + closed->runningTasks, 2);
}


// Three copies of a task that may run once, offered on three ticks while its queue (limit 5)
// was blocked, and one other task: once the queue opens, the other task and one copy start; the
// next copy starts only on a pass after the first copy's end was taken in, and the last after
// that one's.
TEST_F(Dispatch, CopiesOfATaskNeverRunMoreThanItsMaximum) {
    JobQueueNode* q = AddQueue(1, "Q1", 5);
    q->rec.blocked = 1;
    gRestart = BLOCKED_QUEUE_ADD;
    TaskNode* once = AddTask(1, "ONCE", 1, 1);
    once->rec.priority = 9;   // its copies are the best entries
    TaskNode* other = AddTask(2, "OTHER", 1, 1);
    for (int tick = 0; tick < 3; ++tick) Queue(once, "/bin/true");
    Queue(other, "/bin/true");
    ASSERT_EQ(WaitingCount(q), 4);
    q->rec.blocked = 0;

    RunDispatchPass();
    EXPECT_EQ(once->runningInstances, 1);
    EXPECT_EQ(other->runningInstances, 1);
    EXPECT_EQ(q->runningTasks, 2);
    EXPECT_EQ(WaitingCount(q), 2);
    // The copy has ended as a process, but its end is not taken in yet: it still counts.
    RunDispatchPass();
    EXPECT_EQ(WaitingCount(q), 2);
    EXPECT_EQ(once->runningInstances, 1);

    gTerminationQueue = &termination_;
    WorkerThread retire;
    ASSERT_EQ(retire.start(TerminationQueueThread), THREAD_STARTED);
    const auto onceEnded = [&] {
        return qeltest::WaitUntil(
            [&] {
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                return once->runningInstances == 0;
            },
            std::chrono::seconds(30));
    };
    for (int remaining = 1; remaining >= 0; --remaining) {
        ASSERT_TRUE(onceEnded());
        RunDispatchPass();
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(WaitingCount(q), remaining);
        EXPECT_LE(once->runningInstances, 1);
    }
    ASSERT_TRUE(onceEnded());
    int started = 0;
    for (const std::string& line : LoggedTexts()) {
        started += line.starts_with("Task ONCE (Session ") && line.ends_with(") started.") ? 1 : 0;
    }
    EXPECT_EQ(started, 3);
    termination_.close();
    EXPECT_TRUE(retire.join(std::chrono::seconds(5)));
    gTerminationQueue = nullptr;
}

// Sessions of /bin/true end before the pass that starts them has linked their running records;
// the termination thread still retires every one of them and every count returns to zero.
TEST_F(Dispatch, SessionsThatEndAtOnceAreAllRetired) {
    gTerminationQueue = &termination_;
    WorkerThread retire;
    ASSERT_EQ(retire.start(TerminationQueueThread), THREAD_STARTED);
    JobQueueNode* q = AddQueue(1, "Q1", 40);
    for (int i = 0; i < 40; ++i) Queue(AddTask(1 + i, std::string("T").append(std::to_string(i)), 1), "/bin/true");
    RunDispatchPass();
    const bool retired = qeltest::WaitUntil(
        [&] {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            return gActiveTaskList == nullptr;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(retired);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(q->runningTasks, 0);
        EXPECT_EQ(gChildSessionCount, 0);
        for (TaskNode* t = gTaskList; t != nullptr; t = t->next) EXPECT_EQ(t->runningInstances, 0);
    }
    termination_.close();
    EXPECT_TRUE(retire.join(std::chrono::seconds(5)));
    gTerminationQueue = nullptr;
}

// The pass while a session's start is in progress, with the engine lock free: what happens
// then is done by the launch hook, on other threads as requests and other passes would be.
class DispatchDuringStart : public Dispatch {
protected:
    void TearDown() override {
        JoinElsewhere();
        SetLaunchHookForTesting({});
        gShuttingDown = false;
        Dispatch::TearDown();
    }
    // Runs work on another thread and waits for it; false when it did not end in time (as it
    // would not while the pass held the engine lock). The thread is joined by JoinElsewhere.
    bool ElsewhereInTime(std::function<void()> work) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ended = done->get_future();
        elsewhere_.emplace_back([work = std::move(work), done] {
            work();
            done->set_value();
        });
        return ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    void JoinElsewhere() {
        for (std::thread& t : elsewhere_) t.join();
        elsewhere_.clear();
    }
    std::vector<std::thread> elsewhere_;
    static int32_t RemoveTaskRequest(const char* name) {
        ApiRequest request;
        std::memset(&request, 0, sizeof request);
        request.requestCode = REQ_REMOVE_TASK;
        request.dataLength = 1240;
        std::snprintf(request.data.task.name, sizeof request.data.task.name, "%s", name);
        return ServeRequestBlock(request);
    }
};

// A request to remove the task is answered while its session starts; the start in progress
// holds its slots meanwhile; the session runs on without its task and its end is retired with
// every count back at zero.
TEST_F(DispatchDuringStart, RequestIsAnsweredAndTheRemovedTaskIsForgotten) {
    gTerminationQueue = &termination_;
    WorkerThread retire;
    ASSERT_EQ(retire.start(TerminationQueueThread), THREAD_STARTED);
    JobQueueNode* q = AddQueue(1, "Q1", 1);
    TaskNode* a = AddTask(1, "A", 1);
    a->rec.priority = 9;
    Queue(a, "/bin/true");
    Queue(AddTask(2, "B", 1), "/bin/true");
    int launches = 0;
    bool answeredInTime = false;
    int32_t removed = -1;
    int runningWhileStarting = -1, instancesWhileStarting = -1;
    SetLaunchHookForTesting([&](const SessionLaunch& launch) {
        if (++launches != 1) return;
        EXPECT_EQ(launch.taskName, "A");
        {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            runningWhileStarting = q->runningTasks;
            instancesWhileStarting = a->runningInstances;
        }
        answeredInTime = ElsewhereInTime([&] { removed = RemoveTaskRequest("A"); });
    });
    RunDispatchPass();
    JoinElsewhere();
    EXPECT_TRUE(answeredInTime);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(runningWhileStarting, 1);
    EXPECT_EQ(instancesWhileStarting, 1);
    // The queue was full with A's start: B waits for a later pass.
    EXPECT_EQ(WaitingCount(q), 1);
    RunDispatchPass();  // after A's end was taken in, or while A still runs
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_LE(q->runningTasks, 1);
    }
    EXPECT_TRUE(Logged("Task deleted: A"));
    EXPECT_TRUE(Logged("Task A (Session 1) started."));

    const bool retired = qeltest::WaitUntil(
        [&] {
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            return gActiveTaskList == nullptr && q->runningTasks == 0;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(retired);
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        EXPECT_EQ(gStartingTaskList, nullptr);
        EXPECT_EQ(gChildSessionCount, 0);
        EXPECT_EQ(gTaskList->next, nullptr);
        EXPECT_EQ(gTaskList->runningInstances, 0);
        for (const std::string& line : LoggedTexts()) {
            EXPECT_EQ(line.find("Termination notification Received"), std::string::npos) << line;
        }
    }
    termination_.close();
    EXPECT_TRUE(retire.join(std::chrono::seconds(5)));
    gTerminationQueue = nullptr;
}

// A copy of a task whose start is in progress counts against the task's maximum: meanwhile
// the task's second entry may not start, though its queue has room.
TEST_F(DispatchDuringStart, StartInProgressCountsAgainstTheTasksMaximum) {
    JobQueueNode* q = AddQueue(1, "Q1", 5);
    gRestart = BLOCKED_QUEUE_ADD;
    TaskNode* a = AddTask(1, "A", 1, 1);
    Queue(a, "/bin/sleep");
    Queue(a, "/bin/sleep");
    int launches = 0, waitingWhileStarting = -1;
    bool secondMayStart = true;
    SetLaunchHookForTesting([&](const SessionLaunch&) {
        if (++launches != 1) return;
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        waitingWhileStarting = WaitingCount(q);
        secondMayStart = SelectBestWaitingTask(*q) != nullptr;
    });
    RunDispatchPass();
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(waitingWhileStarting, 1);
    EXPECT_FALSE(secondMayStart);
    EXPECT_EQ(WaitingCount(q), 1);
    EXPECT_EQ(a->runningInstances, 1);
    EXPECT_EQ(q->runningTasks, 1);
}

// The stop begins while a session starts: the pass links that session and starts no other.
TEST_F(DispatchDuringStart, StopLetsTheStartInProgressFinishAndEndsThePass) {
    JobQueueNode* q = AddQueue(1, "Q1", 5);
    for (int i = 0; i < 3; ++i) {
        TaskNode* t = AddTask(1 + i, std::string("T").append(std::to_string(i)), 1);
        SetFieldText(t->rec.parameters, "30");  // still running when counted; the shutdown ends it
        Queue(t, "/bin/sleep");
    }
    int launches = 0;
    SetLaunchHookForTesting([&](const SessionLaunch&) {
        ++launches;
        gShuttingDown = true;
    });
    RunDispatchPass();
    gShuttingDown = false;
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(gStartingTaskList, nullptr);
    ASSERT_NE(gActiveTaskList, nullptr);
    EXPECT_EQ(gActiveTaskList->next, nullptr);
    EXPECT_GT(gActiveTaskList->sessionId, 0);
    EXPECT_GT(gActiveTaskList->processId, 0);
    EXPECT_EQ(q->runningTasks, 1);
    EXPECT_EQ(gChildSessionCount, 1);
    EXPECT_EQ(WaitingCount(q), 2);
    EXPECT_EQ(gSessionManager->RunningCount(), 1u);
}

}  // namespace

namespace {

// The copies of a task that wait, start and run together stay within its maximum of
// concurrent runs, also with "queue anyway" in a blocked queue: 200 tasks that are eligible on
// every tick wait once each however many ticks pass, where each tick used to add another copy.
// A task with room for three copies gets three; a running copy counts against the maximum,
// an independent task's sessions do not. A task that is not placed because it has reached its
// maximum keeps its reset-on-run link set, so the event still counts for a later run.
TEST_F(Placement, WaitingCopiesStayWithinTheMaximumOfConcurrentRuns) {
    gRestart = BLOCKED_QUEUE_ADD;
    JobQueueNode* q = AddQueue(1, "HELD", 5);
    q->rec.blocked = 1;
    std::vector<TaskNode*> tasks;
    for (int32_t id = 1; id <= 200; ++id) tasks.push_back(AddTask(id, "T" + std::to_string(id), 1));
    TaskNode* three = AddTask(301, "THREE", 1, 3);
    TaskNode* running = AddTask(302, "RUNNING", 1, 2);
    running->runningInstances = 1;
    TaskNode* independent = AddTask(303, "INDEP", 1, 2);
    independent->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
    independent->runningInstances = 5;
    TaskNode* linked = AddTask(304, "LINKED", 1);
    LinkNode* once = AddLink(linked, 7, 1, 1);

    gCurrentClockReading = Reading(1, 11, 2027, 8, 0, 0, 1);
    for (int tick = 1; tick <= 5; ++tick) {
        SCOPED_TRACE(tick);
        gPreviousClockReading = gCurrentClockReading;
        gCurrentClockReading = Reading(1, 11, 2027, 8, tick, 0, 1);
        EvaluateTasks();
        if (tick == 1) {
            EXPECT_EQ(once->rec.state, 0) << "used up by the placement";
        }
        once->rec.state = 1;   // the event happens again
        for (const TaskNode* task : tasks) ASSERT_EQ(task->waitingEntries, 1);
        EXPECT_EQ(three->waitingEntries, std::min(tick, 3));
        EXPECT_EQ(running->waitingEntries, 1);
        EXPECT_EQ(independent->waitingEntries, std::min(tick, 2));
        EXPECT_EQ(linked->waitingEntries, 1);
        EXPECT_EQ(once->rec.state, 1) << "no placement, no reset";
        const int waiting = 200 + std::min(tick, 3) + 1 + std::min(tick, 2) + 1;
        EXPECT_EQ(q->waitingTasks, waiting);
        EXPECT_EQ(WaitingCount(q), waiting);
        EXPECT_EQ(gQueuedTaskCount, waiting);
    }
    // A copy that leaves its queue makes room for the next.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    QueuedTaskNode* entry = q->firstWaiting;
    while (entry->task != tasks[0]) entry = entry->next;
    RemoveQueuedTask(q, entry);
    EXPECT_EQ(tasks[0]->waitingEntries, 0);
    gPreviousClockReading = gCurrentClockReading;
    gCurrentClockReading = Reading(1, 11, 2027, 8, 6, 0, 1);
    EvaluateTasks();
    EXPECT_EQ(tasks[0]->waitingEntries, 1);
}

}  // namespace
