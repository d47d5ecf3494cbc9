// The object window thread and the two snapshot files.
#include "engine/log/object_window.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/log/reports.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "include/user_messages.h"
#include "platform/file_io.h"
#include "platform/stop_signal.h"

namespace {

constexpr const char* kModule = "QELOBJ";
constexpr int kMsgOpening = 10002;
constexpr int kMsgPositioning = 10003;
constexpr int kMsgWriting = 10009;
constexpr int kMsgClosingStatus = 10012;
constexpr int kMsgClosingLog = 10013;

std::mutex gQueueLock;
std::condition_variable gQueueChanged;
struct Request {
    uint32_t msg;
    std::string path;   // the file of a report
};
std::deque<Request> gRequests;
bool gServing = false;
bool gStopAsked = false;   // the thread's stop was asked for: it ends once the queue is empty

enum : int {
    kSnapshotNotOpened = -1,
    kSnapshotNotPositioned = -2,
    kSnapshotNotWritten = -3,
    kSnapshotNotClosed = -4,
};

int WriteSnapshot(const char* name, const std::vector<std::string>& lines, int closeMessage) {
    // The snapshot is built whole before the file is touched, then written in one write and
    // made durable by one sync.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    FileOpenMode mode;
    mode.access = FileAccess::Write;
    mode.action = (gParms2 & PARMS2_REPLACE_SNAPSHOTS) != 0 ? FileOpenAction::Replace : FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    const int fd = OpenFile(name, mode);
    if (fd < 0) {
        ReportError(kMsgOpening, -fd, kModule, __LINE__);
        return kSnapshotNotOpened;
    }
    if (const int64_t at = SeekFile(fd, 0, SEEK_END); at < 0) {
        ReportError(kMsgPositioning, static_cast<long>(-at), kModule, __LINE__);
        CloseFile(fd);
        return kSnapshotNotPositioned;
    }
    // A failed write leaves the file as it was (an appended snapshot is cut back), and is
    // reported once.
    int rc = 0;
    if (WriteTextBlock(fd, text, kMsgWriting) != 0) {
        rc = kSnapshotNotWritten;
    }
    if (const int closed = CloseFile(fd); closed < 0) {
        ReportError(closeMessage, -closed, kModule, __LINE__, false, true);
        if (rc == 0) {
            rc = kSnapshotNotClosed;
        }
    }
    return rc;
}

}  // namespace

int WriteStatusSnapshot() {
    std::string name;
    {
        // The name is copied so that the engine lock can be released before the file is opened and
        // written.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        name = gSnapshotStatusFileName;
    }
    return WriteSnapshot(name.c_str(), BuildStatusLines(StatusLinesFor::Snapshot), kMsgClosingStatus);
}

int WriteLogSnapshot() {
    std::string name;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        name = gSnapshotLogFileName;
    }
    // OnlineLogLines returns copies and has released the log lock by the time the file is opened.
    // Failures reported while writing can thus be logged, and they do not appear in this snapshot.
    return WriteSnapshot(name.c_str(), OnlineLogLines(), kMsgClosingLog);
}

void ObjectWndProc(uint32_t msg, const std::string& path) {
    // Each writer reports its own failures (logged, in an error box or both), and nobody waits
    // for a request it posted, so the results end here.
    switch (msg) {
    case UM_SNAPSHOT_STATUS: (void)WriteStatusSnapshot(); break;
    case UM_SNAPSHOT_LOG: (void)WriteLogSnapshot(); break;
    case UM_REPORT_HOLIDAYS: (void)WriteHolidayReport(path); break;
    case UM_REPORT_EVENTS: (void)WriteEventReport(path); break;
    case UM_REPORT_TASKS: (void)WriteTaskReport(path); break;
    case UM_REPORT_JOB_QUEUES: (void)WriteJobQueueReport(path); break;
    default: break;
    }
}

int PostObjectWindowMessage(uint32_t msg, std::string path) {
    {
        std::lock_guard<std::mutex> hold(gQueueLock);
        if (!gServing) {
            return kObjectWindowNotRunning;
        }
        gRequests.push_back({msg, std::move(path)});
    }
    // Notified after the lock is released, so that the woken thread can take it at once.
    gQueueChanged.notify_one();
    return 0;
}

void ObjectWindowThread(StopSignal& stop) {
    {
        std::lock_guard<std::mutex> hold(gQueueLock);
        gRequests.clear();
        gServing = true;
        gStopAsked = false;
    }
    // The thread sleeps until a request or its stop arrives.
    stop.setWaker([] {
        {
            std::lock_guard<std::mutex> hold(gQueueLock);
            gStopAsked = true;
        }
        gQueueChanged.notify_all();
    });
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> hold(gQueueLock);
            gQueueChanged.wait(hold, [] { return !gRequests.empty() || gStopAsked; });
            if (gRequests.empty()) {
                gServing = false;
                break;
            }
            request = std::move(gRequests.front());
            gRequests.pop_front();
        }
        ObjectWndProc(request.msg, request.path);
    }
    stop.setWaker({});
}
