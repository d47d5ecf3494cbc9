/*
 * Builds its definitions in order of dependence: the queue first, then the tasks that name it by
 * id, then the event linked to a task. The queue's node goes only into the list here, with no
 * record written.
 */
#include "tests/ui_small_screen/definitions.h"

#include <mutex>

#include "engine/state/engine_state.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/support/engine_records.h"

namespace smallscreen {

void DefineQueueTasksAndEvent() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    auto* queue = NewNode<JobQueueNode>();
    // Sets the highest id outright instead of taking a maximum, which holds only while no other
    // queue exists.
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
        TaskNode* task = qeltest::AddTask(i + 1, names[i]);
        SetFieldText(task->rec.description, "A task of the small screen");
        SetFieldText(task->rec.program, "/bin/true");
        task->rec.rules = DefaultEligibilityBlock();
        task->rec.runOption = RUN_RECURRING;
        task->rec.sessionType = SESSION_DEFAULT;
        task->rec.maxConcurrentRuns = 1;
        // Matches the id given to the queue above; the two must change together.
        task->rec.jobQueueId = 1;
        // Keeps BACKUP, id 1, for the link made after the loop.
        if (first == nullptr) first = task;
    }
    qeltest::AddLink(first, qeltest::AddEvent(1, "DONE", EVENT_SIGNAL));
}

}  // namespace smallscreen
