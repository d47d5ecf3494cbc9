// The requests the server serves itself: signal and reset of every kind, add to log, business
// day, active task count, unknown codes, the alarm, and the order in which queued requests are
// served.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/log/log.h"
#include "engine/requests/request_server.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/named_sem.h"
#include "platform/pm/scripted_pm_services.h"
#include "platform/stop_signal.h"
#include "tests/engine_requests/requests_fixture.h"
#include "tests/support/test_kit.h"

namespace requests_test {
namespace {

// Serves request blocks inside the test process and checks the result, the log lines and the state
// of the engine's lists. Task, Event and Link put nodes straight into those lists without any
// request, so they log nothing and a test can count lines from zero. Most tests call the serving
// function directly through Serve. Two run RequestServerThread over a real InputQueue, and these
// must set gInputQueue and gShuttingDown and put them back themselves.
TaskNode* Task(int32_t id, std::string_view name) {
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = id;
    SetFieldText(task->rec.name, name);
    AddTaskAtHead(task);
    ++gTaskCount;
    return task;
}

// Event ids are numbered apart from task ids: the tests give both a task and an event the id 1.
EventNode* Event(int32_t id, std::string_view name) {
    EventNode* event = NewNode<EventNode>();
    event->rec.id = id;
    event->rec.type = EVENT_SIGNAL;
    SetFieldText(event->rec.name, name);
    AddEventAtHead(event);
    ++gEventCount;
    return event;
}

// Task and event must already have their ids, which are copied into the link's record. The link
// goes on three chains, the whole list, the task's and the event's, and both the task's own count
// and the global one grow with it.
LinkNode* Link(TaskNode* task, EventNode* event, uint8_t state) {
    LinkNode* link = NewNode<LinkNode>();
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    link->rec.state = state;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++task->rec.linkCount;
    ++gLinkCount;
    return link;
}

// One request with its expected answer, log line and link states. Each row starts from its own
// `before` state, so rows do not depend on their order.
struct SignalCase {
    int16_t kind;
    const char* first;
    const char* second;
    int32_t result;
    const char* line;
    uint8_t before;        // state of both links of Alpha before the request
    // 1 means signalled and 0 not. With `before` 0, a signal of Ev1 must give 1 and 0.
    uint8_t ev1, ev2;      // states of Alpha/Ev1 and Alpha/Ev2 after it
};

// A name in another case, such as "alpha" for "Alpha", is unknown, and a refused request must
// leave both links as they were.
TEST_F(RequestsTest, SignalAndResetOfEveryKindFindByExactNameAndSetOnlyTheirLinks) {
    const SignalCase cases[] = {
        {SIGNAL_TASK, "Alpha", "", 0, "Task Signal Received. Task Name: Alpha", 0, 1, 1},
        {SIGNAL_TASK, "alpha", "", RC_TASK_NOT_DEFINED, "Task Signal requested for unknown task: alpha", 0, 0, 0},
        {SIGNAL_TASK, "Lonely", "", 0, "Task Signal Received. Task Name: Lonely", 0, 0, 0},
        {SIGNAL_EVENT, "Ev1", "", 0, "Event Signal Received. Event Name: Ev1", 0, 1, 0},
        {SIGNAL_EVENT, "EV1", "", RC_EVENT_NOT_FOUND, "Event Signal requested for unknown event: EV1", 0, 0, 0},
        {SIGNAL_TASK_EVENT, "Alpha", "Ev2", 0, "Task/Event Signal Received. Task Name: Alpha, Event Name: Ev2", 0, 0,
         1},
        {SIGNAL_TASK_EVENT, "Lonely", "Ev3", RC_LINK_NOT_DEFINED,
         "Task/Event Signal requested for unknown link: Lonely Ev3", 0, 0, 0},
        {RESET_TASK, "Alpha", "", 0, "Task Reset Received. Task Name: Alpha", 1, 0, 0},
        {RESET_TASK, "ALPHA", "", RC_TASK_NOT_DEFINED, "Task Reset requested for unknown task: ALPHA", 1, 1, 1},
        {RESET_EVENT, "Ev2", "", 0, "Event Reset Received. Event Name: Ev2", 1, 1, 0},
        {RESET_EVENT, "ev2", "", RC_EVENT_NOT_FOUND, "Event Reset requested for unknown event: ev2", 1, 1, 1},
        {RESET_TASK_EVENT, "Alpha", "Ev1", 0, "Task/Event Reset Received. Task Name: Alpha, Event Name: Ev1", 1, 0, 1},
        {RESET_TASK_EVENT, "Alpha", "Ev3", RC_LINK_NOT_DEFINED, "Task/Event Reset requested for unknown link: Alpha Ev3",
         1, 1, 1},
    };
    // Alpha is linked to Ev1 and Ev2, while Lonely and Ev3 have no link at all. So a task without
    // links can be signalled with result 0, and a pair of known names can still be refused for
    // want of a link.
    TaskNode* alpha = Task(1, "Alpha");
    Task(2, "Lonely");
    EventNode* ev1 = Event(1, "Ev1");
    EventNode* ev2 = Event(2, "Ev2");
    Event(3, "Ev3");
    LinkNode* l1 = Link(alpha, ev1, 0);
    LinkNode* l2 = Link(alpha, ev2, 0);
    for (const SignalCase& c : cases) {
        l1->rec.state = l2->rec.state = c.before;
        const size_t linesBefore = LogCount();
        EXPECT_EQ(ServeSignal(c.kind, c.first, c.second), c.result) << c.line;
        const std::vector<std::string> log = LogTexts();
        // Every request logs exactly one line, whether it is served or refused. The check is an
        // ASSERT because back() below needs a log that is not empty.
        ASSERT_EQ(log.size(), linesBefore + 1) << c.line;
        EXPECT_EQ(log.back(), c.line);
        EXPECT_EQ(l1->rec.state, c.ev1) << c.line;
        EXPECT_EQ(l2->rec.state, c.ev2) << c.line;
    }
}

TEST_F(RequestsTest, ASignalKindSentWithTheOtherRequestChangesAndLogsNothing) {
    TaskNode* alpha = Task(1, "Alpha");
    LinkNode* link = Link(alpha, Event(1, "Ev1"), 0);
    // RESET_TASK is a real kind, but it belongs to REQ_RESET. The other values are spelled as
    // int16_t because a braced list in a range loop needs one common type.
    for (int16_t kind : {RESET_TASK, int16_t{0}, int16_t{-3}, int16_t{32000}}) {
        SignalData signal{};
        signal.kind = kind;
        Put(signal.firstName, "Alpha");
        // The answer is 0 although nothing was done, so the result alone does not tell a sender
        // that the kind was ignored.
        EXPECT_EQ(Serve(REQ_SIGNAL, signal), 0);
    }
    SignalData signal{};
    signal.kind = SIGNAL_TASK;
    Put(signal.firstName, "Alpha");
    EXPECT_EQ(Serve(REQ_RESET, signal), 0);
    EXPECT_EQ(link->rec.state, 0);
    EXPECT_EQ(LogCount(), 0u);
}

TEST_F(RequestsTest, ANameThatFillsItsFieldWithoutTerminatorIsCutAtTwelve) {
    TaskNode* task = Task(1, "ABCDEFGHIJKL");
    LinkNode* link = Link(task, Event(1, "E"), 0);
    SignalData signal;
    // The fill leaves no zero byte to stop at in either name; the kind is set afterwards so that
    // it is not overwritten.
    std::memset(&signal, 'Z', sizeof signal);
    signal.kind = SIGNAL_TASK;
    // Thirteen letters are sent. Cut at twelve they become "ABCDEFGHIJKL", the task's name; with
    // the M kept the task would be unknown.
    std::memcpy(signal.firstName, "ABCDEFGHIJKLM", 13);
    EXPECT_EQ(Serve(REQ_SIGNAL, signal), 0);
    EXPECT_EQ(link->rec.state, 1);
    EXPECT_TRUE(Logged("Task Signal Received. Task Name: ABCDEFGHIJKL"));
}

// The shortest limit wins. Of 120 letters 112 are kept, "abcde" with length 3 gives "abc", and
// "ab" with length 50 ends at its terminator.
TEST_F(RequestsTest, AddToLogCutsAtTheLengthAtTheTerminatorAndAt112) {
    const std::string long120(120, 'x');
    struct Case {
        std::string text;
        uint16_t length;
        std::string line;
    } cases[] = {
        {long120, 120, "** " + std::string(112, 'x')},
        {"abcde", 3, "** abc"},
        {"ab", 50, "** ab"},
        {"", 0, "** "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Serve(REQ_ADD_TO_LOG, c.text.c_str(), c.text.size() + 1, c.length), 0);
        EXPECT_EQ(LogTexts().back(), c.line);
    }
    // A text with no terminator in all 2048 data bytes is still cut at 112.
    std::vector<char> full(2048, 'y');
    // The declared length of 65535 is far over the 2048 data bytes, so it must not decide how far
    // the text is read.
    EXPECT_EQ(Serve(REQ_ADD_TO_LOG, full.data(), full.size(), 65535), 0);
    EXPECT_EQ(LogTexts().back(), "** " + std::string(112, 'y'));
}

// The line is the whole of the request: it is answered once the line is on the disk, and
// refused with its own code when the log file does not take it; the next line that fits is
// written again.
TEST_F(RequestsTest, AddToLogIsAnsweredWithItsLineDurableAndRefusedWhenTheLineIsNotWritten) {
    ASSERT_EQ(Serve(REQ_ADD_TO_LOG, "kept", 5, 4), 0);
    // Read directly after the answer: equal counters mean that no written line is still waiting
    // for its sync.
    const LogDurability answered = QueryLogDurability();
    EXPECT_EQ(answered.durable, answered.written) << "the answer waits for the line's sync";
    EXPECT_EQ(LogTexts().back(), "** kept");

    // Writing to a descriptor opened read-only fails, which stands for a log file that does not
    // take the line.
    const int readOnly = open(log_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    // SwapLogFile hands back the descriptor used until now. It is kept so that the real log can be
    // put back.
    const int writable = SwapLogFile(readOnly);
    ASSERT_GE(writable, 0);
    EXPECT_EQ(Serve(REQ_ADD_TO_LOG, "lost", 5, 4), RC_LOG_WRITE_FAILED);
    // This swap returns the read-only descriptor, which the test opened and therefore closes.
    EXPECT_EQ(close(SwapLogFile(writable)), 0);
    // The refused line must not turn up later, once the log can be written again.
    EXPECT_EQ(LogTexts().back(), "** kept");
    ASSERT_EQ(Serve(REQ_ADD_TO_LOG, "again", 6, 5), 0);
    EXPECT_EQ(LogTexts().back(), "** again");
}

TEST_F(RequestsTest, BusinessDayAnswersOneZeroOrInvalidDateAndLogsNothing) {
    ASSERT_EQ(Serve(REQ_ADD_HOLIDAY, NewHoliday("12/25/2024", "Christmas")), 0);
    // Counted after the holiday was added, because that request may log a line of its own.
    const size_t lines = LogCount();
    struct Case {
        const char* date;
        bool intl;
        int32_t answer;
    } cases[] = {
        {"12/25/2024", false, 0},   // a holiday on a Wednesday
        {"01/15/2024", false, 1},   // a Monday
        {"01/13/2024", false, 0},   // a Saturday
        {"13/01/2024", false, RC_INVALID_DATE},
        {"25.12.2024", false, RC_INVALID_DATE},
        {"25.12.2024", true, 0},
        {"15.01.2024", true, 1},
        {"01/15/2024X", false, RC_INVALID_DATE},
        {"", false, RC_INVALID_DATE},
    };
    for (const Case& c : cases) {
        // The setting decides which form is accepted: 25.12.2024 is an invalid date without it and
        // the holiday, answered 0, with it.
        gIntlDates = c.intl;
        // Twelve zeroed bytes hold the longest case, the eleven characters of "01/15/2024X", and
        // still end in a zero.
        char text[12] = {};
        std::memcpy(text, c.date, strlen(c.date));
        EXPECT_EQ(Serve(REQ_IS_BUSINESS_DAY, text, sizeof text, static_cast<uint16_t>(strlen(c.date))), c.answer)
            << c.date;
    }
    EXPECT_EQ(LogCount(), lines);
}

TEST_F(RequestsTest, ActiveTaskCountIsTheNumberOfChildSessions) {
    // The two counts differ so that the answer 2 can only be the child sessions; with the
    // independent one added it would be 3.
    gChildSessionCount = 2;
    gIndependentSessionCount = 1;
    EXPECT_EQ(Serve(REQ_ACTIVE_TASK_COUNT, nullptr, 0, 0), 2);
    EXPECT_EQ(LogCount(), 0u);
}

TEST_F(RequestsTest, UnknownCodesAreLoggedAndAnswered99) {
    for (uint16_t code : {uint16_t{4112}, uint16_t{4123}, uint16_t{4132}, uint16_t{0}, uint16_t{65535}}) {
        // An unknown code is refused and logged, unlike an unknown signal kind, which is answered
        // 0 without a line.
        EXPECT_EQ(Serve(code, nullptr, 0, 0), RC_UNKNOWN_REQUEST) << code;
        EXPECT_EQ(LogTexts().back(), "Unknown API request.");
    }
    EXPECT_EQ(LogCount(), 5u);
}

TEST_F(RequestsTest, AResultWordAlreadySetIsReplacedByTheAnswer) {
    ApiRequest request;
    std::memset(&request, 0, sizeof request);
    request.requestCode = REQ_ACTIVE_TASK_COUNT;
    // The block is served directly because Serve takes no starting result. The old value must
    // neither be kept nor stop the request from being served.
    request.result = 12345;
    gChildSessionCount = 0;
    EXPECT_EQ(ServeRequestBlock(request), 0);
    EXPECT_EQ(request.result, 0);
}

// Requests queued while the server is not reading yet: priority 5 first, then the two of
// priority 0 in the order they were written.
TEST_F(RequestsTest, QueuedRequestsAreServedHighestPriorityFirst) {
    qeltest::Workspace ws;
    // Set before the queue is created, so that it opens in this test's own workspace.
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    NamedEventSem mainSem;
    ASSERT_EQ(mainSem.create(kMainSemName), 0);
    InputQueue queue;
    std::string why;
    ASSERT_EQ(queue.create(mainSem, &why), 0) << why;
    std::vector<std::shared_ptr<RequestBlock>> blocks;
    for (auto [text, priority] : {std::pair{"first, priority 0", 0u}, std::pair{"second, priority 0", 0u},
                                  std::pair{"third, priority 5", 5u}}) {
        // The queue and the test share each block: the test keeps its pointer to read the answer
        // after the server is done with it.
        auto block = std::make_shared<RequestBlock>();
        std::memset(block.get(), 0, sizeof *block);
        block->requestCode = REQ_ADD_TO_LOG;
        block->dataLength = static_cast<uint16_t>(strlen(text));
        std::memcpy(block->data.text, text, strlen(text));
        block->result = RC_PENDING;
        // All three are queued before the server thread exists. Otherwise the first could be
        // served before the third arrives, and the order would depend on timing.
        ASSERT_EQ(queue.write(0, kRequestBlockSize, priority, block), 0);
        blocks.push_back(block);
    }
    gInputQueue = &queue;
    StopSignal stop;
    std::thread server([&] { RequestServerThread(stop); });
    for (auto& block : blocks) {
        int32_t result = RC_PENDING;
        EXPECT_EQ(queue.waitForAnswer(*block, &result, 5000), 0);
        EXPECT_EQ(result, 0);
    }
    // The flag is set first and the empty element wakes the server afterwards. In the reverse
    // order the server could take the element while the flag is still false and go back to
    // waiting.
    gShuttingDown = true;
    EXPECT_EQ(queue.write(0, 0, 0, nullptr), 0);
    server.join();
    gShuttingDown = false;
    // The queue is a local of this test, so the global pointer must not outlive it; the join above
    // makes sure that the server no longer uses it.
    gInputQueue = nullptr;
    EXPECT_FALSE(queue.isOpen());
    const std::vector<std::string> log = LogTexts();
    ASSERT_EQ(log.size(), 3u);
    // Written as first, second, third and served as third, first, second: priority decides, and
    // equal priorities keep the order of writing.
    EXPECT_EQ(log[0], "** third, priority 5");
    EXPECT_EQ(log[1], "** first, priority 0");
    EXPECT_EQ(log[2], "** second, priority 0");
}

TEST_F(RequestsTest, WithAlarmSetEveryRequestSoundsTheNoteAlarmAlsoWhenItFails) {
    ScriptedPmServices services;
    gParms = PARMS_ALARM;
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "None"), RC_TASK_NOT_DEFINED);
    EXPECT_EQ(Serve(REQ_ACTIVE_TASK_COUNT, nullptr, 0, 0), 0);
    EXPECT_EQ(Serve(4112, nullptr, 0, 0), RC_UNKNOWN_REQUEST);
    // One request was refused, one answered and one unknown, and each sounded exactly one note.
    EXPECT_EQ(services.Alarms(), std::vector<AlarmKind>(3, AlarmKind::Note));
    gParms = 0;
    EXPECT_EQ(ServeName(REQ_REMOVE_TASK, "None"), RC_TASK_NOT_DEFINED);
    // The count stays at 3, so the request sent after the option was cleared made no sound.
    EXPECT_EQ(services.Alarms().size(), 3u);
}

// Requests still queued when the stop begins are not served, and their senders stop waiting.
TEST_F(RequestsTest, RequestsQueuedAtTheStopAreDroppedAndTheirSendersReleased) {
    qeltest::Workspace ws;
    setenv("QEL_RUNTIME_DIR", ws.runtimeDir().c_str(), 1);
    NamedEventSem mainSem;
    ASSERT_EQ(mainSem.create(kMainSemName), 0);
    InputQueue queue;
    ASSERT_EQ(queue.create(mainSem), 0);
    std::vector<std::shared_ptr<RequestBlock>> blocks;
    // Different priorities show that even the most urgent request is not served once the stop has
    // begun.
    for (uint32_t priority : {0u, 3u, 9u}) {
        auto block = std::make_shared<RequestBlock>();
        std::memset(block.get(), 0, sizeof *block);
        block->requestCode = REQ_ADD_TO_LOG;
        block->dataLength = 4;
        std::memcpy(block->data.text, "late", 4);
        block->result = RC_PENDING;
        ASSERT_EQ(queue.write(0, kRequestBlockSize, priority, block), 0);
        blocks.push_back(block);
    }
    // The flag is set before the thread starts, so the server never sees a moment in which it may
    // serve these blocks.
    gShuttingDown = true;
    EXPECT_EQ(queue.write(0, 0, 0, nullptr), 0);
    gInputQueue = &queue;
    StopSignal stop;
    std::thread server([&] { RequestServerThread(stop); });
    for (auto& block : blocks) {
        int32_t result = 0;
        // The wait ends with IPC_CLOSED and not with a timeout. The result word is still pending,
        // which tells a sender that its request was dropped and not answered.
        EXPECT_EQ(queue.waitForAnswer(*block, &result, 5000), IPC_CLOSED);
        EXPECT_EQ(LoadResultWord(*block), RC_PENDING);
    }
    server.join();
    gShuttingDown = false;
    gInputQueue = nullptr;
    EXPECT_EQ(LogCount(), 0u);
}

}  // namespace
}  // namespace requests_test
