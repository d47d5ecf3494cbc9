// The run-state save at the stop: each step writes only what its RESTART bit asks for, in the
// fixed order window places, waiting tasks, running tasks, event snapshots, link states.
#include "engine/store/run_state.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <string>
#include <utility>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "resources/string_table.h"

namespace {

constexpr int kMsgQueuedItemSaved = 14222;
constexpr int kMsgActiveTaskSaved = 14225;

WindowPlacesReader gWindowPlacesReader;
std::chrono::milliseconds gLockBound{5000};

void LogSaved(int messageNumber, std::string_view name) {
    char line[kLogLineSize];
    const std::string text(name);
    std::snprintf(line, sizeof line, "%s %s", QelString(messageNumber).c_str(), text.c_str());
    WriteLogLine(line);
}

void StoreRect(int slot, const WindowRect& rect) {
    int32_t* place = &gConsoleCoordinates[slot * 4];
    place[0] = rect.x;
    place[1] = rect.y;
    place[2] = rect.cx;
    place[3] = rect.cy;
}

// The main window and the open consoles. A minimised or maximised main window writes nothing,
// so the places stored earlier stay (a console closed while running wrote its own then).
void SaveEnvironment() {
    WindowPlaces places;
    if (!gWindowPlacesReader || !gWindowPlacesReader(&places) || !places.mainWindowRestored) return;
    StoreRect(0, places.mainWindow);
    for (int console = 0; console < kSavedConsoleCount; ++console) {
        if (places.consoleOpen[console]) StoreRect(console + 1, places.console[console]);
    }
    WriteSettingData("CONSOLE COORDINATES", gConsoleCoordinates, sizeof gConsoleCoordinates);
    WriteSettingData("FONTDLG", gFontDlg, sizeof gFontDlg);
}

// Every waiting task, each queue from the head of its list, so the load can put every queue
// back in its order.
void SaveJobQueues() {
    for (JobQueueNode* queue = gJobQueueList; queue != nullptr; queue = queue->next) {
        for (QueuedTaskNode* entry = queue->firstWaiting; entry != nullptr; entry = entry->next) {
            entry->dataOffset = 0;   // always a record of its own at the end of the file
            // A record the writer could not write is reported by it and not said to be saved.
            if (WriteNodeRecord(*entry) == 0) LogSaved(kMsgQueuedItemSaved, FieldText(entry->rec.name));
        }
    }
}

// Every running task that still has its task; the active record of a delete-when-run task
// that was removed meanwhile has none and is not saved.
void SaveInterruptedTasks() {
    for (ActiveTaskRecord* active = gActiveTaskList; active != nullptr; active = active->next) {
        if (active->task == nullptr) continue;
        InterruptedTaskNode node{};
        node.rec.taskId = active->task->rec.id;
        SetFieldText(node.rec.startStamp, FieldText(active->startStamp));
        if (WriteNodeRecord(node) == 0) LogSaved(kMsgActiveTaskSaved, FieldText(active->task->rec.name));
    }
}

void SaveEvents() {
    // Each event's state is saved on its own: one that fails (reported) keeps the state stored
    // before, and the others are still saved.
    for (EventNode* event = gEventList; event != nullptr; event = event->next)
        AfterReportedWriteFailure(WriteNodeRecord(*event));
}

// Every stored link's state, with one sync (a state is written when it changes, so this
// writes only what differs from the file), and a link never stored at the end. The links of a task that was never saved (an
// unsaved copy in a notebook) name task 0: the load would drop them, so they are not written.
void SaveLinks() {
    for (LinkNode* link = gLinkList; link != nullptr; link = link->next) {
        if (link->rec.taskId == 0 || (link->task != nullptr && link->task->rec.id == 0)) continue;
        if (link->dataOffset != 0) QueueLinkStateWrite(*link);
        else AfterReportedWriteFailure(WriteNodeRecord(*link));   // reported; the others are still saved
    }
    AfterReportedWriteFailure(FlushLinkStates());   // reported; the states stored before stay
}

}  // namespace

void SetRunStateLockBoundForTesting(std::chrono::milliseconds bound) {
    gLockBound = bound;
}

void SetWindowPlacesReader(WindowPlacesReader reader) {
    gWindowPlacesReader = std::move(reader);
}

int SaveStateOnShutdown() {
    // The windows are read on the main thread without the engine lock: no worker thread
    // touches them.
    if ((gRestart & RESTART_SAVE_ENVIRONMENT) != 0) SaveEnvironment();

    // A worker thread that did not end in time may still hold the lock for a unit of work:
    // the save waits for it within a bound and otherwise leaves the lists alone.
    std::unique_lock<std::recursive_mutex> hold(gEngineLock, std::defer_lock);
    const auto deadline = std::chrono::steady_clock::now() + gLockBound;
    while (!hold.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            WriteLogLine("Run state not saved: the lists are still in use.");
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if ((gRestart & RESTART_SAVE_JOB_QUEUES) != 0) SaveJobQueues();
    if ((gRestart & RESTART_REQUEUE_INTERRUPTED) != 0) SaveInterruptedTasks();
    if ((gRestart & RESTART_SAVE_FILE_STATISTICS) != 0) SaveEvents();
    if ((gRestart & RESTART_SAVE_DEPENDENCY_STATE) != 0) SaveLinks();
    return 0;
}
