// The whole scheduler in this process with its real windows: a file modification event and a
// periodic event defined in the Define Events dialog while it runs make the tasks that depend
// on them run. Its wall clock runs 300 times as fast as the steady clock and a check-interval
// step is 100 ms, so its file check runs every 200 ms; a period second is 20 ms.
#include <gtest/gtest.h>

#include <QSpinBox>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/checks/check_timer.h"
#include "engine/checks/periodic_events.h"
#include "engine/qel.h"
#include "engine/state/engine_state.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/data_file_layout.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "include/user_messages.h"
#include "platform/clock.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/pm/user_message.h"
#include "tests/support/test_kit.h"
#include "ui/dialogs/events_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_port.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The real windows; steps() runs once the message loop runs, and done() is polled every 20 ms
// until it holds or the bound passes, when the stop request's message ends the scheduler.
class SteppedPort : public MainWindowPort {
public:
    // The deadline counts from construction, so the scheduler's startup uses up part of the bound.
    SteppedPort(std::function<void()> steps, std::function<bool()> done, std::chrono::milliseconds bound)
        : real_(MakeQtMainWindowPort()), steps_(std::move(steps)), done_(std::move(done)),
          deadline_(Steady::now() + bound) {}
    int InitializeApplication(int& argc, char** argv) override { return real_->InitializeApplication(argc, argv); }
    void ScreenSize(int16_t* cx, int16_t* cy) override { real_->ScreenSize(cx, cy); }
    int RegisterCustomControls() override { return real_->RegisterCustomControls(); }
    int CreateMainWindow(const char* title) override { return real_->CreateMainWindow(title); }
    int CreateHelpInstance(const char* title) override { return real_->CreateHelpInstance(title); }
    void ShowHelpPanel(int panel) override { real_->ShowHelpPanel(panel); }
    void PlaceMainWindow(int32_t x, int32_t y, int32_t cx, int32_t cy) override {
        real_->PlaceMainWindow(x, y, cx, cy);
        // This call comes before the message loop, so the steps are queued with a zero timer and
        // run on the loop's first turn. Polling starts only after they return, so done() never
        // sees a half-made setup.
        QTimer::singleShot(0, [this] {
            steps_();
            poll_ = std::make_unique<QTimer>();
            QObject::connect(poll_.get(), &QTimer::timeout, [this] {
                if (done_() || Steady::now() > deadline_) {
                    // Stopped first, so that a later tick can't post a second stop request.
                    poll_->stop();
                    PostUserMessage(MainWindowHandle(), UserMessage{UM_STOP, 0, 0, {}});
                }
            });
            poll_->start(20);
        });
    }
    void MinimizeMainWindow() override { real_->MinimizeMainWindow(); }
    int RunMessageLoop() override { return real_->RunMessageLoop(); }
    void QuitMessageLoop() override { real_->QuitMessageLoop(); }
    void DestroyHelpInstance() override { real_->DestroyHelpInstance(); }
    void DestroyMainWindow() override {
        // The timer goes before the window does, so no tick can post to a window handle that is
        // already destroyed.
        poll_.reset();
        real_->DestroyMainWindow();
    }

private:
    std::unique_ptr<MainWindowPort> real_;
    std::function<void()> steps_;
    std::function<bool()> done_;
    Steady::time_point deadline_;
    std::unique_ptr<QTimer> poll_;
};

// A new task of the job queue 1 that runs in the background, saved as the notebook saves one.
TaskNode* NewStoredTask(const char* name) {
    // The caller holds gEngineLock, because this changes the engine's task list, its count and its
    // highest id while the scheduler runs.
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = ++gMaxTaskId;
    SetFieldText(task->rec.name, name);
    SetFieldText(task->rec.program, "/bin/sh");
    SetFieldText(task->rec.parameters, "-c \"exit 0\"");
    task->rec.runOption = RUN_RECURRING;
    task->rec.maxConcurrentRuns = 1;
    task->rec.rules = DefaultEligibilityBlock();
    task->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_BACKGROUND;
    task->rec.sessionType = SESSION_DEFAULT;
    task->rec.jobQueueId = 1;
    AddTaskAtHead(task);
    ++gTaskCount;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a pointer can't do.
    EXPECT_EQ(WriteNodeRecord(*task), 0);
    return task;
}

// The dependency of a task on an event, as the Dependencies page stores it.
void StoreLink(TaskNode* task, EventNode* event) {
    // Both nodes must exist and have their ids already, since the link record stores the ids while
    // the two chains hold the nodes themselves. The caller holds gEngineLock here too.
    LinkNode* link = NewNode<LinkNode>();
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    link->rec.resetOnRun = 1;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++task->rec.linkCount;
    ++gLinkCount;
    EXPECT_EQ(WriteNodeRecord(*link), 0);
}

TEST(EventsDialogInQel, FileAndPeriodicEventsDefinedInTheDialogFire) {
    qeltest::Workspace ws;
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ws.configDir().c_str(), 1);
    // The last argument 0 keeps a platform that the environment already names, while the two
    // directories above are replaced in any case.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_EQ(chdir(ws.dir().c_str()), 0);
    ScriptedPmServices boxes;
    SetCheckIntervalStepForTesting(100ms);
    SetPeriodicSecondForTesting(20ms);
    // Starting at noon keeps the fast clock away from midnight: the 30 s bound is 9000 s of wall
    // clock, so even a run that times out ends at about 14:30 of the same day.
    const time_t noon = [] {
        const time_t now = time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        local.tm_hour = 12;
        local.tm_min = local.tm_sec = 0;
        // A negative value lets mktime work out whether daylight saving time applies at noon,
        // which may differ from the present moment.
        local.tm_isdst = -1;
        return mktime(&local);
    }();
    const Steady::time_point started = Steady::now();
    SetClockForTesting([noon, started] {
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started);
        // Multiplying before dividing keeps the fractions of a second: 20 ms of real time give 6
        // s, whereas dividing first would give 0 until a full second had passed.
        return DateTimeFromEpoch(noon + real.count() * 300 / 1000);
    });

    // The data file is built by hand as a header followed by one prefixed record, the job queue 1
    // that the new tasks name. It has to be complete before QelMain starts.
    std::string image;
    const DataFileHeader header = CurrentDataFileHeader();
    image.append(reinterpret_cast<const char*>(&header), sizeof header);
    JobQueueRecord queue{};
    queue.id = 1;
    SetFieldText(queue.name, "MAINQ");
    queue.maxRunningTasks = 5;
    queue.rules = DefaultEligibilityBlock();
    queue.priorityClass = 'T';
    DataRecordPrefix prefix{};
    prefix.kind = RECORD_JOB_QUEUE;
    // The length counts the record's bytes alone, without the prefix.
    prefix.length = sizeof queue;
    image.append(reinterpret_cast<const char*>(&prefix), sizeof prefix);
    image.append(reinterpret_cast<const char*>(&queue), sizeof queue);
    ASSERT_TRUE(qeltest::WriteText(ws.File("QEL.DAT"), image));
    // The file has to exist before its event is defined, or the form would ask whether to save the
    // event anyway and the check for no boxes would fail.
    const std::string watched = ws.File("watched.txt");
    ASSERT_TRUE(qeltest::WriteText(watched, "first"));

    auto logged = [&ws](const std::string& text) {
        return qeltest::ReadText(ws.File("QEL.LOG")).find(text) != std::string::npos;
    };
    auto steps = [&] {
        // Built here and not earlier, because the main window exists only once the scheduler is
        // running.
        EventsDlgProc dialog(MainWindowInstance());
        dialog.SetControlText(EventsDlgProc::kName, "WATCH");
        dialog.ClickControl(EVENT_FILE_MODIFICATION);
        dialog.SetControlText(EventsDlgProc::kFileName, watched);
        dialog.SetChecked(EventsDlgProc::kCriteriaFirst + 2, true);
        dialog.ClickControl(OPEN_FOR_READ);
        dialog.ClickControl(EventsDlgProc::kAction);
        // The same dialog goes on after the first event is saved, so the second one is entered
        // over the first one's values.
        dialog.SetControlText(EventsDlgProc::kName, "TICK");
        dialog.ClickControl(EVENT_PERIODIC);
        dialog.ControlAs<QSpinBox>(EventsDlgProc::kPeriodCount)->setValue(5);
        dialog.ControlAs<QSpinBox>(EventsDlgProc::kPeriodUnit)->setValue(0);
        dialog.ClickControl(EventsDlgProc::kAction);
        dialog.ClickControl(EventsDlgProc::kCancel);
        {
            // The events were saved above, so they can be found by name. One hold of the lock
            // covers both tasks with their links, so no other holder sees a task without its
            // dependency. It is recursive, so code called here may take it again.
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            StoreLink(NewStoredTask("ONFILE"), FindEventByName("WATCH"));
            StoreLink(NewStoredTask("ONTICK"), FindEventByName("TICK"));
        }
        // The change comes last, when the dependent task is already linked to the event. It grows
        // the file from 5 to 14 bytes, and the temporary stream closes at the end of the
        // statement, which flushes the text to disk.
        std::ofstream(watched, std::ios::app) << " and more";
    };
    // The texts stop before the session number, which the test can't know in advance.
    auto done = [&] { return logged("Task ONFILE (Session ") && logged("Task ONTICK (Session "); };
    SteppedPort port(steps, done, 30s);
    std::string program = "qel";
    std::string option = "NOSX";
    // QelMain takes writable strings as main does, so the arguments live in named std::string
    // objects that outlast the call.
    std::vector<char*> argv = {program.data(), option.data(), nullptr};
    const int rc = QelMain(2, argv.data(), port);
    // These settings belong to the whole process, so they are put back before the expectations,
    // for tests that run after this one.
    SetClockForTesting({});
    SetCheckIntervalStepForTesting(0ms);
    SetPeriodicSecondForTesting(0ms);

    EXPECT_EQ(rc, 0);
    const std::string log = qeltest::ReadText(ws.File("QEL.LOG"));
    EXPECT_NE(log.find("Event added: WATCH"), std::string::npos) << log;
    EXPECT_NE(log.find("Event added: TICK"), std::string::npos) << log;
    // A run that hits its bound is stopped by the same message as one that succeeds, so these
    // lines and not rc tell whether the tasks ran.
    EXPECT_NE(log.find("Task ONFILE (Session "), std::string::npos) << log;
    EXPECT_NE(log.find("Task ONTICK (Session "), std::string::npos) << log;
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
