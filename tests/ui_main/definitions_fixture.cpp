// The definitions fixture of the console and snapshot tests.
#include "tests/ui_main/definitions_fixture.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"

namespace uitest {

namespace {

// Builds a scheduler state directly in the engine's global lists, without the store or the
// notebooks. The helpers allocate a node, fill its record and link it in at the head, so the
// definitions read back in the reverse of the order they were added. They take no lock themselves;
// the public fill functions hold gEngineLock around them. Queues, tasks and events have to exist
// before the waiting, running and link entries that refer to them.
TaskNode* AddTask(int32_t id, const char* name, int32_t queueId, const char* program) {
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = id;
    SetFieldText(task->rec.name, name);
    SetFieldText(task->rec.program, program);
    task->rec.jobQueueId = queueId;
    AddTaskAtHead(task);
    ++gTaskCount;
    return task;
}

JobQueueNode* AddQueue(int32_t id, const char* name, char priorityClass, int32_t delta, int32_t maxRunning,
                       bool open, bool blocked) {
    JobQueueNode* queue = NewNode<JobQueueNode>();
    queue->rec.id = id;
    SetFieldText(queue->rec.name, name);
    queue->rec.priorityClass = priorityClass;
    queue->rec.priorityDelta = delta;
    queue->rec.maxRunningTasks = maxRunning;
    queue->rec.blocked = blocked ? 1 : 0;
    queue->open = open ? 1 : 0;
    AddJobQueueAtHead(queue);
    ++gJobQueueCount;
    return queue;
}

// Ids are drawn from gMaxEventId, so they follow the order of the calls. The defaults suit types
// with neither a task nor a file, such as a periodic event.
EventNode* AddEvent(const char* name, int16_t type, int32_t taskId = 0, const char* fileSpec = "") {
    EventNode* event = NewNode<EventNode>();
    event->rec.id = ++gMaxEventId;
    SetFieldText(event->rec.name, name);
    event->rec.type = type;
    event->rec.taskId = taskId;
    SetFieldText(event->rec.fileSpec, fileSpec);
    AddEventAtHead(event);
    ++gEventCount;
    return event;
}

// A link sits on three chains at once, the global list, its task's and its event's, and is counted
// both globally and in the task's record. Both records need their ids before this call, because
// the link stores the ids.
void AddLink(TaskNode* task, EventNode* event, bool set) {
    LinkNode* link = NewNode<LinkNode>();
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    link->rec.state = set ? 1 : 0;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++gLinkCount;
    ++task->rec.linkCount;
}

// The name is stored in the waiting record itself, so a waiting entry can be made for a task id
// that no task has.
void AddWaiting(JobQueueNode* queue, int32_t taskId, const char* name) {
    QueuedTaskNode* waiting = NewNode<QueuedTaskNode>();
    waiting->rec.jobQueueId = queue->rec.id;
    waiting->rec.taskId = taskId;
    SetFieldText(waiting->rec.name, name);
    // The values run hour, minute, second, then after one zero day, month and year: the console
    // shows this as 12/27/2026 01:02:03.
    waiting->rec.queuedAt = DATETIME{1, 2, 3, 0, 27, 12, 2026, 0, 0, 0};
    AddQueuedTaskAtHead(queue, waiting);
}

// The record keeps plain pointers to the task and the queue, so both must stay in the lists as
// long as it does. The independent flag also picks which of the two session counters goes up, and
// the queue's own running count rises in either case.
void AddRunning(TaskNode* task, JobQueueNode* queue, const char* stamp, int32_t pid, bool independent) {
    auto* active = NewNode<ActiveTaskRecord>();
    active->task = task;
    active->jobQueue = queue;
    std::snprintf(active->startStamp, sizeof active->startStamp, "%s", stamp);
    active->processId = pid;
    std::snprintf(active->taskName, sizeof active->taskName, "%s", task->rec.name);
    std::snprintf(active->program, sizeof active->program, "%s", task->rec.program);
    active->independent = independent ? 1 : 0;
    AddActiveTaskAtHead(active);
    ++(independent ? gIndependentSessionCount : gChildSessionCount);
    ++queue->runningTasks;
}

}  // namespace

void FillDefinitions() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (int i = 0; i < kStatusLineCount; ++i) {
        std::snprintf(gStatusLines[i], kStatusLineSize, "Status line %d", i);
    }
    HolidayNode* holiday = NewNode<HolidayNode>();
    SetPaddedText(holiday->rec.date, "12/25/0000");
    SetPaddedText(holiday->rec.name, "Christmas");
    SetPaddedText(holiday->rec.weekday, "FRI");
    AddHolidayAtHead(holiday);
    ++gHolidayCount;

    // NIGHT has one running task and a limit of 3, shown as 1/3. DAY is closed and blocked yet
    // gets a running task below; nothing here checks a queue's state or limit.
    JobQueueNode* day = AddQueue(2, "DAY", 'T', 0, 1, false, true);
    JobQueueNode* night = AddQueue(1, "NIGHT", 'R', -5, 3, true, false);
    // No queue has id 42, so the console shows an empty queue name for REPORT. Its program has an
    // argument, which the console line leaves out.
    TaskNode* report = AddTask(11, "REPORT", 42,
                               "/opt/reports/bin/monthly-report-generator-with-a-rather-long-name --all");
    TaskNode* backup = AddTask(10, "BACKUP", 1, "/usr/bin/backup");
    (void)report;
    // No task has id 99, which makes this the waiting entry whose task is gone. Added first, it
    // ends up below BACKUP.
    AddWaiting(night, 99, "GONE");
    AddWaiting(night, 10, "BACKUP");

    // Task 77 does not exist, so the console leaves the task name of this event blank.
    AddEvent("ORPHAN", EVENT_JOB_TERMINATION, 77);
    EventNode* signal = AddEvent("SIG", EVENT_SIGNAL);
    AddEvent("GONE", EVENT_FILE_MISSING, 0, "/tmp/gone");
    AddEvent("PERIOD", EVENT_PERIODIC);
    AddEvent("FILEWATCH", EVENT_FILE_MODIFICATION, 0, "/tmp/x.dat");
    EventNode* jobEnd = AddEvent("JOBEND", EVENT_JOB_TERMINATION, 10);
    AddLink(backup, signal, true);
    AddLink(backup, jobEnd, false);

    // One child and one independent session, so each session counter ends at 1.
    AddRunning(backup, night, "12/27/26 01:02:03", 42, false);
    AddRunning(backup, day, "12/27/26 04:05:06", 12345, true);
    (void)day;
}

void AddManyLines(int count) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* backup = FindTaskByName("BACKUP");
    JobQueueNode* night = FindJobQueueByName("NIGHT");
    for (int i = 0; i < count; ++i) {
        HolidayNode* holiday = NewNode<HolidayNode>();
        char date[16];
        // The day stays between 01 and 28 and then repeats: i = 27 gives 01/28/2027 and i = 28
        // gives 01/01/2027 again.
        std::snprintf(date, sizeof date, "01/%02d/2027", i % 28 + 1);
        SetPaddedText(holiday->rec.date, date);
        SetPaddedText(holiday->rec.name, "Holiday");
        SetPaddedText(holiday->rec.weekday, "MON");
        AddHolidayAtHead(holiday);
        ++gHolidayCount;
        // Without both definitions just the holidays are added. NIGHT's running count goes past
        // its limit of 3 here, as nothing compares the two.
        if (backup != nullptr && night != nullptr) AddRunning(backup, night, "01/02/27 03:04:05", 1000 + i, false);
    }
}

void ClearDefinitions() {
    ResetEngineState();
}

}  // namespace uitest
