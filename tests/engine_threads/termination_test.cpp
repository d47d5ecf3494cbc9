// Session ends: a notice retires its running record, counts down and sets the links of the Job
// Termination events whose range holds the result; an unknown session only counts down; and
// independent sessions leave the running list once older than the IND SESS CHECK interval.
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/calendar/date_text.h"
#include "engine/start/termination.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/stored_records.h"
#include "platform/session.h"
#include "platform/stop_signal.h"
#include "platform/termination_queue.h"
#include "tests/engine_threads/threads_fixture.h"
#include "tests/support/test_kit.h"

namespace threads_test {
namespace {

using namespace std::chrono_literals;

// These tests build tasks, events and links in the engine's global lists, then hand a termination
// notice or an expiry pass to the engine and read the counters and link states left behind. Most
// call the engine directly on the test's own thread; one goes through the real queue thread.
class Termination : public ThreadsTest {
protected:
    // Makes an event that watches one task's result and links it to the task that waits for it.
    // The link's state is the outcome the tests read: 0 until the event fires, then 1.
    EventNode* JobEnd(int32_t id, const TaskNode* watched, int32_t low, int32_t high, TaskNode* dependent) {
        EventNode* event = AddEvent(id, "JOBEND", EVENT_JOB_TERMINATION);
        event->rec.taskId = watched->rec.id;
        event->rec.lowReturnCode = low;
        event->rec.highReturnCode = high;
        // The watched task and range were written after AddEvent had already added the node, so it
        // is filed again before a notice looks for it.
        RefileNode(event);
        AddLink(dependent, event);
        return event;
    }
};

// Both ends of the range count as inside, and the comparison is signed: 4 fires for 0..4 and 9 for
// 5..9, while -1 fires for -1..10 but not for 0..0. The bookkeeping must come out the same whether
// or not the event fires.
TEST_F(Termination, ResultAgainstTheRange) {
    struct Case {
        int16_t result;   // as the notice carries it (65535 reads as -1)
        int32_t low, high;
        bool fires;
    };
    const Case cases[] = {
        {0, 0, 0, true},  {1, 0, 0, false}, {-1, 0, 0, false}, {-1, -1, 10, true},
        {3, 0, 4, true},  {3, 5, 9, false}, {4, 0, 4, true},   {9, 5, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " in " + std::to_string(c.low) + ".." + std::to_string(c.high));
        TaskNode* watched = AddTask(1, "FIRST");
        TaskNode* dependent = AddTask(2, "SECOND");
        JobQueueNode* queue = AddJobQueue(1, "Q");
        EventNode* event = JobEnd(5, watched, c.low, c.high, dependent);
        AddActive(watched, queue, 42, "03/10/26 12:00:00", false);
        // The session number alone ties the notice to its running record, so 42 must match the one
        // given to AddActive.
        ProcessTerminationNotice(TerminationNotice{42, c.result});
        EXPECT_EQ(event->firstLink->rec.state == 1, c.fires);
        EXPECT_EQ(gActiveTaskList, nullptr);
        EXPECT_EQ(gActiveTaskTail, nullptr);
        EXPECT_EQ(queue->runningTasks, 0);
        EXPECT_EQ(watched->runningInstances, 0);
        EXPECT_EQ(gChildSessionCount, 0);
        EXPECT_TRUE(Logged("Task FIRST (Session 42) terminated. RC: " + std::to_string(c.result)));
        // Each case uses the same ids again and expects empty lists at its end, so the nodes go
        // before the next round. The pointers above are dead after this.
        FreeAllLists();
    }
}

TEST_F(Termination, OnlyTheWatchedTaskAndLinkedEventsFire) {
    TaskNode* watched = AddTask(1, "FIRST");
    TaskNode* other = AddTask(3, "OTHER");
    TaskNode* dependent = AddTask(2, "SECOND");
    EventNode* ofOther = JobEnd(6, other, 0, 99, dependent);
    // Watches the right task but has no link, so the notice must cope with an event whose link
    // list is empty.
    EventNode* unlinked = AddEvent(7, "NOLINK", EVENT_JOB_TERMINATION);
    unlinked->rec.taskId = watched->rec.id;
    RefileNode(unlinked);
    EventNode* mine = JobEnd(8, watched, 0, 99, dependent);
    TaskNode* third = AddTask(4, "THIRD");
    // A second link on the same event: one termination has to set every link, not just the first.
    AddLink(third, mine);
    AddActive(other, nullptr, 7, "03/10/26 12:00:00", false);
    AddActive(watched, nullptr, 9, "03/10/26 12:00:00", false);
    ProcessTerminationNotice(TerminationNotice{9, 0});
    for (LinkNode* link = mine->firstLink; link; link = link->nextInEvent) EXPECT_EQ(link->rec.state, 1);
    EXPECT_EQ(ofOther->firstLink->rec.state, 0);
    // The other session still runs and is the only record left.
    ASSERT_NE(gActiveTaskList, nullptr);
    EXPECT_EQ(gActiveTaskList->sessionId, 7);
    // With one record left, head and tail must be the same node; a stale tail would break the next
    // append.
    EXPECT_EQ(gActiveTaskTail, gActiveTaskList);
    EXPECT_EQ(gChildSessionCount, 1);
}

TEST_F(Termination, DeleteWhenRunTaskAndUnknownSession) {
    TaskNode* watched = AddTask(1, "FIRST");
    TaskNode* dependent = AddTask(2, "SECOND");
    JobQueueNode* queue = AddJobQueue(1, "Q");
    EventNode* event = JobEnd(5, watched, 0, 0, dependent);
    ActiveTaskRecord* active = AddActive(watched, queue, 11, "03/10/26 12:00:00", false);
    // Without its task the record cannot lead to any event, so the link stays 0 and the task's own
    // instance count stays 1. The queue's slot is still given back.
    active->task = nullptr;   // the task was deleted when it ran
    ProcessTerminationNotice(TerminationNotice{11, 0});
    EXPECT_EQ(event->firstLink->rec.state, 0);
    EXPECT_EQ(queue->runningTasks, 0);
    EXPECT_EQ(watched->runningInstances, 1);
    ProcessTerminationNotice(TerminationNotice{12, 3});
    EXPECT_TRUE(Logged("Termination notification Received. Session: 12 RC: 3"));
    // One child session was added but two notices came; the count ends at 0, not -1.
    EXPECT_EQ(gChildSessionCount, 0);
}

TEST_F(Termination, ThreadRetiresARealSessionAndEndsAtTheStop) {
    TerminationQueue queue;
    // The thread works on this global queue, so it is set before the thread starts.
    gTerminationQueue = &queue;
    gShuttingDown = false;
    WorkerThread thread;
    ASSERT_EQ(thread.start(TerminationQueueThread), THREAD_STARTED);
    TaskNode* watched = AddTask(1, "FIRST");
    TaskNode* low = AddTask(2, "SECOND");
    TaskNode* high = AddTask(3, "THIRD");
    EventNode* lowEvent = JobEnd(5, watched, 0, 4, low);
    EventNode* highEvent = JobEnd(6, watched, 5, 9, high);
    {
        SessionManager sessions(queue);
        SessionStartData start;
        start.title = "FIRST";
        start.program = "/bin/sh";
        start.inputs = "-c \"exit 3\"";
        start.background = true;
        {
            // Held from the start until the record is filed. The child may exit at once, and its
            // notice must not be handled while the session is still unknown, or the link would
            // never be set.
            std::lock_guard<std::recursive_mutex> hold(gEngineLock);
            const SessionStartResult started = sessions.StartSession(start);
            ASSERT_EQ(started.rc, 0) << started.errorText;
            AddActive(watched, nullptr, started.sessionId, "03/10/26 12:00:00", false);
        }
        ASSERT_TRUE(qeltest::WaitUntil(
            [] {
                std::lock_guard<std::recursive_mutex> hold(gEngineLock);
                return gActiveTaskList == nullptr;
            },
            30s));
    }
    EXPECT_EQ(lowEvent->firstLink->rec.state, 1);
    EXPECT_EQ(highEvent->firstLink->rec.state, 0);
    EXPECT_EQ(gChildSessionCount, 0);
    // The flag goes up before the empty entry wakes the thread. In the other order it could wake,
    // see no stop and wait again, and the join would time out.
    gShuttingDown = true;
    queue.writeEmpty();
    EXPECT_TRUE(thread.join(30s));
    gShuttingDown = false;
    gTerminationQueue = nullptr;
}

// A two-digit year takes the century of the current date, even when that puts it in the future: 96
// read in 2026 is 2096. The separators must fit the chosen date format, and a stamp without
// seconds is refused.
TEST(StartStamp, ReadBackInTheCurrentCentury) {
    const DATETIME now = Reading(2026, 3, 10, 12, 0, 0);
    struct Case {
        const char* stamp;
        bool international;
        int32_t rc;
        int month, day, year, hours, minutes, seconds;
    };
    const Case cases[] = {
        {"12/25/96 10:00:00", false, 0, 12, 25, 2096, 10, 0, 0},
        {"25.12.26 10.00.00", true, 0, 12, 25, 2026, 10, 0, 0},
        {"03/10/26 11:59:00", false, 0, 3, 10, 2026, 11, 59, 0},
        {"25.12.26 10.00.00", false, -1, 0, 0, 0, 0, 0, 0},
        {"13/01/26 10:00:00", false, -1, 0, 0, 0, 0, 0, 0},
        {"03/10/26 10:00", false, -1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        int64_t seconds = 0;
        const int32_t rc = StartStampSeconds(c.stamp, 20, c.international, now, &seconds);
        if (c.rc != 0) {
            EXPECT_LT(rc, 0);
            continue;
        }
        // The 2096 case is well formed, so its table entry says 0, yet the conversion to seconds
        // must still fail.
        if (c.year > 2037) {
            EXPECT_LT(rc, 0);   // outside the years the calendar counts
            continue;
        }
        ASSERT_EQ(rc, 0);
        int64_t expected = 0;
        ASSERT_EQ(CalendarSecondsOf(CalendarDate{c.month, c.day, c.year}, TimeOfDay{c.hours, c.minutes, c.seconds},
                                    &expected),
                  0);
        EXPECT_EQ(seconds, expected);
    }
}

// Expiry needs an age strictly above the interval: at 12:01:00 the 60-second-old session stays and
// the 61-second-old one goes.
TEST_F(Termination, IndependentSessionsExpireAfterTheInterval) {
    gIndSessCheck = 1;   // 60 seconds
    SetClock(Reading(2026, 3, 10, 12, 1, 0));
    TaskNode* task = AddTask(1, "INDEP");
    JobQueueNode* queue = AddJobQueue(1, "Q");
    AddActive(task, queue, 1, "03/10/26 12:00:00", true);    // 60 s old: stays
    AddActive(task, queue, 2, "03/10/26 11:59:59", true);    // 61 s old: goes
    AddActive(task, queue, 3, "03/10/26 11:00:00", false);   // a child session never expires
    ExpireIndependentSessions();
    int remaining = 0;
    for (ActiveTaskRecord* a = gActiveTaskList; a; a = a->next) {
        ++remaining;
        EXPECT_NE(a->sessionId, 2);
    }
    EXPECT_EQ(remaining, 2);
    EXPECT_EQ(gIndependentSessionCount, 1);
    EXPECT_EQ(queue->runningTasks, 2);
    EXPECT_EQ(task->runningInstances, 2);
    // One more second makes session 1 61 seconds old, so the second pass removes it and leaves
    // only the child session.
    AdvanceClock(1);
    ExpireIndependentSessions();
    ASSERT_NE(gActiveTaskList, nullptr);
    EXPECT_EQ(gActiveTaskList->sessionId, 3);
    EXPECT_EQ(gActiveTaskTail, gActiveTaskList);
    EXPECT_EQ(gIndependentSessionCount, 0);
    // Unlike a termination notice, expiry writes nothing to the log.
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(Termination, InternationalStampsExpireToo) {
    gIntlDates = true;
    gIndSessCheck = 0;   // 30 seconds
    // The stamp below is 31 seconds old at this time, just past the 30-second interval. The record
    // has neither task nor queue, so expiry must manage without both.
    SetClock(Reading(2026, 12, 25, 10, 0, 31));
    AddActive(nullptr, nullptr, 1, "25.12.26 10.00.00", true);
    ExpireIndependentSessions();
    EXPECT_EQ(gActiveTaskList, nullptr);
}

// A stamp that cannot be read gives no age to compare. The session is dropped at once, since
// otherwise its queue slot would stay taken.
TEST_F(Termination, UnreadableStartStampDoesNotHoldItsSlotForEver) {
    JobQueueNode* queue = AddJobQueue(1, "Q");
    AddActive(nullptr, queue, 1, "", true);
    ExpireIndependentSessions();
    EXPECT_EQ(gActiveTaskList, nullptr);
    EXPECT_EQ(queue->runningTasks, 0);
}

}  // namespace
}  // namespace threads_test
