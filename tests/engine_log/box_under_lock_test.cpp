// Boxes asked for on the main thread while it holds the engine lock: an OK box is deferred to
// UM_SHOW_MESSAGE so that no worker waits on the user for the lock; a question, and any box
// outside the message loop, is still shown at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "engine/log/report_box.h"
#include "engine/state/engine_state.h"
#include "platform/pm/message_receiver.h"
#include "platform/pm/scripted_pm_services.h"
#include "tests/support/test_kit.h"

namespace {

// Boxes that look, while they are open, whether a worker thread could take the engine lock.
class WatchingBoxes : public ScriptedPmServices {
public:
    // The probe needs a thread of its own: gEngineLock is recursive, so a try_lock from the thread
    // that already holds it would succeed and make the lock look free. A box opened while the
    // calling thread holds the lock therefore records false.
    int ShowBox(const BoxRequest& request) override {
        bool free = false;
        std::thread worker([&free] {
            if (gEngineLock.try_lock()) {
                free = true;
                gEngineLock.unlock();
            }
        });
        // Joining first makes it certain that the worker has finished writing the flag before it
        // is read.
        worker.join();
        lockFreeWhileOpen.push_back(free);
        return ScriptedPmServices::ShowBox(request);
    }
    std::vector<bool> lockFreeWhileOpen;
};

// The main window as far as UM_SHOW_MESSAGE goes.
class MainWindowStandIn : public QObject, public MessageReceiver {
public:
    // Registering the handle gives a deferred box a window to be posted to; the destructor takes
    // it back so that nothing is addressed to a window that is gone.
    MainWindowStandIn() : MessageReceiver(this) { SetMainWindowHandle(Handle()); }
    ~MainWindowStandIn() override { SetMainWindowHandle(0); }

protected:
    uintptr_t UserMessageReceived(const UserMessage& message) override {
        if (message.msg == UM_SHOW_MESSAGE) {
            ShowPostedMessageBox(message.mp2 == 1 ? MSG_ERROR : MSG_WARNING, message.text.c_str());
        }
        return 0;
    }
};

// Runs the work inside a message loop, as a dialog's action runs.
void RunInMessageLoop(const std::function<void()>& work) {
    // The zero timer fires only once exec() is running, so the work finds an active loop on this
    // thread. Quitting from inside the callback lets exec() return after the work is done.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        work();
        loop.quit();
    });
    loop.exec();
}

// A posted message reaches the window only when this thread handles its events, so each check of
// the condition is preceded by a round of event processing.
bool ProcessEventsUntil(const std::function<bool()>& condition) {
    return qeltest::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        std::chrono::seconds(30));
}

struct ReportCase {
    const char* name;
    std::function<void()> report;
    std::string text;
    std::string title;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxUnderLock : public testing::TestWithParam<ReportCase> {
protected:
    WatchingBoxes boxes_;
    // Declared after the boxes and so destroyed first: the window handle is cleared while the
    // scripted services still exist.
    MainWindowStandIn window_;
};

}  // namespace

TEST_P(BoxUnderLock, IsShownOnlyAfterTheLockIsReleasedAndKeepsItsText) {
    // Starts at a value the test cannot accept, so a lambda that never ran would not pass for "no
    // box shown".
    size_t boxesInsideTheUnit = 99;
    RunInMessageLoop([&] {
        // The guard ends with the lambda, before the loop is told to quit, so the deferred box
        // finds the lock released.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        GetParam().report();
        boxesInsideTheUnit = boxes_.Boxes().size();
    });
    EXPECT_EQ(boxesInsideTheUnit, 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return boxes_.Boxes().size() == 1; }));
    EXPECT_EQ(boxes_.Boxes()[0].text, GetParam().text);
    EXPECT_EQ(boxes_.Boxes()[0].title, GetParam().title);
    ASSERT_EQ(boxes_.lockFreeWhileOpen.size(), 1u);
    EXPECT_TRUE(boxes_.lockFreeWhileOpen[0]) << "a worker would wait on the user";
}

TEST_P(BoxUnderLock, WithoutTheLockIsShownDuringTheCall) {
    size_t boxesInsideTheUnit = 0;
    RunInMessageLoop([&] {
        GetParam().report();
        boxesInsideTheUnit = boxes_.Boxes().size();
    });
    EXPECT_EQ(boxesInsideTheUnit, 1u);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, BoxUnderLock,
    testing::Values(
        ReportCase{"ReportError", [] { ReportError(10017, 5, MODULE_QELIO, 42, false, true); },
                   "Error Closing Data File. RC: 5 (QELIO line: 42)", "QEL Error"},
        ReportCase{"LogAndShowReport", [] { LogAndShowReport("Disk full", true); }, "Disk full", "QEL Error"},
        ReportCase{"WarningBox", [] { ShowMessageBox(MSG_WARNING, "Check the file", MB_OK); }, "Check the file",
                   "QEL Warning"}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(BoxUnderLockQuestion, IsStillAskedAtOnceForItsAnswer) {
    WatchingBoxes boxes;
    MainWindowStandIn window;
    boxes.AnswerBox(MBID_NO);
    int answer = 0;
    RunInMessageLoop([&] {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        // The caller needs the button as the return value, so this box cannot be put off even
        // though the lock is held.
        answer = ShowMessageBox(MSG_WARNING, "Are you sure you want these changes?", MB_YESNO);
    });
    EXPECT_EQ(answer, MBID_NO);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(BoxUnderLockOutsideTheLoop, IsShownAtOnceSoThatAFailedStartStillShowsIt) {
    WatchingBoxes boxes;
    MainWindowStandIn window;
    {
        // The window is registered but no event loop runs, which leaves the loop as the condition
        // that decides here.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        LogAndShowReport("Error Reading Data File.", true);
    }
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}
