// The list fillers over real in-memory lists: ascending text order whatever the order of the
// nodes, each line carrying its node, the independent-session filter, waiting entries of one
// task twice, an empty list; and the list box subclass: the open gesture gives command 550,
// Ctrl+PageDown reaches the dialog instead of scrolling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/state/engine_state_reset.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "platform/pm/qel_dialog.h"
#include "ui/controls/list_fillers.h"

namespace {

constexpr int kList = 460;
using Lines = std::vector<std::string>;

// A node from the engine's allocator (a failed allocation ends the test program).
template <class Node>
Node* Make() {
    Node* node = NewNode<Node>();
    if (node == nullptr) {
        std::abort();
    }
    return node;
}

// Stands in for a notebook page and records what the list box passes on: command notifications in
// commands, and key presses the list did not keep in keys.
class ListDialog : public QelPage {
public:
    ListDialog() {
        auto* layout = new QVBoxLayout(this);
        auto* list = new QListWidget(this);
        layout->addWidget(list);
        RegisterControl(kList, list);
    }
    std::vector<int> commands;
    std::vector<int> keys;

protected:
    // Other notification codes are dropped, so commands can be compared exactly.
    void ControlNotified(int id, int code) override {
        if (code == CMD_COMMAND) {
            commands.push_back(id);
        }
    }
    // The base class is not called, so a key that gets here is recorded and goes no further.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class ListFillers : public testing::Test {
protected:
    // The lists are engine-wide state, so they are reset on both sides of a test and no nodes pass
    // from one test to the next.
    void SetUp() override { ResetEngineState(); }
    void TearDown() override { ResetEngineState(); }

    // Links at the head, so the engine's list runs in the reverse order of the calls. gTaskCount
    // is raised here beside the insertion to keep it in step.
    TaskNode* AddTask(const char* name, bool independent) {
        auto* task = Make<TaskNode>();
        SetFieldText(task->rec.name, name);
        if (independent) {
            task->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
        }
        AddTaskAtHead(task);
        ++gTaskCount;
        return task;
    }
    Lines Shown() {
        std::vector<std::string> lines;
        for (int i = 0; i < dialog.ListCount(kList); ++i) {
            lines.push_back(dialog.ListItemText(kList, i));
        }
        return lines;
    }
    ListDialog dialog;
};

TEST_F(ListFillers, TasksInTextOrderWithTheirNodesWhateverTheListOrder) {
    // Two insertion orders of the same names give the same lines.
    for (const Lines& order : {Lines{"PAYROLL", "BACKUP", "CLEANUP"}, Lines{"CLEANUP", "PAYROLL", "BACKUP"}}) {
        // From here until the next fill the list box still holds handles to freed nodes, so they
        // must not be followed before it.
        FreeAllLists();
        std::vector<TaskNode*> nodes;
        for (const std::string& name : order) {
            nodes.push_back(AddTask(name.c_str(), false));
        }
        EXPECT_EQ(FillTaskListBox(kList, dialog, false), 3);
        EXPECT_EQ(Shown(), (Lines{"BACKUP", "CLEANUP", "PAYROLL"}));
        for (int i = 0; i < 3; ++i) {
            // Comparing the node's own name with the line shows that each handle moved with its
            // text during sorting.
            const auto* task = reinterpret_cast<const TaskNode*>(dialog.ListItemHandle(kList, i));
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(std::string(FieldText(task->rec.name)), dialog.ListItemText(kList, i));
        }
        // Filling leaves no line selected.
        EXPECT_EQ(dialog.ListSelectedIndex(kList), -1);
    }
}

TEST_F(ListFillers, IndependentSessionFilter) {
    AddTask("IND1", true);
    AddTask("CHILD", false);
    AddTask("IND2", true);
    EXPECT_EQ(FillTaskListBox(kList, dialog, false), 3);
    // With true, the independent tasks are left out. A fill replaces the earlier lines: the result
    // is 1, not 3 plus 1.
    EXPECT_EQ(FillTaskListBox(kList, dialog, true), 1);
    EXPECT_EQ(Shown(), Lines{"CHILD"});
    FreeAllLists();
    AddTask("IND1", true);
    AddTask("IND2", true);
    EXPECT_EQ(FillTaskListBox(kList, dialog, true), 0);   // every task independent: empty
}

TEST_F(ListFillers, QueuesEventsAndWaitingEntries) {
    auto* later = Make<JobQueueNode>();
    SetFieldText(later->rec.name, "NIGHT");
    AddJobQueueAtHead(later);
    auto* queue = Make<JobQueueNode>();
    SetFieldText(queue->rec.name, "DAY");
    AddJobQueueAtHead(queue);
    EXPECT_EQ(FillJobQueueListBox(kList, dialog), 2);
    EXPECT_EQ(Shown(), (Lines{"DAY", "NIGHT"}));

    for (const char* name : {"ZETA", "ALPHA"}) {
        auto* event = Make<EventNode>();
        SetFieldText(event->rec.name, name);
        AddEventAtHead(event);
    }
    EXPECT_EQ(FillEventListBox(kList, dialog), 2);
    EXPECT_EQ(Shown(), (Lines{"ALPHA", "ZETA"}));

    std::vector<QueuedTaskNode*> entries;
    for (const char* name : {"TASKB", "TASKA", "TASKB"}) {
        auto* entry = Make<QueuedTaskNode>();
        SetFieldText(entry->rec.name, name);
        AddQueuedTaskAtHead(queue, entry);
        entries.push_back(entry);
    }
    EXPECT_EQ(FillQueuedTaskListBox(queue, kList, dialog), 3);
    EXPECT_EQ(Shown(), (Lines{"TASKA", "TASKB", "TASKB"}));
    // Equal names still stand for separate nodes, so a chosen line must be resolved through its
    // handle and not through its text.
    EXPECT_NE(dialog.ListItemHandle(kList, 1), dialog.ListItemHandle(kList, 2));
    EXPECT_TRUE(IsQueuedTaskListed(queue, reinterpret_cast<QueuedTaskNode*>(dialog.ListItemHandle(kList, 1))));
    // A queue that is empty, or not listed, leaves an empty list.
    EXPECT_EQ(FillQueuedTaskListBox(later, kList, dialog), 0);
    // Never linked into the queue list. The result is 0 lines, the same as for a linked queue
    // without entries, and not an error.
    JobQueueNode stray{};
    EXPECT_EQ(FillQueuedTaskListBox(&stray, kList, dialog), 0);
}

TEST_F(ListFillers, EmptyListAndMissingControl) {
    AddTask("OLD", false);
    FillTaskListBox(kList, dialog, false);
    FreeAllLists();
    // The line for OLD must go even though there is nothing to insert, because its handle points
    // to a freed node.
    EXPECT_EQ(FillTaskListBox(kList, dialog, false), 0);
    EXPECT_EQ(dialog.ListCount(kList), 0);
    // Painting has to be on again after a fill, also on the empty path, or the list would no
    // longer redraw.
    EXPECT_TRUE(dialog.ControlById(kList)->updatesEnabled());
    // A missing control gives a negative value, which keeps it apart from 0, an empty list.
    EXPECT_LT(FillEventListBox(999, dialog), 0);
}

TEST_F(ListFillers, NameLongerThanItsFieldShowsTwelveCharacters) {
    TaskNode* task = AddTask("", false);
    // The node is already linked; the filler reads the name when it fills, so the change is seen.
    // With every byte used, the reader has to stop at the field's size, as no zero byte ends the
    // text.
    std::memset(task->rec.name, 'N', sizeof task->rec.name);   // no terminator
    FillTaskListBox(kList, dialog, false);
    EXPECT_EQ(dialog.ListItemText(kList, 0), std::string(12, 'N'));
}

TEST_F(ListFillers, SubclassedListGivesCommand550AndHandsOnCtrlPageDown) {
    AddTask("ONE", false);
    AddTask("TWO", false);
    FillTaskListBox(kList, dialog, false);
    ASSERT_EQ(SubclassListBox(kList, dialog), 0);
    dialog.show();
    auto* list = dialog.ControlAs<QListWidget>(kList);
    list->setFocus();
    dialog.ListSelect(kList, 0);
    QApplication::processEvents();
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    // Exactly one command: Return must not be reported twice.
    EXPECT_EQ(dialog.commands, std::vector<int>{CMD_LIST_OPEN});
    QTest::keyClick(list, Qt::Key_PageDown, Qt::ControlModifier);
    QApplication::processEvents();
    // Counts only PageDown, because the simulated Ctrl press may be recorded as a key of its own.
    EXPECT_EQ(std::count(dialog.keys.begin(), dialog.keys.end(), Qt::Key_PageDown), 1);
    EXPECT_EQ(dialog.ListSelectedIndex(kList), 0);   // the list did not scroll
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(dialog.ListSelectedIndex(kList), 1);   // other keys stay with the list
    EXPECT_EQ(SubclassListBox(999, dialog), kNoSuchControl);
}

}  // namespace
