// The in-memory lists of the scheduler's definitions and run state, their counts and highest
// ids, the one pair of memory functions through which every node is allocated and released,
// and the operations that copy and remove tasks, job queues, links and waiting tasks. They keep
// the lists only: the data file, the log and the consoles are the definitions module's.
// Every list is doubly linked with new nodes at its head, so it runs from the newest node to
// the oldest. Tasks, events and job queues are also filed by name and id in an index kept with
// their lists, so that a lookup costs the same however many are defined: whatever changes the
// name or id of a listed node in place (or a task's job queue, or what a Job Termination event
// watches) files it again with RefileNode. All of it is guarded by the engine lock; none of
// these functions takes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "include/record_nodes.h"

extern TaskNode* gTaskList;
extern EventNode* gEventList;
extern JobQueueNode* gJobQueueList;
extern HolidayNode* gHolidayList;
extern LinkNode* gLinkList;
extern ActiveTaskRecord* gActiveTaskList;   // newest first
extern ActiveTaskRecord* gActiveTaskTail;   // the oldest running task
// The running records of sessions whose start is in progress: each holds its slot of its job
// queue and of its task's concurrent runs, and is moved to gActiveTaskList once started.
extern ActiveTaskRecord* gStartingTaskList;

extern int32_t gTaskCount;
extern int32_t gEventCount;
extern int32_t gJobQueueCount;
extern int32_t gHolidayCount;
extern int32_t gLinkCount;
extern int32_t gQueuedTaskCount;            // waiting tasks over all job queues
extern int32_t gChildSessionCount;
extern int32_t gIndependentSessionCount;

// The highest ids in use: a new task, event or job queue gets the highest id plus one when it
// is first saved. At start they are the highest ids in the data file.
extern int32_t gMaxTaskId;
extern int32_t gMaxEventId;
extern int32_t gMaxJobQueueId;

// A block of size bytes, not cleared, or nullptr after the failure was reported (logged and
// shown as an error).
[[nodiscard]] void* AllocMemory(size_t size);

// Releases a block from AllocMemory; nullptr is ignored.
void FreeMemory(void* block);

// The memory of the task nodes. The clock tick reads a few lines of every task node; with
// 100,000 tasks spread over ordinary 4 KiB pages, finding each page costs more than reading the
// node, so task nodes come from an arena of 2 MiB chunks that the kernel is asked to back with
// huge pages (a hint: where it is not taken, the chunks are ordinary memory).
// AllocTaskNodeBlock gives a block of size bytes (the task node's), not cleared, or nullptr
// after the failure was reported as AllocMemory reports it. FreeTaskNodeBlock gives a block
// back to the arena; a block the arena did not hand out (a task node made by AllocMemory) goes
// to FreeMemory; nullptr is ignored.
[[nodiscard]] void* AllocTaskNodeBlock(size_t size);
void FreeTaskNodeBlock(void* block);

// The memory-trace hook both functions call: operation 'A' (allocate) or 'F' (release), the
// size (0 for a release) and the address of the block. It does nothing in this system.
void TraceMemory(char operation, size_t size, uintptr_t address);

// The memory of one node, not cleared: task nodes from their arena (task_node_arena.h), every
// other node from AllocMemory; nullptr after a reported failure.
template <typename Node>
[[nodiscard]] void* AllocNodeBlock() {
    return AllocMemory(sizeof(Node));
}
template <>
[[nodiscard]] inline void* AllocNodeBlock<TaskNode>() {
    return AllocTaskNodeBlock(sizeof(TaskNode));
}

// A node with its record and tail as a value-initialised node has them (all zero, an event's
// timer thread id NO_TIMER_THREAD); nullptr after a reported failure.
template <typename Node>
[[nodiscard]] Node* NewNode() {
    void* block = AllocNodeBlock<Node>();
    return block ? new (block) Node{} : nullptr;
}

// Releases a node of NewNode or AllocNodeBlock (or any node allocated through AllocMemory).
template <typename Node>
void FreeNode(Node* node) {
    FreeMemory(node);
}
template <>
inline void FreeNode<TaskNode>(TaskNode* node) {
    FreeTaskNodeBlock(node);
}

// Puts a node at the head of a list of nodes linked by prev and next.
template <typename Node>
void PushHead(Node*& head, Node* node) {
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
}

// Puts a node at the head of its list (filing it under its name and id) and takes it out again;
// the list head moves on when the node was the head. The counts are the caller's.
void AddTaskAtHead(TaskNode* task);
void AddEventAtHead(EventNode* event);
void AddJobQueueAtHead(JobQueueNode* queue);
void AddHolidayAtHead(HolidayNode* holiday);
void UnlinkTask(TaskNode* task);
void UnlinkEvent(EventNode* event);
void UnlinkJobQueue(JobQueueNode* queue);
void UnlinkHoliday(HolidayNode* holiday);

// Files a listed node again after its name or id (a task's job queue, an event's type or
// watched task) changed in place; it keeps its place in its list. A node that is not listed is
// left alone. Holidays and links are not filed.
void RefileNode(TaskNode* task);
void RefileNode(EventNode* event);
void RefileNode(JobQueueNode* queue);
inline void RefileNode(HolidayNode*) {}
inline void RefileNode(LinkNode*) {}

// Puts a link at the head of gLinkList; the two chain functions put it at the head of its
// task's and its event's chain and set the link's task or event. The counts are the caller's.
void AddLinkAtHead(LinkNode* link);
void AddLinkToTaskChain(LinkNode* link, TaskNode* task);
void AddLinkToEventChain(LinkNode* link, EventNode* event);

// A new link of the task to the event, reset, with the event's reset-on-run value, at the head
// of gLinkList and of both chains, counted in gLinkCount and the task's link count; not yet
// written to the data file. None when no memory could be had (already reported).
[[nodiscard]] LinkNode* NewTaskEventLink(TaskNode* task, EventNode* event);

// Puts a waiting task at the head of its job queue's list and raises the queue's waiting count
// and gQueuedTaskCount.
void AddQueuedTaskAtHead(JobQueueNode* queue, QueuedTaskNode* entry);

// Puts a running-task record at the head of gActiveTaskList (gActiveTaskTail follows the
// oldest) and takes one out again. Counts are the caller's.
void AddActiveTaskAtHead(ActiveTaskRecord* active);
void UnlinkActiveTask(ActiveTaskRecord* active);

// Takes one link out of gLinkList and out of its task's and event's chains; nothing else.
void UnchainTaskEventLink(LinkNode* link);

// Puts the running record of a session being started in gStartingTaskList and takes it out
// again. Counts are the caller's.
void AddStartingTask(ActiveTaskRecord* active);
void UnlinkStartingTask(ActiveTaskRecord* active);

// Takes one link out of gLinkList and out of its task's and event's chains, lowers gLinkCount
// and its task's link count, and releases it. Its record in the data file and its log line are
// the definitions module's.
void ReleaseTaskEventLink(LinkNode* link);

// With no source, allocates a new, uninitialised task node into *place. With a source, fills
// *place (allocated when it is null) with a copy that is not saved (id 0), not in gTaskList,
// and has links of its own to the source's events, all reset, each taking its event's
// reset-on-run value; the new links are in gLinkList and counted. 0, or a negative code when
// memory ran out (reported).
[[nodiscard]] int32_t CopyTask(const TaskNode* source, TaskNode** place);

// Releases every link the task still has (ReleaseTaskEventLink), drops the task's waiting
// entries from every job queue, clears the task in the running-task records that refer to it
// (also those of sessions being started) and takes it out of gTaskList. Freeing the records of
// the task and its links, releasing the node and lowering gTaskCount are the caller's.
void RemoveTask(TaskNode* task);

// As CopyTask, for a job queue: the copy has id 0, no counts, is not open and has no waiting
// tasks. 0, or a negative code when memory ran out (reported).
[[nodiscard]] int32_t CopyJobQueue(const JobQueueNode* source, JobQueueNode** place);

// Takes the job queue out of gJobQueueList, releases every task waiting in it (lowering
// gQueuedTaskCount for each) and clears the queue in the running-task records that refer to
// it. Releasing the node, freeing its record and lowering gJobQueueCount are the caller's.
void RemoveJobQueue(JobQueueNode* queue);

// Takes one waiting task out of its job queue, lowers the queue's waiting count and
// gQueuedTaskCount, and releases it. Nothing is logged or written.
void RemoveQueuedTask(JobQueueNode* queue, QueuedTaskNode* entry);

// Releases every in-memory record, each list from its head: all events, all tasks, all links,
// all holidays, every job queue after the tasks waiting in it, all running-task records. The
// lists are empty and their counts zero afterwards; the highest ids stay.
void FreeAllLists();

// The listed tasks in the order of gTaskList read from its tail: the oldest first, the head
// last, with nullptr where a task has left the list since the array was last packed. The clock
// tick walks it backwards, as the list from its head: the nodes of an array can be fetched ahead
// of their test, where a walk of the list waits for each node before it learns the next. Valid
// until a task joins or leaves the list.
std::span<TaskNode* const> TaskListOrder();

// Lookups through the index: each gives what a walk from the head of the list would find first.
// Names compare exactly (case-sensitive), at most 12 characters; holidays by their 10-character
// date text, from the head of their list. nullptr when nothing matches.
TaskNode* FindTaskByName(std::string_view name);
EventNode* FindEventByName(std::string_view name);
JobQueueNode* FindJobQueueByName(std::string_view name);
HolidayNode* FindHolidayByDate(std::string_view date);
TaskNode* FindTaskById(int32_t id);
EventNode* FindEventById(int32_t id);
JobQueueNode* FindJobQueueById(int32_t id);

// Whether a listed node other than self carries the name (compared as the lookups compare it).
bool TaskNameTaken(std::string_view name, const TaskNode* self);
bool EventNameTaken(std::string_view name, const EventNode* self);
bool JobQueueNameTaken(std::string_view name, const JobQueueNode* self);

// Whether a listed task names the job queue id.
bool JobQueueHasTasks(int32_t jobQueueId);

// The listed Job Termination events that watch the task id, in list order (newest first);
// TaskIsWatched says whether there is one.
bool TaskIsWatched(int32_t taskId);
std::vector<EventNode*> EventsWatchingTask(int32_t taskId);

// The link between the task and the event, found through their chains; nullptr when they are
// not linked.
LinkNode* FindTaskEventLink(TaskNode* task, EventNode* event);
