// Placing an eligible task in its job queue: the waiting entry with the task's run data as it
// stands now, or the blocked-queue option, and the log line of either.
#include "engine/schedule/job_queue_placement.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/link_state_writes.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/clock.h"

namespace {

// Returns an owning copy, so the c_str() taken from it in a call stays valid until that call's
// full expression ends.
std::string Name(const char (&field)[NAME_FIELD_SIZE]) {
    return std::string(FieldText(field));
}

// The format must hold exactly two %s, task name first and queue name second; snprintf cuts a line
// that would exceed kLogLineSize.
void LogTaskAndQueue(const char* format, const TaskNode& task, const JobQueueNode& queue) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, format, Name(task.rec.name).c_str(), Name(queue.rec.name).c_str());
    WriteLogLine(line);
}

// Clears only links flagged resetOnRun; the others keep their state, and a task without links is
// left as it is.
void ResetRunOnceLinks(TaskNode& task) {
    for (LinkNode* link = task.firstLink; link != nullptr; link = link->nextInTask) {
        if (link->rec.resetOnRun != 0) {
            link->rec.state = 0;
            QueueLinkStateWrite(*link);   // written when the tick's placements are done
        }
    }
}

// Both fields share the deduced size N, so copying between fields of different sizes does not
// compile.
template <std::size_t N>
void CopyField(char (&to)[N], const char (&from)[N]) {
    SetFieldText(to, FieldText(from));
}

}  // namespace

void AddTaskToJobQueue(TaskNode* task) {
    if (task == nullptr) {
        return;
    }
    // The mutex is recursive, so a caller that already holds the engine lock can call this without
    // deadlock.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    JobQueueNode* queue = FindJobQueueById(task->rec.jobQueueId);
    if (queue == nullptr) {
        char line[kLogLineSize];
        std::snprintf(line, sizeof line, "Job Queue not found for task %s.", Name(task->rec.name).c_str());
        WriteLogLine(line);
        return;
    }
    // Busy is judged by waitingTasks, not by a count of running tasks: with maxRunningTasks 2, a
    // waitingTasks of 1 passes and 2 is busy.
    const bool blockedOrBusy = queue->rec.blocked != 0 || queue->waitingTasks >= queue->rec.maxRunningTasks;
    // Any option other than the two tested here falls through, and the task is queued although the
    // queue is blocked or busy.
    if (blockedOrBusy) {
        const uint8_t option = gRestart & BLOCKED_QUEUE_MASK;
        if (option == BLOCKED_QUEUE_IGNORE_NO_RESET) {
            LogTaskAndQueue("Unable to add task %s to the %s queue. Queue blocked or busy. Dependency state(s) not reset.",
                            *task, *queue);
            RepaintStatusConsole();
            return;
        }
        if (option == BLOCKED_QUEUE_IGNORE_RESET) {
            ResetRunOnceLinks(*task);
            LogTaskAndQueue("Unable to add task %s to the %s queue. Queue blocked or busy. Dependency state(s) reset.",
                            *task, *queue);
            RepaintStatusConsole();
            return;
        }
    }
    QueuedTaskNode* entry = NewNode<QueuedTaskNode>();
    if (entry == nullptr) {
        return;
    }
    QueuedTaskRecord& rec = entry->rec;
    rec.jobQueueId = queue->rec.id;
    rec.taskId = task->rec.id;
    // The dispatcher compares this time, to the second, between entries of equal priority.
    rec.queuedAt = QueryDateTime();
    CopyField(rec.name, task->rec.name);
    CopyField(rec.program, task->rec.program);
    CopyField(rec.parameters, task->rec.parameters);
    CopyField(rec.workingDirectory, task->rec.workingDirectory);
    rec.calendar = task->rec.rules.calendar;
    rec.window = task->rec.rules.window;
    rec.runOption = task->rec.runOption;
    rec.sessionType = task->rec.sessionType;
    rec.priority = task->rec.priority;
    entry->task = task;
    // Linked only once its fields are filled; head position matters, since the dispatcher breaks
    // full ties in favour of the entry nearer the head.
    AddQueuedTaskAtHead(queue, entry);
    LogTaskAndQueue("Task %s added to the %s queue.", *task, *queue);
    // Comes after the linking, so a failed allocation above leaves the link states untouched.
    ResetRunOnceLinks(*task);
    RepaintStatusConsole();
}

