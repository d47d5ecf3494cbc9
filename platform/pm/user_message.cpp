// The parts of user messages that need no receiver: the box request to the main window and the
// questions about the thread of the windows.
#include "platform/pm/user_message.h"

#include "platform/pm/posted_handoff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>

int PostMessageBoxRequest(const char* text, bool isError) {
    UserMessage message;
    message.msg = UM_SHOW_MESSAGE;
    message.mp2 = isError ? 1 : 0;
    message.text = text != nullptr ? text : "";
    const std::string line = std::string(isError ? "QEL Error" : "QEL Warning") + ": " + message.text;
    const int rc = PostUserMessage(MainWindowHandle(), std::move(message));
    if (rc != 0) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return rc;
}

namespace {

// Stands for the queue of the windows' thread in the hand-offs of RunOnWindowThread.
char gWindowThreadQueue;

}  // namespace

int RunOnWindowThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return kNoSuchWindow;
    }
    HandOffPosted(&gWindowThreadQueue);
    UnrecordedPosting posting;
    QMetaObject::invokeMethod(
        app, [work = std::move(work)] {
            TakeOverPosted(&gWindowThreadQueue);
            work();
        },
        Qt::QueuedConnection);
    return 0;
}

bool IsWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool InMessageLoop() {
    return QCoreApplication::instance() != nullptr && QThread::currentThread()->loopLevel() > 0;
}
