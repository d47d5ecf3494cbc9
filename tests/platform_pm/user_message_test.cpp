// User messages: posted from any thread and handled on the main thread, sent on the main
// thread and answered at once, and never delivered to a window that is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/pm/message_receiver.h"

namespace {

class RecordingWindow : public QObject, public MessageReceiver {
public:
    RecordingWindow() : MessageReceiver(this) {}
    struct Seen {
        UserMessage message;
        bool onMainThread;
    };
    std::vector<Seen> seen;

protected:
    uintptr_t UserMessageReceived(const UserMessage& m) override {
        seen.push_back({m, QThread::currentThread() == QCoreApplication::instance()->thread()});
        switch (m.msg) {
        case UM_INIT:
            return m.mp1 + m.mp2;
        default:
            return 0;
        }
    }
};

// Runs the event loop until the condition holds, or for 30 seconds at most.
template <class Condition>
bool ProcessUntil(Condition done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

}  // namespace

TEST(UserMessages, PostedFromAWorkerArriveOnTheMainThreadInOrder) {
    RecordingWindow window;
    const WindowHandle target = window.Handle();
    std::thread worker([target] {
        for (uintptr_t i = 0; i < 3; ++i) {
            UserMessage m;
            m.msg = UM_SHOW_MESSAGE;
            m.mp1 = i;
            m.mp2 = 1;
            m.text = "text " + std::to_string(i);
            EXPECT_EQ(PostUserMessage(target, std::move(m)), 0);
        }
    });
    worker.join();
    EXPECT_TRUE(window.seen.empty());   // nothing is handled on the posting thread
    ASSERT_TRUE(ProcessUntil([&] { return window.seen.size() == 3; }));
    for (uintptr_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.seen[i].message.msg, UM_SHOW_MESSAGE);
        EXPECT_EQ(window.seen[i].message.mp1, i);
        EXPECT_EQ(window.seen[i].message.text, "text " + std::to_string(i));
        EXPECT_TRUE(window.seen[i].onMainThread);
    }
}

TEST(UserMessages, SentOnTheMainThreadAnswersAtOnce) {
    RecordingWindow window;
    UserMessage m;
    m.msg = UM_INIT;
    m.mp1 = 40;
    m.mp2 = 2;
    uintptr_t answer = 0;
    EXPECT_EQ(SendUserMessage(window.Handle(), m, &answer), 0);
    EXPECT_EQ(answer, 42u);
    ASSERT_EQ(window.seen.size(), 1u);

    int fromWorker = 0;
    std::thread([&] { fromWorker = SendUserMessage(window.Handle(), m, &answer); }).join();
    EXPECT_EQ(fromWorker, kNotMainThread);
    EXPECT_EQ(window.seen.size(), 1u);
}

TEST(UserMessages, AWindowThatIsGoneGetsNothing) {
    auto window = std::make_unique<RecordingWindow>();
    const WindowHandle gone = window->Handle();
    EXPECT_EQ(window->PostToSelf(UM_INIT), 0);   // queued, then the window goes
    window.reset();
    QCoreApplication::processEvents();
    UserMessage m;
    m.msg = UM_INIT;
    EXPECT_EQ(PostUserMessage(gone, m), kNoSuchWindow);
    EXPECT_EQ(SendUserMessage(gone, m), kNoSuchWindow);
    EXPECT_EQ(PostUserMessage(0, m), kNoSuchWindow);
}

TEST(UserMessages, BoxRequestReachesTheMainWindowOrStandardError) {
    {
        RecordingWindow main;
        SetMainWindowHandle(main.Handle());
        std::thread([] { EXPECT_EQ(PostMessageBoxRequest("Disk full", true), 0); }).join();
        ASSERT_TRUE(ProcessUntil([&] { return main.seen.size() == 1; }));
        EXPECT_EQ(main.seen[0].message.msg, UM_SHOW_MESSAGE);
        EXPECT_EQ(main.seen[0].message.mp2, 1u);
        EXPECT_EQ(main.seen[0].message.text, "Disk full");
    }
    EXPECT_EQ(MainWindowHandle(), 0u);   // the main window took its handle with it
    testing::internal::CaptureStderr();
    EXPECT_EQ(PostMessageBoxRequest("No Sentrex", false), kNoSuchWindow);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QEL Warning: No Sentrex\n");
}

TEST(UserMessages, WorkRunsOnTheWindowThreadAndPostsItsAnswerBack) {
    RecordingWindow asker;
    const WindowHandle replyTo = asker.Handle();
    std::thread([replyTo] {
        EXPECT_EQ(RunOnWindowThread([replyTo] {
                      UserMessage answer;
                      answer.msg = UM_INIT;
                      answer.mp1 = IsWindowThread() ? 1 : 0;
                      PostUserMessage(replyTo, answer);
                  }),
                  0);
    }).join();
    ASSERT_TRUE(ProcessUntil([&] { return asker.seen.size() == 1; }));
    EXPECT_EQ(asker.seen[0].message.mp1, 1u);
}

TEST(UserMessages, AWindowOnAThreadOfItsOwnGetsThemOnThatThread) {
    // The window is made, runs its event loop and ends on a thread of its own; what it saw is
    // read there and handed back when the thread is joined.
    std::promise<WindowHandle> handle;
    size_t seen = 0;
    bool onMainThread = true;
    std::thread objectThread([&] {
        QEventLoop loop;   // gives this thread its event dispatcher
        RecordingWindow window;
        handle.set_value(window.Handle());
        QElapsedTimer timer;
        timer.start();
        while (window.seen.empty() && timer.elapsed() < 30000) {
            loop.processEvents(QEventLoop::AllEvents);
            QThread::msleep(5);
        }
        seen = window.seen.size();
        onMainThread = seen != 0 && window.seen[0].onMainThread;
    });
    const WindowHandle window = handle.get_future().get();
    UserMessage m;
    m.msg = UM_REPORT_TASKS;
    EXPECT_EQ(PostUserMessage(window, m), 0);
    EXPECT_EQ(SendUserMessage(window, m), kNotMainThread);   // not this thread's window
    objectThread.join();
    EXPECT_EQ(seen, 1u);
    EXPECT_FALSE(onMainThread);
}
