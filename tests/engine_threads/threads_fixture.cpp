/*
 * Gives each test a temporary directory with an open log, a reset engine and a clock that moves
 * only when the test moves it. SetUp installs a callback that answers from a shared reading, and
 * SetClock replaces that reading under a lock, so threads of the engine can ask for the time while
 * a test changes it. The builders fill the engine's global lists and raise the matching counters,
 * which gives the code under test something to count down. Tasks and events have to be built
 * before the links that join them.
 */
#include "tests/engine_threads/threads_fixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/clock.h"
#include "tests/support/engine_records.h"

namespace threads_test {

namespace {

// Guards `gTestClock`, whose several fields could otherwise be read half old and half new.
std::mutex gClockLock;
DATETIME gTestClock{};

// Clears the whole field, then copies at most size - 1 bytes, so the text always ends in a zero: a
// field of 5 keeps "SECO" of "SECOND". `size` must be at least 1, or the subtraction wraps round.
void CopyName(char* out, size_t size, std::string_view name) {
    std::memset(out, 0, size);
    std::memcpy(out, name.data(), std::min(name.size(), size - 1));
}

}  // namespace

void ThreadsTest::SetUp() {
    char pattern[] = "/tmp/qel_threads_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/QEL.LOG";
    ResetEngineState();
    gParms = 0;   // no alarms
    qeltest::OpenTestLog(log_);
    // A fatal failure inside a helper returns only from that helper, so SetUp must check for it
    // and stop here itself.
    if (HasFatalFailure()) return;
    SetClock(Reading(2026, 3, 10, 12, 0, 0));
    // The lambda captures nothing and so reads the file's globals, not `clock_`. The reading is
    // set just before, so the callback never answers with the zeroed start value.
    SetClockForTesting([] {
        std::lock_guard<std::mutex> hold(gClockLock);
        return gTestClock;
    });
}

void ThreadsTest::TearDown() {
    EXPECT_EQ(CloseLogFile(), 0);
    ResetEngineState();
    // With an error code, remove_all reports a failed removal there instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ThreadsTest::SetClock(const DATETIME& reading) {
    clock_ = reading;
    std::lock_guard<std::mutex> hold(gClockLock);
    gTestClock = reading;
}

// The seconds may run past 59, as Reading carries them over: 12:00:59 plus 1 is passed as second
// 60 and becomes 12:01:00.
void ThreadsTest::AdvanceClock(int64_t seconds) {
    SetClock(Reading(clock_.year, clock_.month, clock_.day, clock_.hours, clock_.minutes,
                     static_cast<int>(clock_.seconds + seconds)));
}

std::vector<std::string> ThreadsTest::LogTexts() const {
    return qeltest::LogLineTexts(log_);
}

bool ThreadsTest::Logged(std::string_view text) const {
    return qeltest::LoggedIn(log_, text);
}

DATETIME Reading(int year, int month, int day, int hours, int minutes, int seconds) {
    std::tm record{};
    record.tm_year = year - 1900;
    record.tm_mon = month - 1;
    record.tm_mday = day;
    record.tm_hour = hours;
    record.tm_min = minutes;
    record.tm_sec = seconds;
    // Called for its effect on `record`: timegm brings out-of-range fields into range and fills in
    // the weekday. It works in UTC, so no daylight saving change shifts the hour.
    timegm(&record);
    DATETIME reading{};
    reading.year = static_cast<uint16_t>(record.tm_year + 1900);
    reading.month = static_cast<uint8_t>(record.tm_mon + 1);
    reading.day = static_cast<uint8_t>(record.tm_mday);
    reading.hours = static_cast<uint8_t>(record.tm_hour);
    reading.minutes = static_cast<uint8_t>(record.tm_min);
    reading.seconds = static_cast<uint8_t>(record.tm_sec);
    reading.weekday = static_cast<uint8_t>(record.tm_wday);
    reading.timezone = -1;
    return reading;
}

TaskNode* AddTask(int32_t id, std::string_view name) {
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = id;
    CopyName(task->rec.name, sizeof task->rec.name, name);
    AddTaskAtHead(task);
    ++gTaskCount;
    return task;
}

EventNode* AddEvent(int32_t id, std::string_view name, int16_t type) {
    EventNode* event = NewNode<EventNode>();
    event->rec.id = id;
    event->rec.type = type;
    CopyName(event->rec.name, sizeof event->rec.name, name);
    AddEventAtHead(event);
    ++gEventCount;
    return event;
}

JobQueueNode* AddJobQueue(int32_t id, std::string_view name) {
    JobQueueNode* queue = NewNode<JobQueueNode>();
    queue->rec.id = id;
    CopyName(queue->rec.name, sizeof queue->rec.name, name);
    AddJobQueueAtHead(queue);
    ++gJobQueueCount;
    return queue;
}

// Puts the link in three chains: the global list, the task's and the event's. The ids are copied
// from the nodes, so both must already have theirs.
LinkNode* AddLink(TaskNode* task, EventNode* event) {
    LinkNode* link = NewNode<LinkNode>();
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++task->rec.linkCount;
    ++gLinkCount;
    return link;
}

// `task` and `queue` may each be null, and then their counters are left alone. The session always
// counts as either independent or child, never both.
ActiveTaskRecord* AddActive(TaskNode* task, JobQueueNode* queue, int32_t sessionId, std::string_view startStamp,
                            bool independent) {
    ActiveTaskRecord* active = NewNode<ActiveTaskRecord>();
    active->task = task;
    active->jobQueue = queue;
    active->sessionId = sessionId;
    CopyName(active->startStamp, sizeof active->startStamp, startStamp);
    // The record holds its own copy of the name, so it can still be named once its task pointer is
    // cleared.
    if (task != nullptr) CopyName(active->taskName, sizeof active->taskName, task->rec.name);
    active->independent = independent ? 1 : 0;
    AddActiveTaskAtHead(active);
    if (queue != nullptr) ++queue->runningTasks;
    if (task != nullptr) ++task->runningInstances;
    if (independent) {
        ++gIndependentSessionCount;
    } else {
        ++gChildSessionCount;
    }
    return active;
}

}  // namespace threads_test
