// The whole scheduler started in this process, with the real main window on Qt's offscreen
// platform, a data file of its own and real child processes as tasks. Its wall clock runs 300
// times as fast as the steady clock and a check-interval step is 100 ms, so a minute of the
// scheduler's time passes in 200 ms: a task runs at its time from its job queue and ends with
// 3; the task that waits for that end with a range of 0 to 4 runs on a later tick, the one
// with 5 to 9 never; an independent session leaves the running list after its interval; a
// program the system cannot run is reported with the command-file hint; and the timer of a
// stored periodic event runs again in the scheduler's next life.
#include <gtest/gtest.h>

#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/checks/check_timer.h"
#include "engine/checks/periodic_events.h"
#include "engine/qel.h"
#include "engine/start/session_start.h"
#include "include/data_file_layout.h"
#include "include/fixed_text.h"
#include "include/record_codes.h"
#include "include/run_calendar.h"
#include "include/stored_records.h"
#include "include/user_messages.h"
#include "platform/clock.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/pm/user_message.h"
#include "tests/support/fast_clock_test.h"
#include "tests/support/test_kit.h"
#include "ui/main/main_window_port.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Today at 12:00:00 local time, as seconds since the epoch.
time_t TodayNoon() {
    const time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 12;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return mktime(&local);
}

class DataImage {
public:
    DataImage() {
        const DataFileHeader header = CurrentDataFileHeader();
        Add(&header, sizeof header);
    }
    template <typename Stored>
    void Record(char kind, const Stored& record) {
        DataRecordPrefix prefix{};
        prefix.kind = kind;
        prefix.length = sizeof record;
        Add(&prefix, sizeof prefix);
        Add(&record, sizeof record);
    }
    const std::string& bytes() const { return bytes_; }

private:
    void Add(const void* data, size_t size) { bytes_.append(static_cast<const char*>(data), size); }
    std::string bytes_;
};

JobQueueRecord Queue(int32_t id, const char* name, int32_t maxRunning) {
    JobQueueRecord queue{};
    queue.id = id;
    SetFieldText(queue.name, name);
    queue.maxRunningTasks = maxRunning;
    queue.rules = DefaultEligibilityBlock();
    queue.priorityClass = 'T';
    return queue;
}

TaskRecord Task(int32_t id, const char* name, int32_t queueId, const char* parameters, uint8_t options) {
    TaskRecord task{};
    task.id = id;
    SetFieldText(task.name, name);
    SetFieldText(task.program, "/bin/sh");
    SetFieldText(task.parameters, parameters);
    task.runOption = RUN_RECURRING;
    task.maxConcurrentRuns = 1;
    task.rules = DefaultEligibilityBlock();
    task.rules.calendar.bytes[OPTION_BYTE] |= options;
    task.sessionType = SESSION_DEFAULT;
    task.jobQueueId = queueId;
    return task;
}

EventRecord JobEnd(int32_t id, const char* name, int32_t taskId, int32_t low, int32_t high) {
    EventRecord event{};
    event.id = id;
    SetFieldText(event.name, name);
    event.type = EVENT_JOB_TERMINATION;
    event.taskId = taskId;
    event.lowReturnCode = low;
    event.highReturnCode = high;
    event.resetOnRun = 1;
    return event;
}

LinkRecord Link(int32_t taskId, int32_t eventId) {
    LinkRecord link{};
    link.taskId = taskId;
    link.eventId = eventId;
    link.resetOnRun = 1;
    return link;
}

class SchedulerRun : public qeltest::FastClockTest {
protected:
    void SetUp() override { StartFastClock(TodayNoon()); }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::string text = qeltest::ReadText(ws_.File("QEL.LOG"));
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            lines.push_back(end - start >= 15 ? text.substr(start + 15, end - start - 15) : std::string());
            start = end + 2;
        }
        return lines;
    }
    bool Logged(const std::string& prefix) const { return Count(prefix) > 0; }
    int Count(const std::string& prefix) const {
        int count = 0;
        for (const std::string& line : LogLines()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    // Runs the scheduler until done() holds (checked every 20 ms on the main thread) or the
    // bound passes, then stops it as the stop request does.
    int RunUntil(std::function<bool()> done, std::chrono::milliseconds bound) {
        std::unique_ptr<MainWindowPort> port = MakeQtMainWindowPort();
        const Steady::time_point deadline = Steady::now() + bound;
        QTimer* poll = nullptr;
        class Port : public MainWindowPort {
        public:
            Port(MainWindowPort& real, std::function<void()> running) : real_(real), running_(std::move(running)) {}
            int InitializeApplication(int& argc, char** argv) override { return real_.InitializeApplication(argc, argv); }
            void ScreenSize(int16_t* cx, int16_t* cy) override { real_.ScreenSize(cx, cy); }
            int RegisterCustomControls() override { return real_.RegisterCustomControls(); }
            int CreateMainWindow(const char* title) override { return real_.CreateMainWindow(title); }
            int CreateHelpInstance(const char* title) override { return real_.CreateHelpInstance(title); }
            void ShowHelpPanel(int panel) override { real_.ShowHelpPanel(panel); }
            void PlaceMainWindow(int32_t x, int32_t y, int32_t cx, int32_t cy) override {
                real_.PlaceMainWindow(x, y, cx, cy);
                QTimer::singleShot(0, running_);
            }
            void MinimizeMainWindow() override { real_.MinimizeMainWindow(); }
            int RunMessageLoop() override { return real_.RunMessageLoop(); }
            void QuitMessageLoop() override { real_.QuitMessageLoop(); }
            void DestroyHelpInstance() override { real_.DestroyHelpInstance(); }
            void DestroyMainWindow() override { real_.DestroyMainWindow(); }

        private:
            MainWindowPort& real_;
            std::function<void()> running_;
        };
        Port wrapped(*port, [&] {
            poll = new QTimer();
            QObject::connect(poll, &QTimer::timeout, [&] {
                if (done() || Steady::now() > deadline) {
                    poll->stop();
                    UserMessage stop;
                    stop.msg = UM_STOP;
                    PostUserMessage(MainWindowHandle(), std::move(stop));
                }
            });
            poll->start(20);
        });
        // The options are upper-cased in place, so they are the test's own strings.
        std::string program = "qel";
        std::string option = "NOSX";
        std::vector<char*> argv = {program.data(), option.data(), nullptr};
        const int rc = QelMain(2, argv.data(), wrapped);
        delete poll;
        return rc;
    }

    ScriptedPmServices boxes_;
};

TEST_F(SchedulerRun, JobTerminationRangesDecideWhichDependentTaskRuns) {
    // FIRST runs at one point in time, five minutes (a second here) after the start, and ends
    // with 3.
    const DATETIME due = DateTimeFromEpoch(TodayNoon() + 300);
    TaskRecord first = Task(1, "FIRST", 1, "-c \"exit 3\"", TASK_BACKGROUND);
    first.rules.earliestTime = first.rules.latestTime = TimeOfDay{due.hours, due.minutes, due.seconds};
    DataImage image;
    image.Record(RECORD_JOB_QUEUE, Queue(1, "MAINQ", 5));
    image.Record(RECORD_TASK, first);
    image.Record(RECORD_TASK, Task(2, "SECOND", 1, "-c \"exit 0\"", TASK_BACKGROUND));
    image.Record(RECORD_TASK, Task(3, "THIRD", 1, "-c \"exit 0\"", TASK_BACKGROUND));
    image.Record(RECORD_EVENT, JobEnd(10, "FIRSTLOW", 1, 0, 4));
    image.Record(RECORD_EVENT, JobEnd(11, "FIRSTHIGH", 1, 5, 9));
    image.Record(RECORD_LINK, Link(2, 10));
    image.Record(RECORD_LINK, Link(3, 11));
    ASSERT_TRUE(qeltest::WriteText(ws_.File("QEL.DAT"), image.bytes()));

    // A few more ticks after SECOND ended give THIRD its chances.
    Steady::time_point secondEnded{};
    const int rc = RunUntil(
        [&] {
            if (secondEnded == Steady::time_point{} && Count("Task SECOND (Session ") >= 2) {
                secondEnded = Steady::now();
            }
            return secondEnded != Steady::time_point{} && Steady::now() - secondEnded > 500ms;
        },
        60s);
    EXPECT_EQ(rc, 0);
    std::string all;
    for (const std::string& line : LogLines()) all += line + "\n";
    EXPECT_EQ(Count("Task FIRST (Session "), 2) << all;   // started once, terminated once
    EXPECT_TRUE(Logged("Task FIRST (Session 1) terminated. RC: 3")) << all;
    EXPECT_EQ(Count("Task SECOND (Session "), 2) << all;
    EXPECT_TRUE(Logged("Task SECOND (Session 2) terminated. RC: 0")) << all;
    EXPECT_EQ(Count("Task THIRD"), 0) << all;
}

TEST_F(SchedulerRun, IndependentSessionLeavesTheRunningListAfterItsInterval) {
    // One slot in its queue and one instance at a time: it can start again only when its
    // first session, which still runs, has left the running list.
    DataImage image;
    image.Record(RECORD_JOB_QUEUE, Queue(1, "ONEQ", 1));
    image.Record(RECORD_TASK, Task(1, "INDEP", 1, "-c \"exec >/dev/null 2>&1; sleep 30\"", TASK_BACKGROUND | TASK_INDEPENDENT_SESSION));
    ASSERT_TRUE(qeltest::WriteText(ws_.File("QEL.DAT"), image.bytes()));
    const int rc = RunUntil([&] { return Logged("Task INDEP (Session 2) started."); }, 60s);
    EXPECT_EQ(rc, 0);
    std::string all;
    for (const std::string& line : LogLines()) all += line + "\n";
    EXPECT_TRUE(Logged("Task INDEP (Session 1) started.")) << all;
    EXPECT_TRUE(Logged("Task INDEP (Session 2) started.")) << all;
    // IND SESS CHECK 1:00 is 200 ms here: the second start comes long before the first ends.
    EXPECT_EQ(Count("Task INDEP (Session 1) terminated"), 0) << all;
}

TEST_F(SchedulerRun, AProgramTheSystemCannotRunIsReportedWithTheCommandFileHint) {
    // A text file without a first line naming its interpreter: no program the system runs.
    ASSERT_TRUE(qeltest::WriteText(ws_.File("job.cmd"), "echo never\n"));
    ASSERT_EQ(chmod(ws_.File("job.cmd").c_str(), 0755), 0);
    TaskRecord task = Task(1, "NOTEXE", 1, "", TASK_BACKGROUND);
    SetFieldText(task.program, ws_.File("job.cmd"));
    DataImage image;
    image.Record(RECORD_JOB_QUEUE, Queue(1, "MAINQ", 5));
    image.Record(RECORD_TASK, task);
    ASSERT_TRUE(qeltest::WriteText(ws_.File("QEL.DAT"), image.bytes()));
    const std::string report = "DosStartSession error. Task: NOTEXE RC: 191";
    const auto boxShown = [&] {
        for (const BoxRequest& box : boxes_.Boxes()) {
            if (box.text.rfind(report, 0) == 0) return true;
        }
        return false;
    };
    const int rc = RunUntil([&] { return Logged(report) && boxShown(); }, 60s);
    EXPECT_EQ(rc, 0);
    std::string all;
    for (const std::string& line : LogLines()) all += line + "\n";
    EXPECT_TRUE(Logged(report)) << all;
    EXPECT_FALSE(Logged(report + "This")) << "the log has the report alone";
    EXPECT_FALSE(Logged("Task NOTEXE (Session ")) << all;
    bool found = false;
    for (const BoxRequest& box : boxes_.Boxes()) {
        if (box.text.rfind(report, 0) != 0) continue;
        found = true;
        // The hint follows the report directly (the system's reason may come after it).
        EXPECT_EQ(box.text.rfind(report + kCommandFileHint, 0), 0u) << box.text;
        EXPECT_EQ(box.title, "QEL Error");
    }
    EXPECT_TRUE(found);
}

TEST_F(SchedulerRun, AStoredPeriodicEventSignalsAgainAfterARestart) {
    // Every minute (60 ms here) from midnight today; TICKED runs each time it is signalled.
    const DATETIME today = DateTimeFromEpoch(TodayNoon());
    EventRecord event{};
    event.id = 10;
    SetFieldText(event.name, "EVERYMIN");
    event.type = EVENT_PERIODIC;
    event.baseDate = CalendarDate{today.month, today.day, today.year};
    event.baseTime = TimeOfDay{0, 0, 0};
    event.periodCount = 1;
    event.periodUnit = PERIOD_MINUTES;
    event.resetOnRun = 1;
    DataImage image;
    image.Record(RECORD_JOB_QUEUE, Queue(1, "MAINQ", 5));
    image.Record(RECORD_TASK, Task(1, "TICKED", 1, "-c \"exit 0\"", TASK_BACKGROUND));
    image.Record(RECORD_EVENT, event);
    image.Record(RECORD_LINK, Link(1, 10));
    ASSERT_TRUE(qeltest::WriteText(ws_.File("QEL.DAT"), image.bytes()));

    SetPeriodicSecondForTesting(1ms);
    const std::string started = "Task TICKED (Session ";
    EXPECT_EQ(RunUntil([&] { return Count(started) >= 2; }, 60s), 0);
    const int firstLife = Count(started);
    ASSERT_GE(firstLife, 2) << "the loaded event's timer signals it each period";

    // The same data file, a new life of the scheduler in this process.
    StartFastClock(TodayNoon());
    SetPeriodicSecondForTesting(1ms);
    EXPECT_EQ(RunUntil([&] { return Count(started) >= firstLife + 2; }, 60s), 0);
    std::string all;
    for (const std::string& line : LogLines()) all += line + "\n";
    EXPECT_GE(Count(started), firstLife + 2) << all;
    EXPECT_EQ(Count("QEL for OS/2 Initiated."), 2) << all;
}

}  // namespace
