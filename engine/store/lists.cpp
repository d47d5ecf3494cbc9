// The list heads, counts and highest ids of the in-memory lists, the primitives that put nodes
// at the head of a list and take them out, the operations that copy and remove tasks, job
// queues, links and waiting tasks, and the lookups by name and id.
#include "engine/store/lists.h"

#include "include/fixed_text.h"
#include "platform/file_error.h"

// Holds the heads, counts and highest ids of the in-memory lists and does the pointer work that
// inserts, finds, copies and removes their nodes. A link sits in three lists at once: the global
// one, its task's chain and its event's chain, so making or releasing one touches all three.
// Waiting entries hang from their job queue, while active records only point at a task and a
// queue. Nothing here writes the data file or takes a lock. The plain insert and unlink functions
// for definitions leave the counts to the caller.
TaskNode* gTaskList = nullptr;
EventNode* gEventList = nullptr;
JobQueueNode* gJobQueueList = nullptr;
HolidayNode* gHolidayList = nullptr;
LinkNode* gLinkList = nullptr;
ActiveTaskRecord* gActiveTaskList = nullptr;
ActiveTaskRecord* gStartingTaskList = nullptr;
ActiveTaskRecord* gActiveTaskTail = nullptr;

int32_t gTaskCount = 0;
int32_t gEventCount = 0;
int32_t gJobQueueCount = 0;
int32_t gHolidayCount = 0;
int32_t gLinkCount = 0;
int32_t gQueuedTaskCount = 0;
int32_t gChildSessionCount = 0;
int32_t gIndependentSessionCount = 0;

// New ids are the highest id plus one, and a removal does not lower it: with events 1 to 3,
// removing 3 still gives the next event id 4.
int32_t gMaxTaskId = 0;
int32_t gMaxEventId = 0;
int32_t gMaxJobQueueId = 0;

namespace {

// The head moves only when the node is the head, so a node without a predecessor that is not the
// head leaves it unchanged. Both pointers are cleared, so a caller that needs a neighbour must
// read it first.
template <typename Node>
void Unlink(Node*& head, Node* node) {
    if (node->prev) node->prev->next = node->next;
    else if (head == node) head = node->next;
    if (node->next) node->next->prev = node->prev;
    node->prev = nullptr;
    node->next = nullptr;
}

// A stored name as it is compared: at most 12 characters.
template <std::size_t N>
std::string_view ComparableName(const char (&field)[N]) {
    return FieldText(field).substr(0, NAME_MAX_LENGTH);
}

template <typename Node>
Node* FindByName(Node* head, std::string_view name) {
    // Both sides are cut to the same length, so a longer name matches on its first 12 characters:
    // "ABCDEFGHIJKLMN" finds "ABCDEFGHIJKL".
    name = name.substr(0, NAME_MAX_LENGTH);
    for (Node* n = head; n; n = n->next)
        if (ComparableName(n->rec.name) == name) return n;
    return nullptr;
}

template <typename Node>
Node* FindById(Node* head, int32_t id) {
    for (Node* n = head; n; n = n->next)
        if (n->rec.id == id) return n;
    return nullptr;
}

}  // namespace

void AddTaskAtHead(TaskNode* task) { PushHead(gTaskList, task); }
void AddEventAtHead(EventNode* event) { PushHead(gEventList, event); }
void AddJobQueueAtHead(JobQueueNode* queue) { PushHead(gJobQueueList, queue); }
void AddHolidayAtHead(HolidayNode* holiday) { PushHead(gHolidayList, holiday); }
void UnlinkTask(TaskNode* task) { Unlink(gTaskList, task); }
void UnlinkEvent(EventNode* event) { Unlink(gEventList, event); }
void UnlinkJobQueue(JobQueueNode* queue) { Unlink(gJobQueueList, queue); }
void UnlinkHoliday(HolidayNode* holiday) { Unlink(gHolidayList, holiday); }

void AddLinkAtHead(LinkNode* link) { PushHead(gLinkList, link); }

// Sets the chain pointers only; NewTaskEventLink raises the link counts.
void AddLinkToTaskChain(LinkNode* link, TaskNode* task) {
    link->task = task;
    link->prevInTask = nullptr;
    link->nextInTask = task->firstLink;
    if (task->firstLink) task->firstLink->prevInTask = link;
    task->firstLink = link;
}

void AddLinkToEventChain(LinkNode* link, EventNode* event) {
    link->event = event;
    link->prevInEvent = nullptr;
    link->nextInEvent = event->firstLink;
    if (event->firstLink) event->firstLink->prevInEvent = link;
    event->firstLink = link;
}

// Raises the queue's own count and the global one together; RemoveQueuedTask lowers the same pair.
void AddQueuedTaskAtHead(JobQueueNode* queue, QueuedTaskNode* entry) {
    entry->prev = nullptr;
    entry->next = queue->firstWaiting;
    if (queue->firstWaiting) queue->firstWaiting->prev = entry;
    queue->firstWaiting = entry;
    ++queue->waitingTasks;
    ++gQueuedTaskCount;
}

void AddActiveTaskAtHead(ActiveTaskRecord* active) {
    PushHead(gActiveTaskList, active);
    // Only the first record put in an empty list becomes the tail. After adding A and then B the
    // list runs B, A and the tail stays A.
    if (!gActiveTaskTail) gActiveTaskTail = active;
}

void UnlinkActiveTask(ActiveTaskRecord* active) {
    // Must come before Unlink, which clears active->prev and would leave the tail null while
    // records remain.
    if (gActiveTaskTail == active) gActiveTaskTail = active->prev;
    Unlink(gActiveTaskList, active);
}

void AddStartingTask(ActiveTaskRecord* active) { PushHead(gStartingTaskList, active); }
void UnlinkStartingTask(ActiveTaskRecord* active) { Unlink(gStartingTaskList, active); }

TaskNode* FindTaskByName(std::string_view name) { return FindByName(gTaskList, name); }
EventNode* FindEventByName(std::string_view name) { return FindByName(gEventList, name); }
JobQueueNode* FindJobQueueByName(std::string_view name) { return FindByName(gJobQueueList, name); }
TaskNode* FindTaskById(int32_t id) { return FindById(gTaskList, id); }
EventNode* FindEventById(int32_t id) { return FindById(gEventList, id); }
JobQueueNode* FindJobQueueById(int32_t id) { return FindById(gJobQueueList, id); }

HolidayNode* FindHolidayByDate(std::string_view date) {
    // The stored date is compared at its full width, so a shorter date matches no holiday and a
    // longer one counts only up to that width.
    date = date.substr(0, HOLIDAY_DATE_SIZE);
    for (HolidayNode* h = gHolidayList; h; h = h->next)
        if (std::string_view(h->rec.date, HOLIDAY_DATE_SIZE) == date) return h;
    return nullptr;
}

// Takes the link out of all three lists but leaves its own pointers as they were: callers still
// read link->task and link->event afterwards for counts and the log line. Those pointers are stale
// as list positions, so call this once per link and then free it.
void UnchainTaskEventLink(LinkNode* link) {
    if (link->prev) link->prev->next = link->next;
    else if (gLinkList == link) gLinkList = link->next;
    if (link->next) link->next->prev = link->prev;

    if (link->prevInTask) link->prevInTask->nextInTask = link->nextInTask;
    else if (link->task && link->task->firstLink == link) link->task->firstLink = link->nextInTask;
    if (link->nextInTask) link->nextInTask->prevInTask = link->prevInTask;

    if (link->prevInEvent) link->prevInEvent->nextInEvent = link->nextInEvent;
    else if (link->event && link->event->firstLink == link) link->event->firstLink = link->nextInEvent;
    if (link->nextInEvent) link->nextInEvent->prevInEvent = link->prevInEvent;
}

// For links whose file record needs no more work: it lowers both counts itself and logs nothing,
// unlike DeleteTaskEventLink, which leaves the counts to its caller.
void ReleaseTaskEventLink(LinkNode* link) {
    UnchainTaskEventLink(link);
    if (link->task != nullptr && link->task->rec.linkCount > 0) --link->task->rec.linkCount;
    if (gLinkCount > 0) --gLinkCount;
    FreeNode(link);
}

// Fills *place, making a node when it is null; a null source only ensures that a node exists. A
// node passed in must be unlisted and without links, because it is blanked. If a link cannot be
// made, the partly built copy stays in *place with the links made so far, for the caller to
// release.
int32_t CopyTask(const TaskNode* source, TaskNode** place) {
    // Source and target must differ, since blanking the target would wipe the source before it is
    // read.
    if (!place || (source && *place == source)) return -ERROR_INVALID_PARAMETER;
    if (!*place) {
        *place = NewNode<TaskNode>();
        if (!*place) return -ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!source) return 0;

    TaskNode* copy = *place;
    *copy = TaskNode{};
    copy->rec = source->rec;
    // Id 0 marks the copy as unsaved, and AddTaskDefinition then gives it the next id.
    copy->rec.id = 0;
    // NewTaskEventLink counts each link again; without this reset a source with 3 links would give
    // a copy that claims 6.
    copy->rec.linkCount = 0;
    // Each new link goes to the head of the copy's chain, so the order reverses: A, B, C becomes
    // C, B, A. Its reset-on-run value comes from the event, not from the source's link.
    for (const LinkNode* from = source->firstLink; from; from = from->nextInTask) {
        EventNode* event = from->event;
        if (!event) continue;
        if (!NewTaskEventLink(copy, event)) return -ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

LinkNode* NewTaskEventLink(TaskNode* task, EventNode* event) {
    LinkNode* link = NewNode<LinkNode>();
    if (!link) return nullptr;
    // The id is 0 for a task not yet saved; AddTaskDefinition puts the real one in before it
    // writes the link.
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    link->rec.state = 0;
    link->rec.resetOnRun = event->rec.resetOnRun != 0 ? 1 : 0;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++task->rec.linkCount;
    ++gLinkCount;
    return link;
}

// Detaches the task from everything that points at it but neither frees it nor lowers gTaskCount.
// Links still chained are released in memory only, so RemoveTaskDefinition drops them first to
// free their records.
void RemoveTask(TaskNode* task) {
    while (task->firstLink) ReleaseTaskEventLink(task->firstLink);
    task->rec.linkCount = 0;
    // Nothing may reach the task once it is gone: not a waiting entry, not a running record.
    for (JobQueueNode* queue = gJobQueueList; queue; queue = queue->next) {
        QueuedTaskNode* entry = queue->firstWaiting;
        while (entry) {
            // Read before the removal, which frees the entry.
            QueuedTaskNode* next = entry->next;
            if (entry->task == task) RemoveQueuedTask(queue, entry);
            entry = next;
        }
    }
    // The active records stay listed and lose only their task pointer, so code that walks them
    // must expect a null task.
    for (ActiveTaskRecord* list : {gActiveTaskList, gStartingTaskList})
        for (ActiveTaskRecord* active = list; active; active = active->next)
            if (active->task == task) active->task = nullptr;
    UnlinkTask(task);
}

int32_t CopyJobQueue(const JobQueueNode* source, JobQueueNode** place) {
    if (!place || (source && *place == source)) return -ERROR_INVALID_PARAMETER;
    if (!*place) {
        *place = NewNode<JobQueueNode>();
        if (!*place) return -ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!source) return 0;
    JobQueueNode* copy = *place;
    *copy = JobQueueNode{};
    copy->rec = source->rec;
    copy->rec.id = 0;
    return 0;
}

// Frees the waiting entries, but the queue node itself and gJobQueueCount are left to the caller.
void RemoveJobQueue(JobQueueNode* queue) {
    UnlinkJobQueue(queue);
    while (queue->firstWaiting) RemoveQueuedTask(queue, queue->firstWaiting);
    for (ActiveTaskRecord* list : {gActiveTaskList, gStartingTaskList})
        for (ActiveTaskRecord* active = list; active; active = active->next)
            if (active->jobQueue == queue) active->jobQueue = nullptr;
}

// The queue must be the one that holds the entry, because its head and its waiting count are
// changed. The entry is freed, so it must not be used afterwards.
void RemoveQueuedTask(JobQueueNode* queue, QueuedTaskNode* entry) {
    if (entry->prev) entry->prev->next = entry->next;
    else if (queue->firstWaiting == entry) queue->firstWaiting = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    --gQueuedTaskCount;
    --queue->waitingTasks;
    FreeNode(entry);
}

namespace {

template <typename Node>
void FreeList(Node*& head, int32_t& count) {
    while (head) {
        Node* next = head->next;
        FreeNode(head);
        head = next;
    }
    count = 0;
}

}  // namespace

// Frees nodes without unchaining them, which works because the link pass follows only the global
// next pointers, never the task and event pointers that already lead to freed nodes. Job queues
// need their own loop since each owns waiting entries.
void FreeAllLists() {
    FreeList(gEventList, gEventCount);
    FreeList(gTaskList, gTaskCount);
    FreeList(gLinkList, gLinkCount);
    FreeList(gHolidayList, gHolidayCount);
    while (gJobQueueList) {
        JobQueueNode* next = gJobQueueList->next;
        while (gJobQueueList->firstWaiting) RemoveQueuedTask(gJobQueueList, gJobQueueList->firstWaiting);
        FreeNode(gJobQueueList);
        gJobQueueList = next;
    }
    gJobQueueCount = 0;
    gQueuedTaskCount = 0;
    // FreeList needs a count to clear, and the active list has no global one.
    int32_t activeCount = 0;
    FreeList(gActiveTaskList, activeCount);
    // AddActiveTaskAtHead sets the tail only when it is null, so a leftover pointer would keep
    // naming a freed record.
    gActiveTaskTail = nullptr;
    // A start in progress keeps its record and links it when it ends, to nothing any more.
    for (ActiveTaskRecord* active = gStartingTaskList; active; active = active->next) {
        active->task = nullptr;
        active->jobQueue = nullptr;
    }
    gChildSessionCount = 0;
    gIndependentSessionCount = 0;
}
