// The in-memory nodes of the stored records: each node is its stored record (member `rec`,
// the exact bytes written to the data file) followed by a tail that is never written: a busy
// word, counters, the data offset of the record and its list links. A node made with {}
// starts with its record and tail zero, except an event's timer thread id, which starts as
// NO_TIMER_THREAD. ActiveTaskRecord, a running task, exists only in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "include/record_codes.h"
#include "include/stored_records.h"

struct LinkNode;
struct QueuedTaskNode;

// Where a listed task, event or job queue is filed for the lookups of its list; only the list
// functions read or write it. order is the node's place in its list (a node put at the head
// later has a higher one; 0 while it is not listed); the name hash and id are those it is filed
// under, the next pointers chain the nodes of one slot of each table; relatedId is the job
// queue id a task is counted under, or the task id a Job Termination event watches (related
// says whether the node is counted at all).
template <class Node>
struct ListIndexEntry {
    uint64_t order = 0;
    uint32_t nameHash = 0;
    int32_t id = 0;
    Node* nextByName = nullptr;
    Node* nextById = nullptr;
    int32_t relatedId = 0;
    bool related = false;
};

// A task in gTaskList.
struct TaskNode {
    TaskRecord rec;
    int32_t busy = 0;                    // nonzero while the request server builds the record
    int16_t runningInstances = 0;        // raised at each session start, lowered at its end
    int32_t dataOffset = 0;              // 0 = not stored yet
    TaskNode* prev = nullptr;
    TaskNode* next = nullptr;
    LinkNode* firstLink = nullptr;       // head of the task's link chain
    int32_t waitingEntries = 0;          // entries of the task in the job queues' waiting lists
    ListIndexEntry<TaskNode> filed;
    uint32_t orderSlot = 0;              // 1 + its place in TaskListOrder(); 0 while not listed
    // The fingerprint of the definition whose failed start showed its box; 0 once the task
    // has started (or before it ever failed).
    uint64_t failedStartBox = 0;
};

// An event in gEventList.
struct EventNode {
    EventRecord rec;
    int32_t busy = 0;
    int32_t timerThreadId = NO_TIMER_THREAD;   // the PeriodicEventThread of a periodic event
    int32_t dataOffset = 0;
    EventNode* prev = nullptr;
    EventNode* next = nullptr;
    LinkNode* firstLink = nullptr;       // head of the event's link chain
    ListIndexEntry<EventNode> filed;
};

// A job queue in gJobQueueList, with its waiting tasks.
struct JobQueueNode {
    JobQueueRecord rec;
    int32_t busy = 0;
    int16_t runningTasks = 0;
    int16_t waitingTasks = 0;
    int32_t open = 0;                    // 1 while the opening calendar lets the queue start tasks
    QueuedTaskNode* firstWaiting = nullptr;   // newest first
    int32_t dataOffset = 0;
    JobQueueNode* prev = nullptr;
    JobQueueNode* next = nullptr;
    ListIndexEntry<JobQueueNode> filed;
};

// A holiday in gHolidayList.
struct HolidayNode {
    HolidayRecord rec;
    int32_t busy = 0;
    int32_t dataOffset = 0;
    HolidayNode* prev = nullptr;
    HolidayNode* next = nullptr;
};

// A task/event link: in gLinkList, in its task's chain and in its event's chain. The link that
// heads a chain has no previous link in that chain (prevInTask or prevInEvent is null); its
// owner is `task` or `event`.
struct LinkNode {
    LinkRecord rec;
    int32_t busy = 0;
    int32_t dataOffset = 0;
    LinkNode* prev = nullptr;            // gLinkList
    LinkNode* next = nullptr;
    LinkNode* prevInTask = nullptr;
    LinkNode* nextInTask = nullptr;
    TaskNode* task = nullptr;
    LinkNode* prevInEvent = nullptr;
    LinkNode* nextInEvent = nullptr;
    EventNode* event = nullptr;
};

// A task waiting in a job queue's list.
struct QueuedTaskNode {
    QueuedTaskRecord rec;
    TaskNode* task = nullptr;
    int32_t dataOffset = 0;              // 0 while not stored
    QueuedTaskNode* prev = nullptr;
    QueuedTaskNode* next = nullptr;
};

// A task that was running at the last stop, collected while the data file is loaded.
struct InterruptedTaskNode {
    InterruptedTaskRecord rec;
    int32_t dataOffset = 0;
    InterruptedTaskNode* prev = nullptr;
    InterruptedTaskNode* next = nullptr;
};

// A running session, in gActiveTaskList (newest first; gActiveTaskTail holds the oldest).
struct ActiveTaskRecord {
    TaskNode* task = nullptr;            // none once a delete-when-run task has been removed
    JobQueueNode* jobQueue = nullptr;
    char startStamp[START_STAMP_SIZE] = {};   // "MM/DD/YY HH:MM:SS" (INTL "DD.MM.YY HH.MM.SS")
    int32_t sessionId = 0;
    int32_t processId = 0;
    ActiveTaskRecord* prev = nullptr;
    ActiveTaskRecord* next = nullptr;
    char taskName[NAME_FIELD_SIZE] = {};
    char program[PATH_FIELD_SIZE] = {};
    int32_t independent = 0;             // 1 for an independent session, 0 for a child session
};

// The stored part of every node is its first member, one block of exactly the stored size.
static_assert(std::is_standard_layout_v<TaskNode> && offsetof(TaskNode, rec) == 0);
static_assert(std::is_standard_layout_v<EventNode> && offsetof(EventNode, rec) == 0);
static_assert(std::is_standard_layout_v<JobQueueNode> && offsetof(JobQueueNode, rec) == 0);
static_assert(std::is_standard_layout_v<HolidayNode> && offsetof(HolidayNode, rec) == 0);
static_assert(std::is_standard_layout_v<LinkNode> && offsetof(LinkNode, rec) == 0);
static_assert(std::is_standard_layout_v<QueuedTaskNode> && offsetof(QueuedTaskNode, rec) == 0);
static_assert(std::is_standard_layout_v<InterruptedTaskNode> && offsetof(InterruptedTaskNode, rec) == 0);
