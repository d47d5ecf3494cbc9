#include "tests/ui_small_screen/definitions.h"

#include <mutex>

#include "engine/engine_state.h"
#include "engine/lists.h"
#include "include/fixed_text.h"

namespace smallscreen {

void DefineQueueTasksAndEvent() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    auto* queue = NewNode<JobQueueNode>();
    queue->rec.id = gMaxJobQueueId = 1;
    SetFieldText(queue->rec.name, "NIGHT");
    SetFieldText(queue->rec.description, "Nightly work");
    queue->rec.maxRunningTasks = 2;
    queue->rec.rules = DefaultEligibilityBlock();
    queue->rec.priorityClass = PRIORITY_REGULAR;
    AddJobQueueAtHead(queue);
    ++gJobQueueCount;
    TaskNode* first = nullptr;
    const char* names[] = {"BACKUP", "REPORTS"};
    for (int i = 0; i < 2; ++i) {
        auto* task = NewNode<TaskNode>();
        task->rec.id = gMaxTaskId = i + 1;
        SetFieldText(task->rec.name, names[i]);
        SetFieldText(task->rec.description, "A task of the small screen");
        SetFieldText(task->rec.program, "/bin/true");
        task->rec.rules = DefaultEligibilityBlock();
        task->rec.runOption = RUN_RECURRING;
        task->rec.sessionType = SESSION_DEFAULT;
        task->rec.maxConcurrentRuns = 1;
        task->rec.jobQueueId = 1;
        AddTaskAtHead(task);
        ++gTaskCount;
        if (first == nullptr) first = task;
    }
    auto* event = NewNode<EventNode>();
    event->rec.id = gMaxEventId = 1;
    SetFieldText(event->rec.name, "DONE");
    event->rec.type = EVENT_SIGNAL;
    AddEventAtHead(event);
    ++gEventCount;
    auto* link = NewNode<LinkNode>();
    link->rec.taskId = first->rec.id;
    link->rec.eventId = event->rec.id;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, first);
    AddLinkToEventChain(link, event);
    ++gLinkCount;
    ++first->rec.linkCount;
}

}  // namespace smallscreen
