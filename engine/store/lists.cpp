// The list heads, counts and highest ids of the in-memory lists, the primitives that put nodes
// at the head of a list and take them out (and keep the index of tasks, events and job queues
// with them), the operations that copy and remove tasks, job queues, links and waiting tasks,
// and the lookups by name and id.
#include "engine/store/lists.h"

#include <algorithm>
#include <unordered_map>

#include "engine/store/node_index.h"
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

// The listed tasks in TaskListOrder(), and how many of its places are empty.
std::vector<TaskNode*> gTaskOrder;
std::size_t gTaskOrderHoles = 0;

void PlaceInOrder(TaskNode* task) {
    gTaskOrder.push_back(task);
    task->orderSlot = static_cast<uint32_t>(gTaskOrder.size());
}

// Empties the task's place; once half the places are empty, the others move up, in order, so
// that a removal costs a constant time on average.
void TakeOutOfOrder(TaskNode* task) {
    if (task->orderSlot == 0) return;
    gTaskOrder[task->orderSlot - 1] = nullptr;
    task->orderSlot = 0;
    if (++gTaskOrderHoles * 2 <= gTaskOrder.size()) return;
    std::size_t kept = 0;
    for (TaskNode* listed : gTaskOrder) {
        if (listed == nullptr) continue;
        gTaskOrder[kept++] = listed;
        listed->orderSlot = static_cast<uint32_t>(kept);
    }
    gTaskOrder.resize(kept);
    gTaskOrderHoles = 0;
}

NodeIndex<TaskNode> gTaskIndex;
NodeIndex<EventNode> gEventIndex;
NodeIndex<JobQueueNode> gJobQueueIndex;
// How many listed tasks name each job queue id, and the listed Job Termination events of each
// task id they watch.
std::unordered_map<int32_t, int32_t> gTasksOfJobQueue;
std::unordered_multimap<int32_t, EventNode*> gEventsWatchingTask;

void Relate(TaskNode* task) {
    task->filed.relatedId = task->rec.jobQueueId;
    task->filed.related = true;
    ++gTasksOfJobQueue[task->rec.jobQueueId];
}

void Unrelate(TaskNode* task) {
    if (!task->filed.related) return;
    const auto it = gTasksOfJobQueue.find(task->filed.relatedId);
    if (it != gTasksOfJobQueue.end() && --it->second <= 0) gTasksOfJobQueue.erase(it);
    task->filed.related = false;
}

void Relate(EventNode* event) {
    if (event->rec.type != EVENT_JOB_TERMINATION) return;
    event->filed.relatedId = event->rec.taskId;
    event->filed.related = true;
    gEventsWatchingTask.emplace(event->rec.taskId, event);
}

void Unrelate(EventNode* event) {
    if (!event->filed.related) return;
    const auto [first, last] = gEventsWatchingTask.equal_range(event->filed.relatedId);
    for (auto it = first; it != last; ++it) {
        if (it->second == event) {
            gEventsWatchingTask.erase(it);
            break;
        }
    }
    event->filed.related = false;
}

bool RelationChanged(const TaskNode* task) {
    return !task->filed.related || task->filed.relatedId != task->rec.jobQueueId;
}

bool RelationChanged(const EventNode* event) {
    const bool watches = event->rec.type == EVENT_JOB_TERMINATION;
    return event->filed.related != watches || (watches && event->filed.relatedId != event->rec.taskId);
}

}  // namespace

void AddTaskAtHead(TaskNode* task) {
    PushHead(gTaskList, task);
    PlaceInOrder(task);
    gTaskIndex.File(task);
    Relate(task);
}

void AddEventAtHead(EventNode* event) {
    PushHead(gEventList, event);
    gEventIndex.File(event);
    Relate(event);
}

void AddJobQueueAtHead(JobQueueNode* queue) {
    PushHead(gJobQueueList, queue);
    gJobQueueIndex.File(queue);
}

void AddHolidayAtHead(HolidayNode* holiday) { PushHead(gHolidayList, holiday); }

void UnlinkTask(TaskNode* task) {
    Unlink(gTaskList, task);
    TakeOutOfOrder(task);
    Unrelate(task);
    gTaskIndex.Unfile(task);
}

void UnlinkEvent(EventNode* event) {
    Unlink(gEventList, event);
    Unrelate(event);
    gEventIndex.Unfile(event);
}

void UnlinkJobQueue(JobQueueNode* queue) {
    Unlink(gJobQueueList, queue);
    gJobQueueIndex.Unfile(queue);
}

void UnlinkHoliday(HolidayNode* holiday) { Unlink(gHolidayList, holiday); }

void RefileNode(TaskNode* task) {
    if (task->filed.order == 0) return;
    gTaskIndex.Refile(task);
    if (RelationChanged(task)) {
        Unrelate(task);
        Relate(task);
    }
}

void RefileNode(EventNode* event) {
    if (event->filed.order == 0) return;
    gEventIndex.Refile(event);
    if (RelationChanged(event)) {
        Unrelate(event);
        Relate(event);
    }
}

void RefileNode(JobQueueNode* queue) { gJobQueueIndex.Refile(queue); }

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

void AddQueuedTaskAtHead(JobQueueNode* queue, QueuedTaskNode* entry) {
    entry->prev = nullptr;
    entry->next = queue->firstWaiting;
    if (queue->firstWaiting) queue->firstWaiting->prev = entry;
    queue->firstWaiting = entry;
    ++queue->waitingTasks;
    ++gQueuedTaskCount;
    if (entry->task != nullptr) ++entry->task->waitingEntries;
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

std::span<TaskNode* const> TaskListOrder() { return gTaskOrder; }

TaskNode* FindTaskByName(std::string_view name) { return gTaskIndex.FindByName(name); }
EventNode* FindEventByName(std::string_view name) { return gEventIndex.FindByName(name); }
JobQueueNode* FindJobQueueByName(std::string_view name) { return gJobQueueIndex.FindByName(name); }
TaskNode* FindTaskById(int32_t id) { return gTaskIndex.FindById(id); }
EventNode* FindEventById(int32_t id) { return gEventIndex.FindById(id); }
JobQueueNode* FindJobQueueById(int32_t id) { return gJobQueueIndex.FindById(id); }

bool TaskNameTaken(std::string_view name, const TaskNode* self) { return gTaskIndex.NameTakenByOther(name, self); }
bool EventNameTaken(std::string_view name, const EventNode* self) { return gEventIndex.NameTakenByOther(name, self); }
bool JobQueueNameTaken(std::string_view name, const JobQueueNode* self) {
    return gJobQueueIndex.NameTakenByOther(name, self);
}

bool JobQueueHasTasks(int32_t jobQueueId) { return gTasksOfJobQueue.count(jobQueueId) != 0; }

bool TaskIsWatched(int32_t taskId) { return gEventsWatchingTask.count(taskId) != 0; }

std::vector<EventNode*> EventsWatchingTask(int32_t taskId) {
    std::vector<EventNode*> events;
    const auto [first, last] = gEventsWatchingTask.equal_range(taskId);
    for (auto it = first; it != last; ++it) events.push_back(it->second);
    std::sort(events.begin(), events.end(),
              [](const EventNode* a, const EventNode* b) { return a->filed.order > b->filed.order; });
    return events;
}

LinkNode* FindTaskEventLink(TaskNode* task, EventNode* event) {
    // Every link between the two is in both chains: a step along each at a time finds it
    // within the shorter chain's length.
    LinkNode* inTask = task->firstLink;
    LinkNode* inEvent = event->firstLink;
    while (inTask != nullptr && inEvent != nullptr) {
        if (inTask->event == event) return inTask;
        if (inEvent->task == task) return inEvent;
        inTask = inTask->nextInTask;
        inEvent = inEvent->nextInEvent;
    }
    return nullptr;
}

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

void RemoveTask(TaskNode* task) {
    while (task->firstLink) ReleaseTaskEventLink(task->firstLink);
    task->rec.linkCount = 0;
    // Nothing may reach the task once it is gone: not a waiting entry, not a running record.
    // The task counts its waiting entries, so the queues are only searched when it has some.
    for (JobQueueNode* queue = gJobQueueList; queue && task->waitingEntries > 0; queue = queue->next) {
        QueuedTaskNode* entry = queue->firstWaiting;
        while (entry) {
            QueuedTaskNode* next = entry->next;
            if (entry->task == task) RemoveQueuedTask(queue, entry);
            entry = next;
        }
    }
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

void RemoveQueuedTask(JobQueueNode* queue, QueuedTaskNode* entry) {
    if (entry->prev) entry->prev->next = entry->next;
    else if (queue->firstWaiting == entry) queue->firstWaiting = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    --gQueuedTaskCount;
    --queue->waitingTasks;
    if (entry->task != nullptr) --entry->task->waitingEntries;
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

void FreeAllLists() {
    gTaskIndex.Clear();
    std::vector<TaskNode*>().swap(gTaskOrder);
    gTaskOrderHoles = 0;
    gEventIndex.Clear();
    gJobQueueIndex.Clear();
    gTasksOfJobQueue.clear();
    gEventsWatchingTask.clear();
    FreeList(gEventList, gEventCount);
    FreeList(gTaskList, gTaskCount);
    FreeList(gLinkList, gLinkCount);
    FreeList(gHolidayList, gHolidayCount);
    while (gJobQueueList) {
        JobQueueNode* next = gJobQueueList->next;
        // The tasks the entries refer to are released already.
        int32_t waiting = 0;
        FreeList(gJobQueueList->firstWaiting, waiting);
        FreeNode(gJobQueueList);
        gJobQueueList = next;
    }
    gJobQueueCount = 0;
    gQueuedTaskCount = 0;
    int32_t activeCount = 0;
    FreeList(gActiveTaskList, activeCount);
    gActiveTaskTail = nullptr;
    // A start in progress keeps its record and links it when it ends, to nothing any more.
    for (ActiveTaskRecord* active = gStartingTaskList; active; active = active->next) {
        active->task = nullptr;
        active->jobQueue = nullptr;
    }
    gChildSessionCount = 0;
    gIndependentSessionCount = 0;
}
