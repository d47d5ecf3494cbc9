// The list heads, counts and highest ids of the in-memory lists, the primitives that put nodes
// at the head of a list and take them out, and the lookups by name and id.
#include "engine/lists.h"

#include "include/fixed_text.h"

// Holds the engine's shared lists as bare global heads with intrusive links, so adding and
// removing only rewires pointers and allocates or frees nothing. New nodes go to the head, which
// makes a walk from the head run from the newest to the oldest. The functions take no lock
// themselves. Apart from the queued-task insertion they also leave the counts alone, so callers
// must keep those in step.
TaskNode* gTaskList = nullptr;
EventNode* gEventList = nullptr;
JobQueueNode* gJobQueueList = nullptr;
HolidayNode* gHolidayList = nullptr;
LinkNode* gLinkList = nullptr;
ActiveTaskRecord* gActiveTaskList = nullptr;
// The oldest active task, from which a walk along prev runs in order of arrival; null exactly when
// the list is empty.
ActiveTaskRecord* gActiveTaskTail = nullptr;

int32_t gTaskCount = 0;
int32_t gEventCount = 0;
int32_t gJobQueueCount = 0;
int32_t gHolidayCount = 0;
int32_t gLinkCount = 0;
int32_t gQueuedTaskCount = 0;
int32_t gChildSessionCount = 0;
int32_t gIndependentSessionCount = 0;

int32_t gMaxTaskId = 0;
int32_t gMaxEventId = 0;
int32_t gMaxJobQueueId = 0;

namespace {

template <typename Node>
void PushHead(Node*& head, Node* node) {
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
}

// Clears the node's own links at the end, so its neighbours must be read before the call. A node
// that has no predecessor and is not the head leaves the head untouched.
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

// The searched name is cut to the same 12 characters as the stored one, so a 13-character name
// finds the node that matches its first 12.
template <typename Node>
Node* FindByName(Node* head, std::string_view name) {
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

// A link sits in three lists at once: the global one, its task's chain and its event's chain. Each
// has its own pair of pointers, so joining one does not disturb the others.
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
}

void AddActiveTaskAtHead(ActiveTaskRecord* active) {
    PushHead(gActiveTaskList, active);
    // Only the first entry of an empty list becomes the tail; later ones go in front of it.
    if (!gActiveTaskTail) gActiveTaskTail = active;
}

void UnlinkActiveTask(ActiveTaskRecord* active) {
    // Must precede Unlink, which sets active->prev to null; afterwards the tail would be lost
    // while older entries remained.
    if (gActiveTaskTail == active) gActiveTaskTail = active->prev;
    Unlink(gActiveTaskList, active);
}

TaskNode* FindTaskByName(std::string_view name) { return FindByName(gTaskList, name); }
EventNode* FindEventByName(std::string_view name) { return FindByName(gEventList, name); }
JobQueueNode* FindJobQueueByName(std::string_view name) { return FindByName(gJobQueueList, name); }
TaskNode* FindTaskById(int32_t id) { return FindById(gTaskList, id); }
EventNode* FindEventById(int32_t id) { return FindById(gEventList, id); }
JobQueueNode* FindJobQueueById(int32_t id) { return FindById(gJobQueueList, id); }

HolidayNode* FindHolidayByDate(std::string_view date) {
    date = date.substr(0, HOLIDAY_DATE_SIZE);
    for (HolidayNode* h = gHolidayList; h; h = h->next)
        if (std::string_view(h->rec.date, HOLIDAY_DATE_SIZE) == date) return h;
    return nullptr;
}
