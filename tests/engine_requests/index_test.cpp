// Tasks, events and job queues are found by name and id through the index kept with their
// lists: after adds, renames (as the notebooks and the Events dialog save them), modifies,
// deletes and a load of QEL.DAT, a lookup gives what a walk from the list's head gives, links
// are found through their task and event, and nothing of a removed task stays reachable.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/state/engine_state.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"
#include "tests/engine_requests/requests_fixture.h"

namespace requests_test {
namespace {

// The first node from the head whose name (at most 12 characters) or id matches: what the
// index must give.
template <typename Node>
const Node* WalkByName(const Node* head, std::string_view name) {
    for (const Node* n = head; n != nullptr; n = n->next) {
        // Both sides are cut to NAME_MAX_LENGTH, so a longer name given to the lookup matches on
        // its first 12 characters.
        if (FieldText(n->rec.name).substr(0, NAME_MAX_LENGTH) == name.substr(0, NAME_MAX_LENGTH)) return n;
    }
    return nullptr;
}

// The counterpart for ids, with the same rule that the first match from the head counts.
template <typename Node>
const Node* WalkById(const Node* head, int32_t id) {
    for (const Node* n = head; n != nullptr; n = n->next) {
        if (n->rec.id == id) return n;
    }
    return nullptr;
}

// Every listed task, event and job queue is found by its name and id as a walk finds it.
template <typename Node>
::testing::AssertionResult Agrees(const char* kind, const Node* head, Node* (*byName)(std::string_view),
                                  Node* (*byId)(int32_t)) {
    // Goes from the list to the index, so it shows a node that the index misses or takes for
    // another. An entry left behind for a removed node does not show here; the names a step lists
    // as gone cover that.
    for (const Node* n = head; n != nullptr; n = n->next) {
        const std::string name(FieldText(n->rec.name));
        // Compares addresses, not contents. Where two nodes share a name, the walk gives the one
        // nearer the head for both, and so must the index.
        if (byName(name) != WalkByName(head, name)) return ::testing::AssertionFailure() << kind << " " << name << " by name";
        if (byId(n->rec.id) != WalkById(head, n->rec.id)) return ::testing::AssertionFailure() << kind << " " << name << " by id";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IndexAgreesWithLists() {
    // Held over all three checks, so the lists cannot change between a walk and its lookup. The
    // mutex is recursive, so a lookup that locks it again on this thread does not block.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // The first disagreement is returned as it is, with the kind and name that caused it.
    if (auto r = Agrees("task", gTaskList, &FindTaskByName, &FindTaskById); !r) return r;
    if (auto r = Agrees("event", gEventList, &FindEventByName, &FindEventById); !r) return r;
    return Agrees("job queue", gJobQueueList, &FindJobQueueByName, &FindJobQueueById);
}

class IndexTest : public RequestsTest {
protected:
    void SetUp() override {
        RequestsTest::SetUp();
        // A fatal failure in the base SetUp just returns from it, so it has to be asked for before
        // a request is served.
        if (HasFatalFailure()) return;
        // The queue that AddTask names unless told otherwise; without it these adds would be
        // refused with RC_JOB_QUEUE_NOT_FOUND.
        ASSERT_EQ(Serve(REQ_ADD_JOB_QUEUE, NewQueue("Default")), 0);
    }
    int32_t AddTask(std::string_view name, std::string_view queue = "Default") {
        TaskData task = NewTask(name, program_);
        Put(task.jobQueueName, queue);
        return Serve(REQ_ADD_TASK, task);
    }
    int32_t MoveTask(std::string_view name, std::string_view queue) {
        TaskData task = NewTask(name, program_);
        Put(task.jobQueueName, queue);
        // Marks the queue name as a field to change; the request carries a whole task record.
        task.changeFlags.jobQueueName = 1;
        return Serve(REQ_MODIFY_TASK, task);
    }
    // A rename as the notebooks and the Events dialog save one: the listed record written
    // with a new name.
    template <typename Node, typename Modify>
    static int32_t Rename(Node* node, std::string_view to, int32_t notFound, Modify modify) {
        // A name that is not listed gives the caller's code and not a crash, so a step of the
        // table can fail with a readable result.
        if (node == nullptr) return notFound;
        // The change is made in a copy, because modify is given both the node and the new record.
        // Written into the node first, the old name would be lost before the index could let go of
        // it.
        auto rec = node->rec;
        SetFieldText(rec.name, to);
        return modify(node, rec);
    }
    int32_t RenameTask(std::string_view from, std::string_view to) {
        return Rename(FindTaskByName(from), to, RC_TASK_NOT_DEFINED, [](TaskNode* task, const TaskRecord& rec) {
            return ModifyTaskDefinition(task, rec, ChangeSource::Dialog);
        });
    }
    int32_t RenameQueue(std::string_view from, std::string_view to) {
        return Rename(FindJobQueueByName(from), to, RC_JOBQ_NOT_DEFINED, [](JobQueueNode* queue, const JobQueueRecord& rec) {
            return ModifyJobQueueDefinition(queue, rec, ChangeSource::Dialog);
        });
    }
    int32_t RenameEvent(std::string_view from, std::string_view to) {
        return Rename(FindEventByName(from), to, RC_EVENT_NOT_FOUND, [](EventNode* event, const EventRecord& rec) {
            return ModifyEventDefinition(event, rec, nullptr);
        });
    }
    // A Job Termination event as the Events dialog makes it and changes it.
    int32_t WatchTask(std::string_view eventName, std::string_view taskName) {
        const TaskNode* task = FindTaskByName(taskName);
        if (task == nullptr) return RC_TASK_NOT_DEFINED;
        EventRecord rec{};
        // Starts from the listed record if there is one, so a change keeps the event's id and
        // other fields. A new event starts from zeros.
        if (EventNode* event = FindEventByName(eventName)) rec = event->rec;
        SetFieldText(rec.name, eventName);
        rec.type = EVENT_JOB_TERMINATION;
        // The event refers to its task by id, so the task must be listed before the event is
        // saved.
        rec.taskId = task->rec.id;
        rec.highReturnCode = 99;
        if (EventNode* event = FindEventByName(eventName)) return ModifyEventDefinition(event, rec, nullptr);
        return AddEventDefinition(rec, ChangeSource::Dialog, nullptr, nullptr);
    }
};

// "T:NAME" a task, "Q:NAME" a job queue, "E:NAME" an event.
bool Found(const std::string& what) {
    // Taken for the single lookup and released on return; the pointer is compared with null inside
    // it and never handed out.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Skips the letter and the colon, so the text must have at least two characters.
    const std::string name = what.substr(2);
    switch (what[0]) {
    case 'T': return FindTaskByName(name) != nullptr;
    case 'Q': return FindJobQueueByName(name) != nullptr;
    default: return FindEventByName(name) != nullptr;
    }
}

TEST_F(IndexTest, LookupsFollowAddsRenamesModifiesDeletesAndTheLoad) {
    // One request or save with the result it must give, then the names that must be found and
    // those that must not be. The action is stored as a function so that it runs in its turn and
    // not while the table is built.
    struct Step {
        const char* what;
        std::function<int32_t()> act;
        int32_t rc;
        std::vector<std::string> found;
        std::vector<std::string> gone;
    };
    // The steps build on each other, so their order matters. ALPHA becomes GAMMA and a second
    // ALPHA is added; GAMMA's stay in Night is what keeps that queue from being removed. Tasks
    // refer to their queue by id, so they still hold it after Default has become Main, while an
    // add that names Default is refused.
    const Step steps[] = {
        {"add", [&] { return AddTask("ALPHA"); }, 0, {"T:ALPHA", "Q:Default"}, {"T:BETA"}},
        {"add a name again", [&] { return AddTask("ALPHA"); }, RC_DUPLICATE_TASK, {"T:ALPHA"}, {}},
        {"add another", [&] { return AddTask("BETA"); }, 0, {"T:ALPHA", "T:BETA"}, {}},
        {"rename a task", [&] { return RenameTask("ALPHA", "GAMMA"); }, 0, {"T:GAMMA", "T:BETA"}, {"T:ALPHA"}},
        {"the old name is free", [&] { return AddTask("ALPHA"); }, 0, {"T:ALPHA", "T:GAMMA"}, {}},
        {"the new name is taken", [&] { return AddTask("GAMMA"); }, RC_DUPLICATE_TASK, {}, {}},
        {"add a queue", [&] { return Serve(REQ_ADD_JOB_QUEUE, NewQueue("Night")); }, 0, {"Q:Night"}, {}},
        {"move a task to it", [&] { return MoveTask("GAMMA", "Night"); }, 0, {}, {}},
        {"a queue a task names stays", [&] { return ServeName(REQ_REMOVE_JOB_QUEUE, "Night"); }, RC_JOB_QUEUE_IN_USE,
         {"Q:Night"}, {}},
        {"move it back", [&] { return MoveTask("GAMMA", "Default"); }, 0, {}, {}},
        {"the queue goes", [&] { return ServeName(REQ_REMOVE_JOB_QUEUE, "Night"); }, 0, {}, {"Q:Night"}},
        {"rename a queue", [&] { return RenameQueue("Default", "Main"); }, 0, {"Q:Main"}, {"Q:Default"}},
        {"its old name finds nothing", [&] { return AddTask("DELTA"); }, RC_JOB_QUEUE_NOT_FOUND, {}, {"T:DELTA"}},
        {"the tasks keep it", [&] { return ServeName(REQ_REMOVE_JOB_QUEUE, "Main"); }, RC_JOB_QUEUE_IN_USE, {}, {}},
        {"add an event", [&] { return Serve(REQ_ADD_EVENT, NewEvent("EV", 'S')); }, 0, {"E:EV"}, {}},
        {"rename an event", [&] { return RenameEvent("EV", "EV2"); }, 0, {"E:EV2"}, {"E:EV"}},
        {"its old name is free", [&] { return Serve(REQ_ADD_EVENT, NewEvent("EV", 'S')); }, 0, {"E:EV", "E:EV2"}, {}},
        {"delete", [&] { return ServeName(REQ_REMOVE_TASK, "BETA"); }, 0, {"T:ALPHA", "T:GAMMA"}, {"T:BETA"}},
        {"delete it again", [&] { return ServeName(REQ_REMOVE_TASK, "BETA"); }, RC_TASK_NOT_DEFINED, {}, {}},
        {"a deleted name is free", [&] { return AddTask("BETA", "Main"); }, 0, {"T:BETA"}, {}},
        {"and goes again", [&] { return ServeName(REQ_REMOVE_TASK, "BETA"); }, 0, {}, {"T:BETA"}},
        {"load", [&] { return Reload(); }, 0, {"T:ALPHA", "T:GAMMA", "Q:Main", "E:EV", "E:EV2"},
         {"T:BETA", "Q:Default", "Q:Night"}},
        {"after the load: a name taken", [&] { return AddTask("GAMMA"); }, RC_DUPLICATE_TASK, {}, {}},
        {"a renamed task found", [&] { return MoveTask("GAMMA", "Main"); }, 0, {}, {}},
        {"a renamed event found", [&] { return ServeName(REQ_REMOVE_EVENT, "EV2"); }, 0, {"E:EV"}, {"E:EV2"}},
        {"a queue added", [&] { return Serve(REQ_ADD_JOB_QUEUE, NewQueue("Default")); }, 0, {"Q:Default"}, {}},
        {"a task added", [&] { return AddTask("BETA"); }, 0, {"T:BETA"}, {}},
        {"a task deleted", [&] { return ServeName(REQ_REMOVE_TASK, "ALPHA"); }, 0, {}, {"T:ALPHA"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.act(), step.rc);
        for (const std::string& name : step.found) EXPECT_TRUE(Found(name)) << name;
        for (const std::string& name : step.gone) EXPECT_FALSE(Found(name)) << name;
        // Run after refused steps as well, since a refusal must leave lists and index as they
        // were.
        EXPECT_TRUE(IndexAgreesWithLists());
    }
    // ALPHA, BETA and the second ALPHA make three; BETA goes, comes back and goes again, which
    // leaves two. After the load BETA is added and ALPHA deleted, so GAMMA and BETA remain.
    EXPECT_EQ(gTaskCount, 2);
    EXPECT_EQ(FindTaskById(FindTaskByName("GAMMA")->rec.id), FindTaskByName("GAMMA"));
}

TEST_F(IndexTest, ADeletedTaskLeavesNoLinkReachableThroughItsEvent) {
    ASSERT_EQ(Serve(REQ_ADD_EVENT, NewEvent("GO", 'S')), 0);
    for (const char* name : {"ONE", "TWO", "THREE"}) {
        ASSERT_EQ(AddTask(name), 0);
        ASSERT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink(name, "GO")), 0);
    }
    // TWO was linked between the others, so its link has to come out of the middle of the event's
    // chain, with the neighbours joined.
    ASSERT_EQ(ServeName(REQ_REMOVE_TASK, "TWO"), 0);

    // Stays valid up to the event's removal further down and must not be used after it.
    EventNode* go = FindEventByName("GO");
    std::vector<std::string> linked;
    for (const LinkNode* link = go->firstLink; link != nullptr; link = link->nextInEvent) {
        // Fatal, because the next lines read through the pointer.
        ASSERT_NE(link->task, nullptr);
        EXPECT_EQ(FindTaskByName(FieldText(link->task->rec.name)), link->task);
        linked.emplace_back(FieldText(link->task->rec.name));
    }
    // New links go to the head of the event's chain, so it runs from THREE to ONE.
    EXPECT_EQ(linked, (std::vector<std::string>{"THREE", "ONE"}));
    EXPECT_EQ(gLinkCount, 2);
    // The deleted task's signal is answered as a missing link, not as a missing task.
    EXPECT_EQ(ServeSignal(SIGNAL_TASK_EVENT, "TWO", "GO"), RC_LINK_NOT_DEFINED);
    EXPECT_EQ(ServeSignal(SIGNAL_TASK_EVENT, "THREE", "GO"), 0);
    // The signal has set the state of the link, which is reached here from the task's side.
    EXPECT_EQ(FindTaskByName("THREE")->firstLink->rec.state, 1);

    // A new task of the old name has no link, until it gets one of its own.
    ASSERT_EQ(AddTask("TWO"), 0);
    EXPECT_EQ(FindTaskEventLink(FindTaskByName("TWO"), go), nullptr);
    EXPECT_EQ(Serve(REQ_REMOVE_TASK_EVENT_LINK, NewLink("TWO", "GO")), RC_LINK_NOT_DEFINED);
    EXPECT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("TWO", "GO")), 0);
    EXPECT_EQ(Serve(REQ_ADD_TASK_EVENT_LINK, NewLink("TWO", "GO")), RC_LINK_EXISTS);

    // The event's removal takes every link: no task keeps one.
    ASSERT_EQ(ServeName(REQ_REMOVE_EVENT, "GO"), 0);
    // Walks the tasks' own chains, as the removal has to clear each link from both sides and bring
    // the stored linkCount down with it.
    for (const TaskNode* task = gTaskList; task != nullptr; task = task->next) {
        EXPECT_EQ(task->firstLink, nullptr) << FieldText(task->rec.name);
        EXPECT_EQ(task->rec.linkCount, 0);
    }
    EXPECT_EQ(gLinkCount, 0);
    // The load shows that the links are gone from the data file too, and not just from memory.
    ASSERT_EQ(Reload(), 0);
    EXPECT_EQ(gLinkCount, 0);
    EXPECT_TRUE(IndexAgreesWithLists());
}

TEST_F(IndexTest, AWatchedTaskStaysUntilItsEventWatchesAnotherOrGoes) {
    ASSERT_EQ(AddTask("FIRST"), 0);
    ASSERT_EQ(AddTask("SECOND"), 0);
    ASSERT_EQ(WatchTask("END", "FIRST"), 0);
    // A Job Termination event holds the task's id, so removing the task would leave the event with
    // nothing to watch.
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "FIRST"), RC_TASK_IS_DEPENDENCY);
    // END is listed by now, so this changes the event instead of adding one. FIRST is thereby
    // released and SECOND held.
    ASSERT_EQ(WatchTask("END", "SECOND"), 0);
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "SECOND"), RC_TASK_IS_DEPENDENCY);
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "FIRST"), 0);
    ASSERT_EQ(Reload(), 0);
    // The refusal after a load shows that the dependency is built again from the stored event.
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "SECOND"), RC_TASK_IS_DEPENDENCY);
    ASSERT_EQ(ServeName(REQ_REMOVE_EVENT, "END"), 0);
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "SECOND"), 0);
}

TEST_F(IndexTest, OfTwoRecordsOfOneNameTheNewerIsFoundAndARenameKeepsTheOrder) {
    // Two tasks of one name can only come from a data file: the add of a request refuses the
    // second, the notebook's save does not look.
    for (int i = 0; i < 2; ++i) {
        TaskNode* task = NewNode<TaskNode>();
        ASSERT_NE(task, nullptr);
        SetFieldText(task->rec.name, "TWIN");
        task->rec.jobQueueId = FindJobQueueByName("Default")->rec.id;
        ASSERT_EQ(AddTaskDefinition(task, ChangeSource::Dialog), 0);
    }
    // Replaces the nodes in memory, so pointers are looked up after it and none from the loop
    // above is kept.
    ASSERT_EQ(Reload(), 0);
    TaskNode* newer = FindTaskByName("TWIN");
    ASSERT_NE(newer, nullptr);
    // The newer record is at the head of the list, which is why a walk meets it first. No other
    // task exists, so the next node is the older one.
    EXPECT_EQ(newer, gTaskList);
    TaskNode* older = newer->next;
    // The newer one renamed away and back is still the newer one.
    ASSERT_EQ(RenameTask("TWIN", "ONCE"), 0);
    EXPECT_EQ(FindTaskByName("ONCE"), newer);
    // With the newer one under another name, the older must come into view: the index may not
    // forget it while it is hidden.
    EXPECT_EQ(FindTaskByName("TWIN"), older);
    ASSERT_EQ(RenameTask("ONCE", "TWIN"), 0);
    // An index that put a returning name behind its equals would give the older task here and part
    // from the list, whose order a rename does not change.
    EXPECT_EQ(FindTaskByName("TWIN"), newer);
    EXPECT_TRUE(IndexAgreesWithLists());
    // The removal by name takes the task that the lookup finds, the newer, and the older one takes
    // its place. The second removal then leaves the name with no task.
    ASSERT_EQ(ServeName(REQ_REMOVE_TASK, "TWIN"), 0);
    EXPECT_EQ(FindTaskByName("TWIN"), older);
    ASSERT_EQ(ServeName(REQ_REMOVE_TASK, "TWIN"), 0);
    EXPECT_EQ(FindTaskByName("TWIN"), nullptr);
    EXPECT_TRUE(IndexAgreesWithLists());
}

}  // namespace
}  // namespace requests_test
