// The request functions against no scheduler and against a fake request server that runs the
// platform's own input queue: what reaches the server, what the caller's record looks like
// afterwards, the answers, hang-ups, and many client processes at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api_fixture.h"

namespace {

using namespace std::chrono_literals;

// Every record and text a request function takes, filled with 'x' so that texts run past the
// ends of their fields, as careless callers leave them.
struct CallerData {
    // Each field starts with the same fill in every new CallerData, so a test can copy the object
    // before a call and compare it afterwards.
    TaskData task = FilledWith<TaskData>('x');
    JobQueueData jobQueue = FilledWith<JobQueueData>('x');
    EventData event = FilledWith<EventData>('x');
    HolidayData holiday = FilledWith<HolidayData>('x');
    TaskEventLinkData link = FilledWith<TaskEventLinkData>('x');
    FlushData flush = FilledWith<FlushData>('x');
    BlockData block = FilledWith<BlockData>('x');
    // Longer than the 12 characters a request keeps of a name, so a cut would show in the caller's
    // buffer.
    char name1[24] = "xxxxxxxxxxxxxxxxxxxxxxx";
    char name2[24] = "yyyyyyyyyyyyyyyyyyyyyyy";
    // Twenty characters, of which a date keeps ten. The request still reports the length 20.
    char date[24] = "12/25/2024 and so on";
    char text[24] = "a line for the log";
};

// One row per request function: how to call it and what the server must then find in the request
// block.
struct RequestCase {
    const char* function;
    uint16_t requestCode;
    // The length the block must report. For a call that takes only a name it is still that of the
    // whole record, such as 1240 for QELRemoveTask; for texts it is the number of characters.
    uint16_t dataLength;
    // False for the two functions that have no priority parameter; their requests must arrive with
    // priority 0.
    bool takesPriority;
    // Gives functions with different parameters one signature, so that the tests can run them all
    // in a loop. The second argument is the priority, which rows without one ignore.
    std::function<int32_t(CallerData&, int32_t)> call;
};

// The table is built on the first call and shared after that. Its order matters: the test that
// reads back the received requests pairs them with the rows by index.
const std::vector<RequestCase>& RequestCases() {
    static const std::vector<RequestCase> cases = {
        {"QELRemoveTask", REQ_REMOVE_TASK, 1240, true,
         [](CallerData& d, int32_t p) { return QELRemoveTask(d.name1, p); }},
        {"QELSignalEvent", REQ_SIGNAL, 28, true,
         [](CallerData& d, int32_t p) { return QELSignalEvent(SIGNAL_TASK_EVENT, d.name1, d.name2, p); }},
        {"QELIsDateBusinessDay", REQ_IS_BUSINESS_DAY, 20, false,
         [](CallerData& d, int32_t) { return QELIsDateBusinessDay(d.date); }},
        {"QELRemoveEvent", REQ_REMOVE_EVENT, 384, true,
         [](CallerData& d, int32_t p) { return QELRemoveEvent(d.name1, p); }},
        {"QELRemoveHoliday", REQ_REMOVE_HOLIDAY, 44, true,
         [](CallerData& d, int32_t p) { return QELRemoveHoliday(&d.holiday, p); }},
        {"QELBlockJobQueue", REQ_BLOCK_JOB_QUEUE, 14, true,
         [](CallerData& d, int32_t p) { return QELBlockJobQueue(&d.block, p); }},
        {"QELModifyJobQueue", REQ_MODIFY_JOB_QUEUE, 312, true,
         [](CallerData& d, int32_t p) { return QELModifyJobQueue(&d.jobQueue, p); }},
        {"QELFlushQueue", REQ_FLUSH_QUEUE, 26, true,
         [](CallerData& d, int32_t p) { return QELFlushQueue(&d.flush, p); }},
        {"QELQueryActiveTaskCount", REQ_ACTIVE_TASK_COUNT, 0, false,
         [](CallerData&, int32_t) { return QELQueryActiveTaskCount(); }},
        {"QELAddTask", REQ_ADD_TASK, 1240, true,
         [](CallerData& d, int32_t p) { return QELAddTask(&d.task, p); }},
        {"QELRemoveJobQueue", REQ_REMOVE_JOB_QUEUE, 312, true,
         [](CallerData& d, int32_t p) { return QELRemoveJobQueue(d.name1, p); }},
        {"QELAddHoliday", REQ_ADD_HOLIDAY, 44, true,
         [](CallerData& d, int32_t p) { return QELAddHoliday(&d.holiday, p); }},
        {"QELAddTaskEventLink", REQ_ADD_TASK_EVENT_LINK, 26, true,
         [](CallerData& d, int32_t p) { return QELAddTaskEventLink(&d.link, p); }},
        {"QELAddEvent", REQ_ADD_EVENT, 384, true,
         [](CallerData& d, int32_t p) { return QELAddEvent(&d.event, p); }},
        {"QELRemoveTaskEventLink", REQ_REMOVE_TASK_EVENT_LINK, 26, true,
         [](CallerData& d, int32_t p) { return QELRemoveTaskEventLink(&d.link, p); }},
        {"QELFlushTask", REQ_FLUSH_TASK, 26, true,
         [](CallerData& d, int32_t p) { return QELFlushTask(&d.flush, p); }},
        {"QELAddJobQueue", REQ_ADD_JOB_QUEUE, 312, true,
         [](CallerData& d, int32_t p) { return QELAddJobQueue(&d.jobQueue, p); }},
        {"QELStop", REQ_STOP, 0, true, [](CallerData&, int32_t p) { return QELStop(p); }},
        {"QELAddToLog", REQ_ADD_TO_LOG, 18, true,
         [](CallerData& d, int32_t p) { return QELAddToLog(d.text, p); }},
        {"QELModifyTask", REQ_MODIFY_TASK, 1240, true,
         [](CallerData& d, int32_t p) { return QELModifyTask(&d.task, p); }},
        {"QELResetEvent", REQ_RESET, 28, true,
         [](CallerData& d, int32_t p) { return QELResetEvent(RESET_TASK_EVENT, d.name1, d.name2, p); }},
    };
    return cases;
}

// Compares whole buffers, so a change behind a text's NUL counts as well.
bool SameBytes(const CallerData& a, const CallerData& b) {
    return std::memcmp(&a, &b, sizeof(CallerData)) == 0;
}

TEST_F(ApiTest, WithNoSchedulerEveryRequestReturnsNotActiveAndChangesNothing) {
    // The 24 exports less the two record fillers and the message printer, which send nothing.
    ASSERT_EQ(RequestCases().size(), 21u);
    for (const RequestCase& c : RequestCases()) {
        CallerData data;
        const CallerData before = data;
        EXPECT_EQ(c.call(data, 0), RC_NOT_ACTIVE) << c.function;
        // Cutting the texts must therefore wait until a scheduler has been found: a cut made
        // earlier would leave a NUL among the 'x' bytes.
        EXPECT_TRUE(SameBytes(data, before)) << c.function << " changed the caller's record";
    }
}

TEST_F(ApiTest, EveryRequestReachesTheServerAndReturnsItsAnswer) {
    // The server answers each request with that request's own code, so an answer that reached the
    // wrong call would be noticed.
    StartServer({"--answer-code"});
    for (const RequestCase& c : RequestCases()) {
        CallerData data;
        // Seven differs from the default of 0, so a priority lost on the way shows up in the
        // received request.
        int32_t priority = c.takesPriority ? 7 : 0;
        EXPECT_EQ(c.call(data, priority), c.requestCode) << c.function;
    }
    std::vector<ReceivedRequest> got = Received();
    // The loop below indexes both lists, so a differing count has to end the test here.
    ASSERT_EQ(got.size(), RequestCases().size());
    for (size_t i = 0; i < got.size(); ++i) {
        const RequestCase& c = RequestCases()[i];
        EXPECT_EQ(got[i].block.requestCode, c.requestCode) << c.function;
        EXPECT_EQ(got[i].block.dataLength, c.dataLength) << c.function;
        // The client sends the block with its result still marked as pending; the server's answer
        // comes later.
        EXPECT_EQ(got[i].block.result, RC_PENDING) << c.function;
        EXPECT_EQ(got[i].priority, c.takesPriority ? 7u : 0u) << c.function;
    }
}

TEST_F(ApiTest, APriorityOutsideTheQueuesRangeFailsBeforeAnythingIsSentOrCut) {
    StartServer();
    // The values just below and just above the range 0 to 15, and one far outside it.
    for (int32_t priority : {-1, 16, 1000}) {
        CallerData data;
        const CallerData before = data;
        EXPECT_EQ(QELAddTask(&data.task, priority), RC_QUEUE_WRITE_FAILED) << priority;
        EXPECT_EQ(QELRemoveTask(data.name1, priority), RC_QUEUE_WRITE_FAILED) << priority;
        // The priority is thus checked before any text is cut, for a record and for a plain name
        // alike.
        EXPECT_TRUE(SameBytes(data, before)) << priority;
    }
    // Fifteen is the highest priority taken. This call is also the single request counted below,
    // which proves that the six refused calls sent nothing.
    EXPECT_EQ(QELStop(15), 0);
    EXPECT_EQ(Received().size(), 1u);
}

TEST_F(ApiTest, NullRecordsAndTextsAreRefused) {
    StartServer();
    char name[] = "task";
    EXPECT_EQ(QELAddTask(nullptr, 0), RC_INVALID_PARAMETER_VALUE);
    EXPECT_EQ(QELRemoveTask(nullptr, 0), RC_INVALID_PARAMETER_VALUE);
    EXPECT_EQ(QELIsDateBusinessDay(nullptr), RC_INVALID_PARAMETER_VALUE);
    EXPECT_EQ(QELAddToLog(nullptr, 0), RC_INVALID_PARAMETER_VALUE);
    EXPECT_EQ(QELSignalEvent(SIGNAL_TASK, nullptr, name, 0), RC_INVALID_PARAMETER_VALUE);
    // The refusals happen in the client; none of the five calls reached the server.
    EXPECT_EQ(Received().size(), 0u);
    // A second name that the kind does not need may be left out.
    EXPECT_EQ(QELSignalEvent(SIGNAL_TASK, name, nullptr, 0), 0);
    EXPECT_EQ(QELResetEvent(RESET_TASK, name, nullptr, 0), 0);
    EXPECT_EQ(Received().size(), 2u);
}

// Adds one check to the fixture: a call may change the caller's record at the given offsets only,
// and the server must receive the record as changed.
class ApiCutTest : public ApiTest {
protected:
    // The record is passed by value, so each check cuts its own copy. The function pointer fits
    // the calls that take a record and a priority.
    template <class Record>
    void Check(const char* what, int32_t (*function)(Record*, int32_t), Record record,
               const std::vector<size_t>& cuts) {
        const Record before = record;
        EXPECT_EQ(function(&record, 0), 0) << what;
        // The list must match exactly, so both a missing cut and an extra write fail. The cut's
        // NUL differs from the fill 'x' and therefore always shows.
        EXPECT_EQ(DifferingOffsets(&before, &record, sizeof(Record)), cuts) << what;
        std::vector<ReceivedRequest> got = Received();
        ASSERT_FALSE(got.empty()) << what;
        // The request just sent is the last one in the list, which lets a single server take many
        // checks in a row.
        EXPECT_EQ(std::memcmp(got.back().block.data.bytes, &record, sizeof(Record)), 0)
            << what << ": the server did not receive the caller's cut record";
        const uint8_t* data = got.back().block.data.bytes;
        // The data area is larger than the record. Its remainder must be zero, so that nothing
        // from the client's memory or an earlier request travels along.
        EXPECT_TRUE(std::all_of(data + sizeof(Record), data + API_DATA_SIZE,
                                [](uint8_t b) { return b == 0; }))
            << what << ": bytes behind the record are not zero";
    }
};

// Each offset is the last byte of a text field: 12 closes the 13 bytes from 0, 130 the 11 bytes of
// the date at 120, and 419 the 260 bytes from 160. The code strings from 968 to 1050 are not cut
// and have no entry.
const std::vector<size_t> kTaskCuts = {12, 112, 130, 141, 150, 159, 419, 679, 939, 961,
                                       1080, 1093, 1106, 1119, 1132};
// Found in the same way: the date at 124 takes 11 bytes and ends at 134, the time at 155 takes
// nine and ends at 163.
const std::vector<size_t> kJobQueueCuts = {12, 112, 134, 145, 154, 163};

// The type letter decides which fields behind offset 112 are texts, so it must be a real letter
// while all the other bytes stay 'x'.
EventData EventOfType(char letter) {
    EventData event = FilledWith<EventData>('x');
    event.typeLetter = letter;
    return event;
}

// The two names of a link or flush record take 13 bytes each, which gives the cuts 12 and 25. An
// event of an unknown type is still sent, with only its first two texts cut, as for a signal
// event.
TEST_F(ApiCutTest, EachRecordIsCutAtTheLastByteOfItsTextFields) {
    StartServer();
    Check("QELAddTask", QELAddTask, FilledWith<TaskData>('x'), kTaskCuts);
    Check("QELModifyTask", QELModifyTask, FilledWith<TaskData>('x'), kTaskCuts);
    Check("QELAddJobQueue", QELAddJobQueue, FilledWith<JobQueueData>('x'), kJobQueueCuts);
    Check("QELModifyJobQueue", QELModifyJobQueue, FilledWith<JobQueueData>('x'), kJobQueueCuts);
    Check("job termination event", QELAddEvent, EventOfType('J'), {12, 112, 132});
    Check("file event", QELAddEvent, EventOfType('F'), {12, 112, 379});
    Check("file missing event", QELAddEvent, EventOfType('M'), {12, 112, 379});
    Check("periodic event", QELAddEvent, EventOfType('P'), {12, 112, 130, 139});
    Check("signal event", QELAddEvent, EventOfType('S'), {12, 112});
    Check("unknown event type", QELAddEvent, EventOfType('Q'), {12, 112});
    Check("QELAddHoliday", QELAddHoliday, FilledWith<HolidayData>('x'), {10, 43});
    Check("QELRemoveHoliday", QELRemoveHoliday, FilledWith<HolidayData>('x'), {10, 43});
    Check("QELAddTaskEventLink", QELAddTaskEventLink, FilledWith<TaskEventLinkData>('x'), {12, 25});
    Check("QELRemoveTaskEventLink", QELRemoveTaskEventLink, FilledWith<TaskEventLinkData>('x'),
          {12, 25});
    Check("QELFlushQueue", QELFlushQueue, FilledWith<FlushData>('x'), {12, 25});
    Check("QELFlushTask", QELFlushTask, FilledWith<FlushData>('x'), {12, 25});
    Check("QELBlockJobQueue", QELBlockJobQueue, FilledWith<BlockData>('x'), {12});
}

TEST_F(ApiCutTest, AProgramOfThreeHundredCharactersArrivesAsItsFirst259) {
    StartServer();
    TaskData task;
    // Sets the defaults first, so that the weekday codes compared at the end have a known value.
    QELInitTaskData(&task);
    std::memset(task.program, 'p', 300);  // runs on into the parameters
    ASSERT_EQ(QELAddTask(&task, 0), 0);
    // The field has 260 bytes and the last becomes the NUL. strnlen keeps the count inside the
    // field even if no cut was made.
    EXPECT_EQ(strnlen(task.program, sizeof task.program), 259u);
    // Received() answers a copy: keep it, so the checks read live memory.
    const auto received = Received();
    ASSERT_FALSE(received.empty());
    const TaskData& sent = received.back().block.data.task;
    EXPECT_EQ(std::string(sent.program), std::string(259, 'p'));
    // The 300 bytes and the cuts must leave the calendar further back in the record alone.
    EXPECT_EQ(std::string(sent.calendar.weekdayCodes), "RRRRRRR");
}

TEST_F(ApiTest, NamesAndDatesOfTheTextRequests) {
    StartServer();
    char longName[] = "ABCDEFGHIJKLMNOP";  // 16 characters
    ASSERT_EQ(QELRemoveTask(longName, 0), 0);
    // Twelve characters stay and the thirteenth byte becomes the NUL, in the caller's own buffer.
    EXPECT_STREQ(longName, "ABCDEFGHIJKL");
    char shortName[] = "nightly";
    ASSERT_EQ(QELRemoveJobQueue(shortName, 0), 0);
    EXPECT_STREQ(shortName, "nightly");

    char longDate[] = "12/25/2024xy";  // 12 characters
    ASSERT_EQ(QELIsDateBusinessDay(longDate), 0);
    // A date keeps ten characters; a shorter one such as 12/25/96 is left as it is.
    EXPECT_STREQ(longDate, "12/25/2024");
    char shortDate[] = "12/25/96";
    ASSERT_EQ(QELIsDateBusinessDay(shortDate), 0);
    EXPECT_STREQ(shortDate, "12/25/96");

    // The signal leaves the caller's names alone; the reset cuts them.
    char task[] = "TASKNAME-0123456";
    char event[] = "EVENTNAME-012345";
    // The signal has to come before the reset: once the reset has cut the names, nothing would
    // show that the signal leaves them whole.
    ASSERT_EQ(QELSignalEvent(SIGNAL_TASK_EVENT, task, event, 0), 0);
    EXPECT_STREQ(task, "TASKNAME-0123456");
    ASSERT_EQ(QELResetEvent(RESET_TASK_EVENT, task, event, 0), 0);
    EXPECT_STREQ(task, "TASKNAME-012");
    EXPECT_STREQ(event, "EVENTNAME-01");

    std::vector<ReceivedRequest> got = Received();
    ASSERT_EQ(got.size(), 6u);
    // True when the data starts with exactly these bytes and holds only zeros after them. The
    // final NUL of a text is thus checked without being listed.
    auto dataIs = [](const ReceivedRequest& r, const std::string& bytes) {
        const unsigned char* data = r.block.data.bytes;
        bool rest = std::all_of(data + bytes.size(), data + API_DATA_SIZE,
                                [](unsigned char b) { return b == 0; });
        return std::memcmp(data, bytes.data(), bytes.size()) == 0 && rest;
    };
    EXPECT_TRUE(dataIs(got[0], "ABCDEFGHIJKL"));
    EXPECT_EQ(got[0].block.dataLength, 1240);
    EXPECT_TRUE(dataIs(got[1], "nightly"));
    EXPECT_EQ(got[1].block.dataLength, 312);
    EXPECT_TRUE(dataIs(got[2], "12/25/2024"));
    EXPECT_EQ(got[2].block.dataLength, 12);  // the caller's length before the cut
    EXPECT_TRUE(dataIs(got[3], "12/25/96"));
    EXPECT_EQ(got[3].block.dataLength, 8);
    // Two bytes for the kind, low byte first, then two names of 13 bytes, 28 in all. The explicit
    // length 2 keeps the zero byte, which would otherwise end the literal.
    const std::string signal = std::string("\x09\x00", 2) + "TASKNAME-012" + '\0' + "EVENTNAME-01";
    EXPECT_TRUE(dataIs(got[4], signal));
    const std::string reset = std::string("\x06\x00", 2) + "TASKNAME-012" + '\0' + "EVENTNAME-01";
    EXPECT_TRUE(dataIs(got[5], reset));
}

TEST_F(ApiTest, LogTextsTravelWithTheirNulAndAtMost2047Characters) {
    StartServer();
    ASSERT_EQ(QELAddToLog("Backup done.", 0), 0);
    std::string huge(3000, 'z');
    ASSERT_EQ(QELAddToLog(huge.c_str(), 0), 0);
    std::vector<ReceivedRequest> got = Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0].block.data.text, "Backup done.");
    // The length counts the characters without the NUL, although the NUL is sent too.
    EXPECT_EQ(got[0].block.dataLength, 12);
    EXPECT_EQ(got[1].block.dataLength, 2047);
    // Built with an explicit length, so the comparison does not depend on the NUL that the next
    // line checks.
    EXPECT_EQ(std::string(got[1].block.data.text, 2047), std::string(2047, 'z'));
    EXPECT_EQ(got[1].block.data.text[2047], '\0');
}

TEST_F(ApiTest, TheServersAnswerIsReturnedAsItIs) {
    StartServer({"--result", "-76"});
    char date[] = "12/25/96";
    EXPECT_EQ(QELIsDateBusinessDay(date), RC_INVALID_DATE);
    // The count comes back through the same result as the error codes, so a caller tells an error
    // from a count by its sign.
    EXPECT_EQ(QELQueryActiveTaskCount(), RC_INVALID_DATE);
}

TEST_F(ApiTest, AServerKilledWhileACallWaitsReleasesItWithNotActive) {
    StartServer({"--hold"});
    TaskData task;
    QELInitTaskData(&task);
    // The call blocks until it is answered, so it runs on a thread of its own. It uses task by
    // reference; call is declared later and is destroyed first, and its destructor waits for the
    // thread.
    auto call = std::async(std::launch::async, [&] { return QELAddTask(&task, 0); });
    // Waits until the server holds the request. A kill before that would test a call that finds no
    // scheduler, not one that is waiting for its answer.
    ASSERT_TRUE(ServerSaid("queued 1\n"));
    server_.Signal(SIGKILL);
    // get() would wait without a limit, so the test first makes sure that the call came back.
    ASSERT_EQ(call.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(call.get(), RC_NOT_ACTIVE);
    // The scheduler's semaphore went with it: the next call is refused at once.
    EXPECT_EQ(QELStop(0), RC_NOT_ACTIVE);
}

TEST_F(ApiTest, CallsWhileASchedulerStartsNeverMakeTheStartFail) {
    // The running test only asks whether the scheduler's semaphore exists: a caller never
    // holds it, not even for a moment, so a start that races callers always gets it.
    std::atomic<bool> done{false};
    // Asks without a pause through all the starts and kills below. Its results are ignored, since
    // they depend on the moment of each call.
    std::thread caller([&] {
        while (!done) QELQueryActiveTaskCount();
    });
    for (int start = 0; start < 10; ++start) {
        StartServer();
        // A failed ASSERT inside StartServer leaves only that function. The loop is left by break,
        // not by return, because the caller thread must still be told to stop and joined;
        // destroying a joinable thread ends the program.
        if (HasFatalFailure()) break;
        server_.Kill();
    }
    done = true;
    caller.join();
}

TEST_F(ApiTest, StopIsAnsweredBeforeTheSchedulerCloses) {
    StartServer({"--exit-on-stop"});
    EXPECT_EQ(QELStop(0), 0);
    qeltest::RunResult end = server_.Wait(30s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.exitCode, 0);
    // The server has ended by now, so the same call that was answered before finds nobody.
    EXPECT_EQ(QELStop(0), RC_NOT_ACTIVE);
}

TEST_F(ApiTest, FiftyClientProcessesOfAHundredRequestsEachAreAllAnswered) {
    StartServer();
    constexpr int kClients = 50, kRequests = 100;
    std::vector<qeltest::Process> clients;
    for (int id = 0; id < kClients; ++id) {
        qeltest::Program client{API_CLIENT, {std::to_string(id), std::to_string(kRequests)}};
        client.limit = 60s;
        // All the clients are started before the first is waited for, so that their requests
        // overlap.
        clients.push_back(ws_.Start(client));
    }
    for (qeltest::Process& client : clients) {
        qeltest::RunResult end = client.Wait(60s);
        EXPECT_TRUE(end.exited && end.exitCode == 0) << end.out << end.err;
        // The client's own count, which shows that each answer came back to the process that
        // asked.
        EXPECT_EQ(end.out, "answered 100 failed 0\n");
    }
    std::vector<ReceivedRequest> got = Received();
    EXPECT_EQ(got.size(), static_cast<size_t>(kClients * kRequests));
    // Each request is known by its pair of names. With 5000 requests received and 5000 different
    // pairs, none was lost, doubled or mixed with another.
    std::set<std::pair<std::string, std::string>> seen;
    for (const ReceivedRequest& r : got) {
        EXPECT_EQ(r.block.requestCode, REQ_SIGNAL);
        seen.insert({r.block.data.signal.firstName, r.block.data.signal.secondName});
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kClients * kRequests));
}

}  // namespace
