// The list operations: removing links, tasks, job queues and waiting tasks, and copying tasks
// and job queues, with what each leaves in the lists, the counts and the data file.
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "engine/store/data_file.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "tests/engine_datafile/engine_fixture.h"

namespace datafile_test {
namespace {

// Builds small graphs of linked nodes by hand. Tasks, events, links and job queues are counted
// here, next to the call that lists them, while waiting tasks are counted by the list operation
// itself. New nodes go to the head, so the lists run from newest to oldest.
class ListsTest : public EngineTest {
protected:
    TaskNode* AddTask(int32_t id, const char* name) {
        TaskNode* t = NewNode<TaskNode>();
        t->rec = Task(id, name);
        // AddLink raises this count for each link, so it has to start at 0 to match the chain.
        t->rec.linkCount = 0;
        AddTaskAtHead(t);
        ++gTaskCount;
        return t;
    }
    EventNode* AddEvent(int32_t id, const char* name, int32_t resetOnRun = 1) {
        EventNode* e = NewNode<EventNode>();
        e->rec = Event(id, name, EVENT_SIGNAL, resetOnRun);
        AddEventAtHead(e);
        ++gEventCount;
        return e;
    }
    // A link is in three lists at once: gLinkList, its task's chain and its event's chain. The
    // same task and event may be linked more than once, which the tests use to place several links
    // in one chain.
    LinkNode* AddLink(TaskNode* t, EventNode* e, uint8_t state = 1, uint8_t resetOnRun = 1) {
        LinkNode* l = NewNode<LinkNode>();
        l->rec = Link(t->rec.id, e->rec.id, state, resetOnRun);
        AddLinkAtHead(l);
        AddLinkToTaskChain(l, t);
        AddLinkToEventChain(l, e);
        ++t->rec.linkCount;
        ++gLinkCount;
        return l;
    }
    JobQueueNode* AddQueue(int32_t id, const char* name) {
        JobQueueNode* q = NewNode<JobQueueNode>();
        q->rec = JobQueue(id, name);
        AddJobQueueAtHead(q);
        ++gJobQueueCount;
        return q;
    }
    QueuedTaskNode* AddWaiting(JobQueueNode* q, TaskNode* t) {
        QueuedTaskNode* w = NewNode<QueuedTaskNode>();
        // The waiting record carries the task's id and name for the file, while the pointer set
        // next is what ties the node to the task in memory.
        w->rec = Queued(q->rec.id, t->rec.id, FieldText(t->rec.name));
        w->task = t;
        // This call also raises q->waitingTasks and gQueuedTaskCount, so the helper must not count
        // again.
        AddQueuedTaskAtHead(q, w);
        return w;
    }
    ActiveTaskRecord* AddActive(TaskNode* t, JobQueueNode* q) {
        ActiveTaskRecord* a = NewNode<ActiveTaskRecord>();
        a->task = t;
        a->jobQueue = q;
        AddActiveTaskAtHead(a);
        return a;
    }
};

TEST_F(ListsTest, DeletingALinkThatHeadsBothChainsMovesBothHeadsAndFreesItsRecord) {
    OpenData();
    // The header has to be in the file before a record is written behind it.
    ASSERT_EQ(WriteDataFileHeader(), 0);
    TaskNode* t = AddTask(1, "T1");
    EventNode* e = AddEvent(1, "E1");
    EventNode* e2 = AddEvent(2, "E2");
    // After the three calls the task's chain is newest, other, older and the event's chain is
    // newest, older. Deleting newest therefore has to move the two heads to different links.
    LinkNode* older = AddLink(t, e);
    LinkNode* other = AddLink(t, e2);
    LinkNode* newest = AddLink(t, e);
    ASSERT_EQ(WriteNodeRecord(*newest), 0);
    // The offset is read before the deletion, so that the checks below do not depend on the node
    // still being there.
    const int32_t at = newest->dataOffset;

    DeleteTaskEventLink(newest);
    EXPECT_EQ(gLinkList, other);
    EXPECT_EQ(t->firstLink, other);
    EXPECT_EQ(other->prevInTask, nullptr);
    EXPECT_EQ(e->firstLink, older);
    EXPECT_EQ(older->prevInEvent, nullptr);
    EXPECT_EQ(gLinkCount, 3);   // the caller's
    const Bytes file = FileBytes();
    // dataOffset points at the data, behind an 8-byte prefix that starts with the kind. The freed
    // record keeps its place in the file: its kind becomes 'F' and its 12 data bytes become
    // blanks.
    EXPECT_EQ(file[static_cast<size_t>(at) - 8], 'F');
    EXPECT_EQ(Bytes(file.begin() + at, file.end()), Bytes(12, ' '));
    EXPECT_TRUE(Logged("Event E1 Removed from Task T1"));

    // A link never written leaves the file alone; the last link of a chain leaves it empty.
    DeleteTaskEventLink(other);
    EXPECT_EQ(e2->firstLink, nullptr);
    EXPECT_EQ(FileBytes(), file);
    DeleteTaskEventLink(older);
    EXPECT_EQ(t->firstLink, nullptr);
    EXPECT_EQ(e->firstLink, nullptr);
    EXPECT_EQ(gLinkList, nullptr);
}

// Links, waiting tasks and running records all point at a task, so RemoveTask has to deal with
// each before the node can be freed. The second task has one of each as well, to show that only
// the removed task's are touched.
TEST_F(ListsTest, RemovingATaskLeavesNothingThatReachesIt) {
    TaskNode* older = AddTask(1, "Older");
    TaskNode* t = AddTask(2, "Gone");
    EventNode* e = AddEvent(1, "E1");
    AddLink(t, e);
    AddLink(t, e);
    LinkNode* kept = AddLink(older, e);
    JobQueueNode* q = AddQueue(1, "Q1");
    QueuedTaskNode* waitingOlder = AddWaiting(q, older);
    AddWaiting(q, t);
    AddWaiting(q, t);
    ActiveTaskRecord* running = AddActive(t, q);
    ActiveTaskRecord* runningOlder = AddActive(older, q);

    RemoveTask(t);
    EXPECT_EQ(gTaskList, older);   // the head moved on
    EXPECT_EQ(older->prev, nullptr);
    // RemoveTask lowers the link count itself, from 3 to 1, unlike DeleteTaskEventLink, which
    // leaves it to the caller.
    EXPECT_EQ(gLinkCount, 1);
    EXPECT_EQ(gLinkList, kept);
    EXPECT_EQ(e->firstLink, kept);
    EXPECT_EQ(gQueuedTaskCount, 1);
    EXPECT_EQ(q->waitingTasks, 1);
    EXPECT_EQ(q->firstWaiting, waitingOlder);
    // The running record outlives its task and only loses the pointer, so code that walks the
    // active tasks must expect a null task.
    EXPECT_EQ(running->task, nullptr);
    EXPECT_EQ(runningOlder->task, older);
    // RemoveTask only unlinks. Freeing the node and lowering gTaskCount are the caller's part, and
    // freeing must come second.
    FreeNode(t);
    --gTaskCount;

    // Removing the last task covers the empty list: the head has to become null.
    RemoveTask(older);
    EXPECT_EQ(gTaskList, nullptr);
    FreeNode(older);
    --gTaskCount;
}

TEST_F(ListsTest, ACopiedTaskHasItsOwnResetLinksThatTakeTheirEventsResetOnRun) {
    TaskNode* source = AddTask(4, "Source");
    EventNode* e0 = AddEvent(1, "Zero", 0);
    EventNode* e1 = AddEvent(2, "One", 1);
    EventNode* e5 = AddEvent(3, "Five", 5);
    // The flags of these links are the opposite of their events' settings: 1 against 0, then 0
    // against 1 and 5. A copy that took the flag from the source link would therefore give the
    // wrong result each time.
    AddLink(source, e0, 1, 1);
    AddLink(source, e1, 1, 0);
    AddLink(source, e5, 1, 0);
    // These values belong to the running source and its place in the file. A copy that kept the
    // offset would point at the source's record.
    source->busy = 1;
    source->runningInstances = 2;
    source->dataOffset = 500;

    TaskNode* copy = nullptr;
    ASSERT_EQ(CopyTask(source, &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rec.id, 0);
    EXPECT_EQ(FieldText(copy->rec.name), "Source");
    EXPECT_EQ(copy->busy, 0);
    EXPECT_EQ(copy->runningInstances, 0);
    EXPECT_EQ(copy->dataOffset, 0);
    EXPECT_EQ(copy->prev, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(gTaskList, source);   // the copy is not in the list
    // CopyTask counts the links it makes: three of the source and three of the copy.
    EXPECT_EQ(gLinkCount, 6);
    EXPECT_EQ(copy->rec.linkCount, 3);

    // The source's chain runs Five, One, Zero (newest first); the copy's in reverse.
    std::vector<std::pair<int32_t, int>> got;
    for (LinkNode* l = copy->firstLink; l; l = l->nextInTask) {
        EXPECT_EQ(l->rec.state, 0);
        EXPECT_EQ(l->rec.taskId, 0);
        EXPECT_EQ(l->dataOffset, 0);
        EXPECT_EQ(l->task, copy);
        got.emplace_back(l->rec.eventId, l->rec.resetOnRun);
    }
    // The events' values 0, 1 and 5 become 0, 1 and 1: any value other than 0 sets the flag. The
    // order is reversed because the source's chain is walked from its head and each new link goes
    // to the head of the copy's chain.
    const std::vector<std::pair<int32_t, int>> want = {{1, 0}, {2, 1}, {3, 1}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(e5->firstLink->task, copy);   // at the head of its event's chain too

    TaskNode* blank = nullptr;
    ASSERT_EQ(CopyTask(nullptr, &blank), 0);
    EXPECT_NE(blank, nullptr);
    EXPECT_EQ(CopyTask(source, &source), -87);   // a copy onto itself

    // The copy is in no task list, but its links are in gLinkList and in the events' chains, so
    // they have to go before the node is freed. Each deletion moves firstLink on, which ends the
    // loop.
    while (copy->firstLink) {
        DeleteTaskEventLink(copy->firstLink);
        --gLinkCount;
    }
    FreeNode(copy);
    FreeNode(blank);
}

TEST_F(ListsTest, RemovingAJobQueueReleasesItsWaitingTasksAndClearsItsRunningRecords) {
    TaskNode* t = AddTask(1, "T1");
    JobQueueNode* other = AddQueue(2, "Other");
    JobQueueNode* q = AddQueue(1, "Q1");
    AddWaiting(other, t);
    for (int i = 0; i < 3; ++i) AddWaiting(q, t);
    ActiveTaskRecord* running = AddActive(t, q);
    ASSERT_EQ(gQueuedTaskCount, 4);

    JobQueueNode* copy = nullptr;
    // The queue is made to look open and busy, with three tasks waiting, so that the zeros checked
    // in the copy cannot come from an idle source.
    q->open = 1;
    q->runningTasks = 1;
    ASSERT_EQ(CopyJobQueue(q, &copy), 0);
    EXPECT_EQ(copy->rec.id, 0);
    EXPECT_EQ(FieldText(copy->rec.name), "Q1");
    EXPECT_EQ(copy->firstWaiting, nullptr);
    EXPECT_EQ(copy->waitingTasks + copy->runningTasks + copy->open, 0);
    FreeNode(copy);

    RemoveJobQueue(q);
    EXPECT_EQ(gJobQueueList, other);
    // Of the four waiting tasks the three of this queue are gone, and the one in the other queue
    // stays counted.
    EXPECT_EQ(gQueuedTaskCount, 1);
    EXPECT_EQ(q->firstWaiting, nullptr);
    // As with a removed task, the running record stays and loses only its pointer to the queue.
    EXPECT_EQ(running->jobQueue, nullptr);
    FreeNode(q);
    --gJobQueueCount;
}

TEST_F(ListsTest, RemovingAWaitingTaskKeepsTheRestInOrder) {
    TaskNode* t = AddTask(1, "T1");
    JobQueueNode* q = AddQueue(1, "Q1");
    QueuedTaskNode* oldest = AddWaiting(q, t);
    QueuedTaskNode* middle = AddWaiting(q, t);
    QueuedTaskNode* newest = AddWaiting(q, t);

    // The queue runs newest, middle, oldest. Taking the middle one must join its neighbours in
    // both directions, and taking the head afterwards must move firstWaiting and clear the new
    // head's prev.
    RemoveQueuedTask(q, middle);
    EXPECT_EQ(q->firstWaiting, newest);
    EXPECT_EQ(newest->next, oldest);
    EXPECT_EQ(oldest->prev, newest);
    RemoveQueuedTask(q, newest);
    EXPECT_EQ(q->firstWaiting, oldest);
    EXPECT_EQ(oldest->prev, nullptr);
    EXPECT_EQ(q->waitingTasks, 1);
    EXPECT_EQ(gQueuedTaskCount, 1);
}

TEST_F(ListsTest, FreeingAllListsEmptiesEveryListAndCount) {
    TaskNode* t = AddTask(1, "T1");
    EventNode* e = AddEvent(1, "E1");
    AddLink(t, e);
    JobQueueNode* q = AddQueue(1, "Q1");
    AddWaiting(q, t);
    AddActive(t, q);
    HolidayNode* h = NewNode<HolidayNode>();
    AddHolidayAtHead(h);
    ++gHolidayCount;
    gMaxTaskId = 1;

    FreeAllLists();
    EXPECT_EQ(gTaskList, nullptr);
    EXPECT_EQ(gEventList, nullptr);
    EXPECT_EQ(gLinkList, nullptr);
    EXPECT_EQ(gJobQueueList, nullptr);
    EXPECT_EQ(gHolidayList, nullptr);
    EXPECT_EQ(gActiveTaskList, nullptr);
    EXPECT_EQ(gActiveTaskTail, nullptr);
    EXPECT_EQ(gTaskCount + gEventCount + gLinkCount + gJobQueueCount + gHolidayCount + gQueuedTaskCount, 0);
    // The highest task id is not a count of what is listed, so freeing the lists leaves it alone.
    EXPECT_EQ(gMaxTaskId, 1);
}

// A name is cut to 12 characters both when it is stored and when it is looked up, so
// "NightlyBackupX" finds the task named "NightlyBackup". Within those characters the case and the
// full length must match: "Night" does not find "Nightly".
TEST_F(ListsTest, NamesAreFoundExactlyByAtMostTwelveCharacters) {
    AddTask(1, "Nightly");
    AddTask(2, "NightlyBackup");   // stored as "NightlyBacku"
    EXPECT_EQ(FindTaskByName("Nightly")->rec.id, 1);
    EXPECT_EQ(FindTaskByName("NightlyBacku")->rec.id, 2);
    EXPECT_EQ(FindTaskByName("NightlyBackupX")->rec.id, 2);
    EXPECT_EQ(FindTaskByName("nightly"), nullptr);
    EXPECT_EQ(FindTaskByName("Night"), nullptr);
}

// The array the clock tick walks holds the tasks of gTaskList in its order, read from its tail,
// through adds, removals (enough to pack the array) and a free of every list.
TEST_F(ListsTest, TheTickOrderIsTheTaskListFromItsHead) {
    const auto expectListOrder = [](const char* when) {
        std::vector<TaskNode*> walked;
        for (TaskNode* t = gTaskList; t != nullptr; t = t->next) walked.push_back(t);
        std::vector<TaskNode*> ordered;
        const std::span<TaskNode* const> order = TaskListOrder();
        // The newest task is at the end of the array and at the head of the list, so the array is
        // read backwards. A removed task may leave a null entry until the array is packed, and
        // those are skipped. Counting with left - 1 keeps the unsigned index from going below 0.
        for (std::size_t left = order.size(); left > 0; --left) {
            if (order[left - 1] != nullptr) ordered.push_back(order[left - 1]);
        }
        EXPECT_EQ(ordered, walked) << when;
    };
    std::vector<TaskNode*> tasks;
    for (int32_t id = 1; id <= 9; ++id) tasks.push_back(AddTask(id, ("T" + std::to_string(id)).c_str()));
    expectListOrder("after the adds");
    // Index 8 is T9, the head of the list, and index 0 is T1, its tail; the others come from
    // between or from the tail as it then stands. T8, T6 and T4 remain, and the two adds that
    // follow must come before them.
    for (const int i : {8, 0, 4, 2, 6, 1}) {
        RemoveTask(tasks[i]);
        --gTaskCount;
        FreeNode(tasks[i]);
        expectListOrder("after a removal");
    }
    AddTask(10, "T10");
    AddTask(11, "T11");
    expectListOrder("after adds among the removed");
    FreeAllLists();
    EXPECT_TRUE(TaskListOrder().empty());
}

// Task nodes are given back to the arena they came from, and a task node made by AllocMemory
// goes back to the heap, never into the arena's hands.
TEST_F(ListsTest, TaskNodeMemoryGoesBackWhereItCameFrom) {
    TaskNode* fromArena = NewNode<TaskNode>();
    ASSERT_NE(fromArena, nullptr);
    FreeNode(fromArena);
    TaskNode* again = NewNode<TaskNode>();
    // A freed node is the next one handed out. The last check relies on this: a heap block wrongly
    // given to the arena would come back in the same way.
    EXPECT_EQ(again, fromArena);
    void* block = AllocMemory(sizeof(TaskNode));
    ASSERT_NE(block, nullptr);
    // The block is raw memory, so the node is constructed in place before FreeNode receives it as
    // a TaskNode.
    auto* fromHeap = new (block) TaskNode{};
    FreeNode(fromHeap);
    TaskNode* next = NewNode<TaskNode>();
    EXPECT_NE(next, fromHeap);
    FreeNode(next);
    FreeNode(again);
}

}  // namespace
}  // namespace datafile_test
