// The run-state save at the stop: each step writes only what its RESTART bit asks for, in the
// fixed order window places, waiting tasks, running tasks, event snapshots, link states.
#include "engine/store/run_state.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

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

// Writes the nodes' records (appended, or rewritten in place) as one group with one sync; when
// the group fails (reported) each is written on its own, so that one that cannot be written
// leaves the others saved. Whether each node was written.
template <typename Node>
std::vector<bool> WriteTogether(const std::vector<Node*>& nodes) {
    std::vector<RecordWrite> writes;
    std::vector<int32_t> offsets(nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        writes.push_back({RecordPrefixOf(*nodes[i]), &nodes[i]->rec, nodes[i]->dataOffset, &offsets[i]});
    }
    std::vector<bool> written(nodes.size(), true);
    if (writes.empty()) return written;
    if (WriteDataRecords(writes.data(), writes.size()) == 0) {
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->dataOffset = offsets[i];
        return written;
    }
    for (size_t i = 0; i < nodes.size(); ++i) written[i] = WriteNodeRecord(*nodes[i]) == 0;
    return written;
}

// Every waiting task, each queue from the head of its list, so the load can put every queue
// back in its order. A record the writer could not write is reported by it and not said to be
// saved.
void SaveJobQueues() {
    std::vector<QueuedTaskNode*> entries;
    for (JobQueueNode* queue = gJobQueueList; queue != nullptr; queue = queue->next) {
        for (QueuedTaskNode* entry = queue->firstWaiting; entry != nullptr; entry = entry->next) {
            entry->dataOffset = 0;   // always a record of its own at the end of the file
            entries.push_back(entry);
        }
    }
    const std::vector<bool> written = WriteTogether(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (written[i]) LogSaved(kMsgQueuedItemSaved, FieldText(entries[i]->rec.name));
    }
}

// Every running task that still has its task; the active record of a delete-when-run task
// that was removed meanwhile has none and is not saved.
void SaveInterruptedTasks() {
    std::vector<InterruptedTaskNode> nodes;
    std::vector<const TaskNode*> tasks;
    for (ActiveTaskRecord* active = gActiveTaskList; active != nullptr; active = active->next) {
        if (active->task == nullptr) continue;
        InterruptedTaskNode node{};
        node.rec.taskId = active->task->rec.id;
        SetFieldText(node.rec.startStamp, FieldText(active->startStamp));
        nodes.push_back(node);
        tasks.push_back(active->task);
    }
    std::vector<InterruptedTaskNode*> places;
    for (InterruptedTaskNode& node : nodes) places.push_back(&node);
    const std::vector<bool> written = WriteTogether(places);
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (written[i]) LogSaved(kMsgActiveTaskSaved, FieldText(tasks[i]->rec.name));
    }
}

// Each event's snapshot: should one fail (reported), it keeps the state stored before, and the
// others are still saved.
void SaveEvents() {
    std::vector<EventNode*> events;
    for (EventNode* event = gEventList; event != nullptr; event = event->next) events.push_back(event);
    (void)WriteTogether(events);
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
