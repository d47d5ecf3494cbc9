// Event semaphores: post count, reset, query, waits with and without time-out, close.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "platform/event_sem.h"
#include "tests/support/test_kit.h"

using namespace std::chrono_literals;

namespace {

// One row: how the semaphore is created, how many posts it gets, and what the calls report.
struct SemCase {
    const char* what;
    bool createdPosted;
    int posts;
    bool resetBeforeWait;
    uint32_t expectQuery;
    uint32_t expectResetReturn;  // reset() after the wait
    int expectWait;              // wait(20 ms)
};

const SemCase kSemCases[] = {
    {"created reset", false, 0, false, 0, 0, SEM_TIMEOUT},
    {"created posted (the delay semaphores)", true, 0, false, 1, 1, SEM_WAIT_OK},
    {"three posts count three", false, 3, false, 3, 3, SEM_WAIT_OK},
    {"posted then reset", true, 2, true, 0, 0, SEM_TIMEOUT},
};

}  // namespace

TEST(EventSem, SemanticsTable) {
    for (const SemCase& c : kSemCases) {
        SCOPED_TRACE(c.what);
        EventSem sem("\\SEM32\\QEL\\CLOCK", c.createdPosted);
        for (int i = 0; i < c.posts; ++i) sem.post();
        if (c.resetBeforeWait) sem.reset();
        EXPECT_EQ(sem.query(), c.expectQuery);
        EXPECT_EQ(sem.wait(20), c.expectWait);
        // A wait takes nothing: the count is still there afterwards.
        EXPECT_EQ(sem.query(), c.expectQuery);
        EXPECT_EQ(sem.reset(), c.expectResetReturn);
        EXPECT_EQ(sem.query(), 0u);
        EXPECT_EQ(sem.reset(), 0u);
    }
}

TEST(EventSem, WaitWithTimeoutWaitsItsTime) {
    EventSem sem;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sem.wait(100), SEM_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 100ms);
}

TEST(EventSem, PostReleasesEveryWaiterEvenWhenResetAtOnce) {
    EventSem sem("\\SEM32\\QEL\\CHECK\\JOBQ");
    qeltest::Waiters waiting;
    std::vector<std::future<int>> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(std::async(std::launch::async, [&] {
            waiting.Add();
            return sem.wait(SEM_INDEFINITE_WAIT);
        }));
    }
    EXPECT_TRUE(waiting.WaitUntilAllAsleep(4, 30s));
    sem.post();
    sem.reset();  // before the waiters run: they were released by the post all the same
    for (auto& w : waiters) {
        ASSERT_EQ(w.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(w.get(), SEM_WAIT_OK);
    }
}

TEST(EventSem, CloseEndsWaitsForever) {
    EventSem sem("\\SEM32\\QEL\\FILE");
    qeltest::Waiters waiting;
    auto waiter = std::async(std::launch::async, [&] {
        waiting.Add();
        return sem.wait(SEM_INDEFINITE_WAIT);
    });
    EXPECT_TRUE(waiting.WaitUntilAllAsleep(1, 30s));
    sem.close();
    ASSERT_EQ(waiter.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), SEM_CLOSED);
    // A closed semaphore neither counts posts nor lets anybody wait on it.
    sem.post();
    EXPECT_EQ(sem.query(), 0u);
    EXPECT_EQ(sem.wait(SEM_INDEFINITE_WAIT), SEM_CLOSED);
    EXPECT_TRUE(sem.closed());
}
