// The six signal and reset dialogs driven by control id against a real input queue: what each
// sends, that each request is answered before the next is sent, the warnings, and the effect
// through the scheduler's own request server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/api_records.h"
#include "include/fixed_text.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "platform/ipc_codes.h"
#include "tests/ui_signals/signals_fixture.h"
#include "ui/controls/list_selection.h"
#include "ui/dialogs/signal_dialogs.h"
#include "ui/main/main_window_commands.h"

namespace signals_test {
namespace {

using One = SignalResetDialog;
using Link = TaskEventLinkDialog;

// The length is bounded by the field, so a name that fills all 13 bytes without a closing null is
// still read correctly.
std::string Name(const char (&field)[13]) { return std::string(field, strnlen(field, sizeof field)); }

// Adds a small set of definitions to the common fixture. Define is called by the tests that want
// it and not by SetUp, because others need empty lists or names of their own.
class SignalDialogs : public SignalsTest {
protected:
    // Two tasks and two events, each task depending on both events.
    void Define() {
        tasks_[0] = AddTask(1, "PAYROLL");
        tasks_[1] = AddTask(2, "BACKUP");
        events_[0] = AddEvent(1, "MONTH_END");
        events_[1] = AddEvent(2, "DISK_READY");
        // Gives four links, with the event running fastest. Nothing is signalled yet.
        for (TaskNode* task : tasks_) {
            for (EventNode* event : events_) links_.push_back(AddLink(task, event));
        }
    }
    TaskNode* tasks_[2] = {};
    EventNode* events_[2] = {};
    std::vector<LinkNode*> links_;
};

// One menu command with the texts its dialog must show and the request it must send. The second
// name is empty for the dialogs that send only one.
struct MemberRow {
    int command;
    const char* title;
    const char* action;
    const char* heading;
    uint16_t request;
    int16_t kind;
    const char* first;
    const char* second;
};

// Each member with its line chosen: dialog 314 takes the second line ("MONTH_END" of the
// events, "PAYROLL" of the tasks); dialog 330 takes "BACKUP" and its second dependency.
const MemberRow kMemberRows[] = {
    {CMD_SIGNAL_EVENT, "QEL for OS/2 - Signal Event", "~Signal", "Events", REQ_SIGNAL, SIGNAL_EVENT, "MONTH_END", ""},
    {CMD_RESET_EVENT, "QEL for OS/2 - Reset Event", "Re~set", "Events", REQ_RESET, RESET_EVENT, "MONTH_END", ""},
    {CMD_SIGNAL_TASK, "QEL for OS/2 - Signal Task", "~Signal", "Tasks", REQ_SIGNAL, SIGNAL_TASK, "PAYROLL", ""},
    {CMD_RESET_TASK, "QEL for OS/2 - Reset Task", "Re~set", "Tasks", REQ_RESET, RESET_TASK, "PAYROLL", ""},
    {CMD_SIGNAL_TASK_EVENT_LINK, "QEL for OS/2 - Signal Task/Event Link", "~Signal", "Tasks", REQ_SIGNAL,
     SIGNAL_TASK_EVENT, "BACKUP", "MONTH_END"},
    {CMD_RESET_TASK_EVENT_LINK, "QEL for OS/2 - Reset Task/Event Link", "Re~set", "Tasks", REQ_RESET,
     RESET_TASK_EVENT, "BACKUP", "MONTH_END"},
};

TEST_F(SignalDialogs, EachMemberSendsItsRequestCodeKindAndNames) {
    Define();
    // The recorder answers every request with an error, so the same run also shows that the
    // dialogs keep such an answer to themselves.
    StartRecorder(RC_EVENT_NOT_FOUND);
    for (const MemberRow& row : kMemberRows) {
        SCOPED_TRACE(row.title);
        const SignalDialogMember* member = SignalDialogMemberFor(row.command);
        ASSERT_NE(member, nullptr);
        // The recorder is shared by all six rows and its list keeps growing, so each row looks for
        // exactly one request more than before.
        const size_t before = Recorded().size();
        // The template id decides which of the two dialog classes the member belongs to; they
        // share no control ids that this test could rely on.
        if (member->templateId == 314) {
            One dialog(*member, nullptr);
            ASSERT_TRUE(dialog.InitDialog());
            EXPECT_EQ(dialog.windowTitle().toStdString(), row.title);
            EXPECT_EQ(dialog.ControlText(One::kAction), row.action);
            EXPECT_EQ(dialog.ControlText(One::kHeading), row.heading);
            ASSERT_EQ(dialog.ListSelect(One::kList, 1), 0);
            dialog.ClickControl(One::kAction);
            // The server's error is not shown, and the dialog stays open for more.
            EXPECT_EQ(dialog.result(), 0);
        } else {
            Link dialog(*member, nullptr);
            ASSERT_TRUE(dialog.InitDialog());
            EXPECT_EQ(dialog.windowTitle().toStdString(), row.title);
            EXPECT_EQ(dialog.ControlText(Link::kAction), row.action);
            EXPECT_EQ(dialog.ControlText(Link::kTasksHeading), row.heading);
            // No task is selected here: the dialog opens on the first one, BACKUP, with its two
            // events already listed.
            EXPECT_EQ(dialog.ListItemText(Link::kTaskList, 0), "BACKUP");
            ASSERT_EQ(dialog.ListCount(Link::kEventList), 2);
            EXPECT_EQ(dialog.ListItemText(Link::kEventList, 0), "DISK_READY");
            ASSERT_EQ(SelectListLine(dialog, Link::kEventList, 1, true), 0);
            dialog.ClickControl(Link::kAction);
        }
        const std::vector<ReadRequest> read = Recorded();
        ASSERT_EQ(read.size(), before + 1);
        const ApiRequest& block = read.back().block;
        EXPECT_EQ(block.requestCode, row.request);
        // The length is the same for all six members, also for those whose second name is empty.
        EXPECT_EQ(block.dataLength, 28);
        EXPECT_EQ(block.data.signal.kind, row.kind);
        EXPECT_EQ(Name(block.data.signal.firstName), row.first);
        EXPECT_EQ(Name(block.data.signal.secondName), row.second);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SignalDialogs, ThreeSelectedLinksAreSentInListOrderEachAnsweredBeforeTheNext) {
    TaskNode* task = AddTask(1, "NIGHTLY");
    int32_t id = 0;
    for (const char* name : {"C_EVENT", "A_EVENT", "B_EVENT", "D_EVENT"}) AddLink(task, AddEvent(++id, name), 1);
    StartRecorder(0, 60);
    ResetTaskEventLinkDlgProc dialog;
    ASSERT_TRUE(dialog.InitDialog());
    for (int line : {0, 2, 3}) ASSERT_EQ(SelectListLine(dialog, Link::kEventList, line, true), 0);
    dialog.ClickControl(Link::kAction);
    const std::vector<ReadRequest> read = Recorded();
    ASSERT_EQ(read.size(), 3u);
    const char* expected[] = {"A_EVENT", "C_EVENT", "D_EVENT"};
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].block.requestCode, REQ_RESET);
        EXPECT_EQ(read[i].block.data.signal.kind, RESET_TASK_EVENT);
        EXPECT_EQ(Name(read[i].block.data.signal.firstName), "NIGHTLY");
        EXPECT_EQ(Name(read[i].block.data.signal.secondName), expected[i]);
        // Nothing was written behind a request until it was answered.
        EXPECT_EQ(read[i].queuedBehind, 0u);
    }
}

TEST_F(SignalDialogs, LinkResetThroughTheRequestServerClearsOnlyTheChosenLinks) {
    TaskNode* task = AddTask(1, "NIGHTLY");
    LinkNode* a = AddLink(task, AddEvent(1, "A_EVENT"), 1);
    LinkNode* b = AddLink(task, AddEvent(2, "B_EVENT"), 1);
    LinkNode* c = AddLink(task, AddEvent(3, "C_EVENT"), 1);
    StartRequestServer();
    ResetTaskEventLinkDlgProc dialog;
    ASSERT_TRUE(dialog.InitDialog());
    SelectListLine(dialog, Link::kEventList, 0, true);
    SelectListLine(dialog, Link::kEventList, 2, true);
    dialog.ClickControl(Link::kAction);
    // The states can be read straight after the click, because the click returns only when each
    // request has been answered. B was not selected and keeps its 1.
    EXPECT_EQ(a->rec.state, 0);
    EXPECT_EQ(b->rec.state, 1);
    EXPECT_EQ(c->rec.state, 0);
    const std::vector<std::string> log = LogTexts();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Task/Event Reset Received. Task Name: NIGHTLY, Event Name: A_EVENT");
    EXPECT_EQ(log[1], "Task/Event Reset Received. Task Name: NIGHTLY, Event Name: C_EVENT");
}

TEST_F(SignalDialogs, SignalEventThroughTheRequestServerSetsEveryLinkOfTheEvent) {
    Define();
    StartRequestServer();
    SignalEventDlgProc dialog;
    ASSERT_TRUE(dialog.InitDialog());
    ASSERT_EQ(dialog.ListItemText(One::kList, 0), "DISK_READY");
    dialog.ListSelect(One::kList, 0);
    dialog.ClickControl(One::kAction);
    for (LinkNode* link : links_) EXPECT_EQ(link->rec.state, link->event == events_[1] ? 1 : 0);
    // One request signals the event as a whole, so there is one log line although two links
    // changed.
    ASSERT_EQ(LogTexts().size(), 1u);
    EXPECT_EQ(LogTexts()[0], "Event Signal Received. Event Name: DISK_READY");
}

TEST_F(SignalDialogs, OpeningALineSendsTheSameRequestAsTheButton) {
    Define();
    StartRecorder();
    ResetEventDlgProc dialog;
    ASSERT_TRUE(dialog.InitDialog());
    auto* list = dialog.ControlAs<QListWidget>(One::kList);
    dialog.ListSelect(One::kList, 1);
    // Emits the list's own signal in place of a double click or the Enter key, which keeps the
    // test free of mouse positions.
    emit list->itemActivated(list->item(1));
    // The activation may be handled later than the emit, so events are processed until the request
    // appears. The limit of 50 rounds makes a lost activation fail the test instead of hanging it.
    for (int i = 0; i < 50 && Recorded().empty(); ++i) QApplication::processEvents();
    dialog.ClickControl(One::kAction);
    const std::vector<ReadRequest> read = Recorded();
    ASSERT_EQ(read.size(), 2u);
    // Compares the whole blocks, including the bytes behind the names, so anything left over in an
    // unused part would show as a difference.
    EXPECT_EQ(std::memcmp(&read[0].block, &read[1].block, sizeof(ApiRequest)), 0);
    EXPECT_EQ(read[0].block.data.signal.kind, RESET_EVENT);
    EXPECT_EQ(Name(read[0].block.data.signal.firstName), "MONTH_END");
}

TEST_F(SignalDialogs, EmptyListsWarnAndClose) {
    struct Row {
        int command;
        bool withEvents;   // events but no tasks
        const char* warning;
    };
    const Row rows[] = {
        {CMD_SIGNAL_EVENT, false, "No Events Defined."},
        {CMD_RESET_EVENT, false, "No Events Defined."},
        {CMD_SIGNAL_TASK, true, "No Tasks Defined."},
        {CMD_RESET_TASK, true, "No Tasks Defined."},
        {CMD_SIGNAL_TASK_EVENT_LINK, true, "No Tasks Defined."},
        {CMD_RESET_TASK_EVENT_LINK, true, "No Tasks Defined."},
    };
    // Opens the dialog class that fits the member and hands back both the answer of InitDialog and
    // the dialog's result, which must be read before the dialog goes out of scope.
    auto open = [](const SignalDialogMember& member, int* result) {
        if (member.templateId == 314) {
            One dialog(member, nullptr);
            const bool opened = dialog.InitDialog();
            *result = dialog.result();
            return opened;
        }
        Link dialog(member, nullptr);
        const bool opened = dialog.InitDialog();
        *result = dialog.result();
        return opened;
    };
    // First with nothing defined (the event members), then with an event but no task.
    for (bool withEvents : {false, true}) {
        // The event stays defined for the second pass, so the task members are refused for want of
        // tasks alone. The rows of the other pass are skipped.
        if (withEvents) AddEvent(1, "LONELY");
        for (const Row& row : rows) {
            if (row.withEvents != withEvents) continue;
            SCOPED_TRACE(row.command);
            const size_t boxes = BoxTexts().size();
            int result = 0;
            EXPECT_FALSE(open(*SignalDialogMemberFor(row.command), &result));
            EXPECT_EQ(result, 551);
            ASSERT_EQ(BoxTexts().size(), boxes + 1);
            EXPECT_EQ(BoxTexts().back(), row.warning);
        }
    }
    // Two boxes from the first pass and four from the second.
    EXPECT_EQ(BoxTexts().size(), 6u);
}

TEST_F(SignalDialogs, NothingSelectedOnlySoundsTheAlarmWhenSoundsAreOn) {
    AddTask(1, "NO_LINKS");
    // The task has no link to this event, so the link dialog opens without a warning but with an
    // empty event list, while the event dialog has a line that nobody selects.
    AddEvent(1, "SOME_EVENT");
    StartRecorder();
    for (uint8_t parms : {uint8_t{0}, PARMS_ALARM}) {
        gParms = parms;
        const size_t alarms = boxes_.Alarms().size();
        SignalTaskEventLinkDlgProc links;
        ASSERT_TRUE(links.InitDialog());
        EXPECT_EQ(links.ListCount(Link::kEventList), 0);
        links.ClickControl(Link::kAction);
        SignalEventDlgProc events;
        ASSERT_TRUE(events.InitDialog());
        events.ClickControl(One::kAction);
        // Each pass clicks twice with nothing selected, once in each dialog. With the alarm bit
        // set that makes two more alarms, and with 0 none.
        EXPECT_EQ(boxes_.Alarms().size(), alarms + (parms != 0 ? 2 : 0));
    }
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SignalDialogs, SignalTaskListsIndependentSessionTasksToo) {
    // The third argument marks the task that is not a child. It has to be listed beside CHILD, and
    // comes first in text order.
    AddTask(1, "ALONE", true);
    AddTask(2, "CHILD");
    SignalTaskDlgProc dialog;
    ASSERT_TRUE(dialog.InitDialog());
    ASSERT_EQ(dialog.ListCount(One::kList), 2);
    EXPECT_EQ(dialog.ListItemText(One::kList, 0), "ALONE");
}

TEST_F(SignalDialogs, AFailedQueueWriteShowsItsCodeAndDoesNotWait) {
    Define();
    // Closed before the click, so the write itself fails. No answer can ever come, and a dialog
    // that waited for one would run past the ten seconds allowed below.
    queue_.close();
    SignalTaskDlgProc dialog;
    ASSERT_TRUE(dialog.InitDialog());
    dialog.ListSelect(One::kList, 0);
    const auto start = std::chrono::steady_clock::now();
    dialog.ClickControl(One::kAction);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Write QEL Shared Queue failed, RC: " + std::to_string(IPC_CLOSED));
    // A result of 0 means that the dialog was not dismissed by the failure.
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(SignalDialogs, ANameTheServerNoLongerKnowsIsSentAndNothingIsShown) {
    Define();
    StartRequestServer();
    SignalEventDlgProc dialog;
    ASSERT_TRUE(dialog.InitDialog());
    {
        // Another program renames the event meanwhile: the line still names the old event.
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        SetFieldText(events_[0]->rec.name, "RENAMED");
    }
    dialog.ListSelect(One::kList, 1);
    dialog.ClickControl(One::kAction);
    ASSERT_EQ(LogTexts().size(), 1u);
    EXPECT_EQ(LogTexts()[0], "Event Signal requested for unknown event: MONTH_END");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SignalDialogs, TheWaitEndsWhenTheSchedulerStops) {
    // Nobody serves the queue: only the stop ends the wait, made once this thread waits.
    qeltest::Waiters sender;
    // Registers the test's own thread, the one that will block inside SendSignalRequest.
    sender.Add();
    std::thread stopper([&sender] {
        // The stop is made only when the sender is asleep, so the test covers the end of a wait
        // already begun and not a request refused at the outset.
        EXPECT_TRUE(sender.WaitUntilAllAsleep(1, std::chrono::seconds(30)));
        gShuttingDown = true;
    });
    EXPECT_EQ(SendSignalRequest(REQ_SIGNAL, SIGNAL_EVENT, "ANY", ""), IPC_CLOSED);
    stopper.join();
    // Put back before the second half; otherwise the next wait could end because of this flag and
    // prove nothing about closing the queue. Later tests need it cleared too.
    gShuttingDown = false;
    // Closing the queue ends it as well.
    std::thread closer([this, &sender] {
        EXPECT_TRUE(sender.WaitUntilAllAsleep(1, std::chrono::seconds(30)));
        queue_.close();
    });
    EXPECT_EQ(SendSignalRequest(REQ_RESET, RESET_TASK, "ANY", ""), IPC_CLOSED);
    closer.join();
}

}  // namespace
}  // namespace signals_test
