// Session start over real processes: the start table, the working directory, argv words that
// no shell sees, command files through the shell, exit statuses on the termination queue, the
// failed starts, and the removal of a delete-when-run task through the input queue.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "dispatch_fixture.h"
#include "engine/schedule/job_queue_dispatch.h"
#include "engine/schedule/job_queue_placement.h"
#include "engine/start/session_start.h"
#include "include/request_codes.h"
#include "platform/input_queue.h"
#include "platform/named_sem.h"
#include "platform/runtime_dir.h"
#include "platform/termination_queue.h"
#include "tests/support/test_kit.h"

using namespace dispatchtest;

namespace {

QueuedTaskRecord Entry(char sessionType, uint8_t options, const char* program, const char* parameters) {
    QueuedTaskRecord e{};
    SetFieldText(e.name, "JOB");
    SetFieldText(e.program, program);
    SetFieldText(e.parameters, parameters);
    e.sessionType = sessionType;
    // The byte is assigned, not combined, so the argument is the complete set of option flags for
    // the entry.
    e.calendar.bytes[OPTION_BYTE] = options;
    return e;
}

TEST(StartTable, ProgramInputsAndSessionTypeByLetterAndCommandFile) {
    struct Case {
        char letter;
        uint8_t options;
        const char* parameters;
        const char* program;
        const char* inputs;
        char sessionType;
    };
    // For '-' the command file flag changes three things at once: CMD.EXE becomes the program, the
    // file name moves into the inputs after /C, and the type turns into 'W', whereas 'F' stays
    // 'F'. X in either case runs WIN.COM with or without the flag, and 'P' ignores it. Empty
    // parameters still leave the joining space, as in "run.cmd ".
    const Case cases[] = {
        {'-', TASK_CMD_FILE, "a b", "CMD.EXE", "/C run.cmd a b", 'W'},
        {'-', 0, "a b", "run.cmd", "a b", '-'},
        {'W', TASK_CMD_FILE, "a", "CMD.EXE", "/C run.cmd a", 'W'},
        {'F', TASK_CMD_FILE, "a", "CMD.EXE", "/C run.cmd a", 'F'},
        {'X', 0, "", "WIN.COM", "run.cmd ", 'X'},
        {'x', TASK_CMD_FILE, "a", "WIN.COM", "run.cmd a", 'x'},
        {'P', TASK_CMD_FILE, "a", "run.cmd", "a", 'P'},
        {'D', TASK_CMD_FILE, "a", "COMMAND.COM", "run.cmd a", 'D'},
        {'d', 0, "a", "run.cmd", "a", 'd'},
    };
    for (const Case& c : cases) {
        const SessionStartData d = BuildSessionStartData(Entry(c.letter, c.options, "run.cmd", c.parameters), nullptr);
        // Letter and options are both printed on failure, since '-' appears in two rows.
        EXPECT_EQ(d.program, c.program) << c.letter << int(c.options);
        EXPECT_EQ(d.inputs, c.inputs) << c.letter << int(c.options);
        EXPECT_EQ(d.sessionType, c.sessionType) << c.letter << int(c.options);
        EXPECT_EQ(d.title, "JOB");
    }
}

TEST(StartTable, RelationWindowAndQueuePriority) {
    QueuedTaskRecord e = Entry('-', TASK_INDEPENDENT_SESSION | TASK_BACKGROUND, "p", "");
    // Both window flags are set in the next line to fix their precedence: minimized wins and
    // maximized is reported as false.
    e.window = TASK_START_MINIMIZED | TASK_START_MAXIMIZED;
    SetFieldText(e.workingDirectory, "/srv/run");
    JobQueueNode q{};
    q.rec.priorityClass = PRIORITY_TIME_CRITICAL;
    q.rec.priorityDelta = 5;
    // The priority comes from the job queue and not from the entry; the second half passes no
    // queue and gets PRIORITY_TASK.
    SessionStartData d = BuildSessionStartData(e, &q);
    EXPECT_FALSE(d.related);
    EXPECT_TRUE(d.background);
    EXPECT_TRUE(d.startMinimized);
    EXPECT_FALSE(d.startMaximized);
    EXPECT_EQ(d.workingDirectory, "/srv/run");
    EXPECT_EQ(d.priorityClass, PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(d.priorityDelta, 5);

    e = Entry('-', 0, "p", "");
    e.window = TASK_START_MAXIMIZED;
    d = BuildSessionStartData(e, nullptr);
    EXPECT_TRUE(d.related);
    EXPECT_FALSE(d.background);
    EXPECT_TRUE(d.startMaximized);
    EXPECT_EQ(d.priorityClass, PRIORITY_TASK);
}

// Sessions are real child processes whose ends arrive on termination_. A test queues and starts a
// task with Start, then collects its notice with Ended; nothing here processes the notice further,
// so the active task record can still be examined afterwards.
class SessionStart : public EngineListsTest {
protected:
    void SetUp() override {
        EngineListsTest::SetUp();
        CreateSessionManager(termination_);
        queue_ = AddQueue(1, "Q1", 9, PRIORITY_IDLE_TIME);
    }
    void TearDown() override {
        // The session manager was given termination_, so it goes first, while that queue and the
        // engine lists still exist.
        DestroySessionManager();
        EngineListsTest::TearDown();
    }

    // Queues the task and starts its entry.
    void Start(TaskNode* task, DeleteWhenRunRequests* removal = nullptr) {
        // Start runs whatever entry is first in queue_, so the queue must be empty beforehand or
        // another task would be started instead of this one.
        AddTaskToJobQueue(task);
        // A fatal assertion leaves only this helper, not the calling test, which is why callers
        // check gActiveTaskList themselves before using it.
        ASSERT_NE(queue_->firstWaiting, nullptr);
        StartQueuedTask(queue_->firstWaiting, queue_, removal);
    }

    // The notice of the session's end.
    TerminationNotice Ended() {
        TerminationElement e;
        // A fatal assertion is not possible in a method that returns a value, so a failed read is
        // recorded and the test goes on.
        EXPECT_EQ(termination_.read(e, 5000), TQ_READ_OK);
        return e.notice;
    }

    std::string Write(const std::string& path, const std::string& text, bool executable) {
        EXPECT_TRUE(qeltest::WriteText(path, text));
        // The mode is set explicitly so that the umask has no say. Without execute permission a
        // script can run only when a shell reads it, which the command file test relies on.
        chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }

    qeltest::Workspace ws_;
    TerminationQueue termination_;
    JobQueueNode* queue_ = nullptr;
};

TEST_F(SessionStart, RunsInItsDirectoryWithExpandedArgvWordsAndItsQueuesPriority) {
    // The space in the directory name would expose any splitting of the path into words.
    const std::string runDir = ws_.dir() + "/run here";
    std::filesystem::create_directory(runDir);
    // The probe lies outside the run directory and writes to relative names, so finding its output
    // there proves the working directory. Field 19 of its own stat entry is the nice value;
    // counting by spaces works because the process name contains none.
    const std::string probe = Write(ws_.root() + "/probe", R"(#!/bin/sh
pwd > args.txt
for a in "$@"; do printf '[%s]\n' "$a" >> args.txt; done
cut -d' ' -f19 /proc/$$/stat > nice.txt
exit 3
)",
                                    true);
    TaskNode* t = AddTask(1, "probe", 1);
    SetFieldText(t->rec.program, probe);
    // One line tests three things: the variable is expanded, the quotes keep two words together,
    // and the semicolon stays an ordinary argument. A shell would instead run touch and create x.
    SetFieldText(t->rec.parameters, "!N \"two words\" ; touch x");
    SetFieldText(t->rec.workingDirectory, runDir);
    Start(t);
    ASSERT_NE(gActiveTaskList, nullptr);
    const ActiveTaskRecord* active = gActiveTaskList;
    EXPECT_EQ(FieldText(active->taskName), "probe");
    EXPECT_EQ(active->independent, 0);
    EXPECT_EQ(active->jobQueue, queue_);
    EXPECT_GT(active->processId, 0);
    EXPECT_EQ(std::strlen(active->startStamp), 17u);
    EXPECT_EQ(t->runningInstances, 1);
    // Starting moves the entry from waiting to active, so the running counts rise to 1 while the
    // queued count falls back to 0.
    EXPECT_EQ(queue_->runningTasks, 1);
    EXPECT_EQ(gChildSessionCount, 1);
    EXPECT_EQ(gQueuedTaskCount, 0);

    const TerminationNotice end = Ended();
    // The session id ties the notice to the active record, which is still in the list because
    // reading the notice does not remove it.
    EXPECT_EQ(end.sessionId, active->sessionId);
    EXPECT_EQ(end.result, 3);
    EXPECT_EQ(qeltest::ReadText(runDir + "/args.txt"), runDir + "\n[PROBE]\n[two words]\n[;]\n[touch]\n[x]\n");
    EXPECT_FALSE(std::filesystem::exists(runDir + "/x"));
    EXPECT_FALSE(std::filesystem::exists(ws_.dir() + "/x"));
    // The expected 15 holds for a test process that itself runs at nice 0, so the check is skipped
    // under any other value.
    if (getpriority(PRIO_PROCESS, 0) == 0) {
        EXPECT_EQ(qeltest::ReadText(runDir + "/nice.txt"), "15\n");   // 'I' with delta 0
    }
}

TEST_F(SessionStart, CommandFileRunsThroughTheShell) {
    // The file is written without execute permission, so the result 7 and the output file show
    // that a shell read it rather than the system executing it directly.
    const std::string script = Write(ws_.dir() + "/job.cmd", "echo \"$1\" > shell_ran.txt\nexit 7\n", false);
    TaskNode* t = AddTask(1, "CMDJOB", 1);
    SetFieldText(t->rec.program, script);
    SetFieldText(t->rec.parameters, "hello");
    SetFieldText(t->rec.workingDirectory, ws_.dir());
    // The flag is added to the byte, keeping whatever options AddTask has already set.
    t->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_CMD_FILE;
    Start(t);
    ASSERT_NE(gActiveTaskList, nullptr);
    const TerminationNotice end = Ended();
    EXPECT_EQ(end.sessionId, gActiveTaskList->sessionId);
    EXPECT_EQ(end.result, 7);
    EXPECT_EQ(qeltest::ReadText(ws_.dir() + "/shell_ran.txt"), "hello\n");
}

// Walks PATH piece by piece: for "/bin:/usr/bin" the first piece ends at 4 and the next starts at
// 5. An unset PATH counts as empty, and empty pieces are skipped rather than taken as the current
// directory.
bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    // Equality is allowed so that a trailing colon gives one last empty piece; the missing
    // separator then ends the loop.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

TEST_F(SessionStart, StartsThatCannotRunAreLoggedAndLeaveNothingRunning) {
    struct Case {
        const char* name;
        char letter;
        uint8_t options;
        const char* runner;      // skipped when this runner is installed
        bool missingDirectory;
        const char* line;
    };
    const Case cases[] = {
        {"DOSJOB", 'D', TASK_CMD_FILE, "dosbox", false, "DosStartSession error. Task: DOSJOB RC: 2"},
        {"WINJOB", 'X', 0, "wine", false, "DosStartSession error. Task: WINJOB RC: 2"},
        {"NODIR", '-', 0, nullptr, true, "DosStartSession error. Task: NODIR RC: 3"},
    };
    // The program exists and is executable, so a failure comes from the absent runner or
    // directory. If it ran after all, it would leave ran_here in its current directory, which the
    // last two checks look for.
    const std::string marker = Write(ws_.root() + "/marker", "#!/bin/sh\ntouch ran_here\n", true);
    for (const Case& c : cases) {
        // With the runner installed the start could succeed and the expected log line would not
        // appear.
        if (c.runner != nullptr && OnPath(c.runner)) continue;
        TaskNode* t = AddTask(1, c.name, 1);
        SetFieldText(t->rec.program, marker);
        t->rec.sessionType = c.letter;
        t->rec.rules.calendar.bytes[OPTION_BYTE] |= c.options;
        if (c.missingDirectory) SetFieldText(t->rec.workingDirectory, ws_.dir() + "/gone");
        Start(t);
        EXPECT_TRUE(Logged(c.line)) << c.name;
        EXPECT_EQ(gActiveTaskList, nullptr) << c.name;
        EXPECT_EQ(t->runningInstances, 0) << c.name;
        EXPECT_EQ(queue_->runningTasks, 0) << c.name;
        // A failed start also takes the entry off the waiting list, so the next case finds the
        // queue empty, as Start needs.
        EXPECT_EQ(queue_->firstWaiting, nullptr) << c.name;
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The task is unlinked before it is freed, and the count is lowered by hand to stay in
        // step with the list.
        UnlinkTask(t);
        --gTaskCount;
        FreeNode(t);
    }
    EXPECT_FALSE(std::filesystem::exists("ran_here"));
    EXPECT_FALSE(std::filesystem::exists(ws_.dir() + "/ran_here"));
}

// A task that cannot start logs its lines on every attempt; its box, which gives the reason
// after the report, comes again only after the task has started once or its definition has
// changed. Without a main window a box is a line on standard error.
TEST_F(SessionStart, AFailingTasksBoxIsShownOnceUntilItStartsOrChanges) {
    // Nothing exists at this path yet, so the first attempts fail with RC 2 until the test writes
    // the file.
    const std::string program = ws_.root() + "/comes_and_goes";
    TaskNode* t = AddTask(1, "FLAKY", 1);
    SetFieldText(t->rec.program, program);
    const std::string report = "DosStartSession error. Task: FLAKY RC: 2";
    // Each attempt queues the task anew. Boxes are counted by their "QEL Error: " prefix in the
    // captured standard error, and the captured text is returned too, so that the wording can be
    // checked.
    auto attempts = [&](int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i) Start(t);
        const std::string shown = testing::internal::GetCapturedStderr();
        int boxes = 0;
        for (size_t at = shown.find("QEL Error: " + report); at != std::string::npos;
             at = shown.find("QEL Error: " + report, at + 1)) {
            ++boxes;
        }
        return std::make_pair(boxes, shown);
    };
    auto [boxes, shown] = attempts(3);
    EXPECT_EQ(boxes, 1) << "three ticks, one box";
    int logged = 0;
    for (const std::string& line : LoggedTexts()) logged += line == report ? 1 : 0;
    EXPECT_EQ(logged, 3) << "every attempt is logged";
    // The box ends with the reason, the words of the log line after the report.
    const std::vector<std::string> lines = LoggedTexts();
    const auto reportLine = std::find(lines.begin(), lines.end(), report);
    ASSERT_NE(reportLine, lines.end());
    ASSERT_NE(reportLine + 1, lines.end());
    EXPECT_NE(shown.find(report + "\n" + *(reportLine + 1)), std::string::npos) << shown;

    // Only the parameters change and the program is still missing, so the failure is the same one;
    // two attempts again give one box, not two.
    SetFieldText(t->rec.parameters, "changed");
    EXPECT_EQ(attempts(2).first, 1) << "a changed definition shows its box again";

    Write(program, "#!/bin/sh\nexit 0\n", true);
    EXPECT_EQ(attempts(1).first, 0);
    ASSERT_NE(gActiveTaskList, nullptr) << "it started";
    // The end is awaited before the script is removed, because the shell opens the file by name
    // only after the process has started.
    Ended();
    std::filesystem::remove(program);
    EXPECT_EQ(attempts(2).first, 1) << "after a start the next failure shows its box again";
}

TEST_F(SessionStart, RecurringTaskResetsItsRunOnceLinksAgain) {
    TaskNode* t = AddTask(1, "AGAIN", 1);
    SetFieldText(t->rec.program, "/bin/true");
    LinkNode* once = AddLink(t, 5, 1, 1);
    AddTaskToJobQueue(t);
    EXPECT_EQ(once->rec.state, 0);
    // Queuing has already reset the link, so without setting it again the next check would pass
    // even if starting reset nothing.
    once->rec.state = 1;   // set again while the task waits
    StartQueuedTask(queue_->firstWaiting, queue_, nullptr);
    EXPECT_EQ(once->rec.state, 0);
    Ended();
}

// The delete-when-run step sends its removals through the input queue without the engine
// lock, events first, and forgets the task only when the task's removal was answered 0.
class DeleteWhenRun : public SessionStart {
protected:
    void SetUp() override {
        SessionStart::SetUp();
        // The runtime directory is set before the semaphore and the queue are created, so that
        // names resolved through it fall inside this test's workspace.
        setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
        ASSERT_EQ(mainSem_.create(kMainSemName), 0);
        std::string why;
        ASSERT_EQ(input_.create(mainSem_, &why), 0) << why;
        gInputQueue = &input_;
        // Answers REQ_REMOVE_TASK with taskAnswer_ and every other request with 0, taking the
        // engine lock for each as the server does.
        server_ = std::thread([this] {
            for (;;) {
                QueueElement element;
                // A failed read is the thread's only way out; TearDown brings it about by closing
                // the queue.
                if (input_.read(element) != 0) return;
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                // Each request is noted as code, name and data length. The engine lock also guards
                // served_, which the test thread clears and reads.
                served_.push_back(std::to_string(element.block->requestCode) + " " + element.block->data.text + " " +
                                  std::to_string(element.block->dataLength));
                input_.answer(element, element.block->requestCode == REQ_REMOVE_TASK ? taskAnswer_.load() : 0);
            }
        });
    }
    void TearDown() override {
        // Closing must come before the join, which would otherwise wait forever for a thread
        // blocked in read. The lists are torn down only once that thread can no longer touch them.
        input_.close();
        if (server_.joinable()) server_.join();
        gInputQueue = nullptr;
        SessionStart::TearDown();
    }
    void AddWatcher(int32_t id, const char* name, int16_t type, int32_t taskId) {
        EventNode* e = NewNode<EventNode>();
        e->rec.id = id;
        SetFieldText(e->rec.name, name);
        e->rec.type = type;
        e->rec.taskId = taskId;
        // Insertion at the head means the event added last is met first, which decides the order
        // of the removal requests.
        AddEventAtHead(e);
        ++gEventCount;
    }
    NamedEventSem mainSem_;
    InputQueue input_;
    std::thread server_;
    std::atomic<int32_t> taskAnswer_{0};
    std::vector<std::string> served_;
};

TEST_F(DeleteWhenRun, EventsThenTaskAreRemovedAndTheRecordForgetsTheTask) {
    // The first round accepts the task's removal, the second refuses it with -60; the requests
    // sent are the same in both.
    for (int32_t taskAnswer : {0, -60}) {
        SCOPED_TRACE(taskAnswer);
        taskAnswer_ = taskAnswer;
        TaskNode* t = nullptr;
        DeleteWhenRunRequests removal;
        {
            // The lock covers the setup and the start but must be released before the requests are
            // sent. The server thread takes it before answering, so a sender still holding it
            // would wait for an answer that cannot come.
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            // This clears what the previous round left behind, including its active record and job
            // queue, so queue_ has to be set again.
            FreeAllLists();
            served_.clear();
            queue_ = AddQueue(1, "Q1", 9);
            t = AddTask(3, "ONCE", 1);
            SetFieldText(t->rec.program, "/bin/true");
            t->rec.runOption = RUN_DELETE_WHEN_RUN;
            // Of the four events only W1 and W2 match in both type and task id: OTHERTASK watches
            // task 4, and SIGNAL has another type.
            AddWatcher(1, "W1", EVENT_JOB_TERMINATION, 3);
            AddWatcher(2, "OTHERTASK", EVENT_JOB_TERMINATION, 4);
            AddWatcher(3, "W2", EVENT_JOB_TERMINATION, 3);
            AddWatcher(4, "SIGNAL", EVENT_SIGNAL, 3);
            Start(t, &removal);
            ASSERT_NE(gActiveTaskList, nullptr);
            EXPECT_EQ(gActiveTaskList->task, t);   // still known until its removal is answered
        }
        SendDeleteWhenRunRequests(removal);
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // W2 precedes W1 because it was added later, and the task comes last, after its events.
        EXPECT_EQ(served_, (std::vector<std::string>{"4119 W2 384", "4119 W1 384", "4120 ONCE 1240"}));
        // A refused removal keeps the pointer to the task. The name survives in both rounds
        // because the record holds its own copy.
        EXPECT_EQ(gActiveTaskList->task, taskAnswer == 0 ? nullptr : t);
        EXPECT_EQ(FieldText(gActiveTaskList->taskName), "ONCE");
        // Collecting the notice here keeps the second round from reading the end of the first
        // round's session.
        Ended();
    }
}

}  // namespace
