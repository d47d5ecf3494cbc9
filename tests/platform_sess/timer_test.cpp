// Periodic timers on the steady clock, and the cooperative stop of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/event_sem.h"
#include "platform/periodic_timer.h"
#include "platform/stop_signal.h"
#include "tests/support/test_kit.h"

using namespace std::chrono_literals;

namespace {

// Waits for one post of sem and returns how long it took.
std::chrono::milliseconds TimeToPost(EventSem& sem) {
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sem.wait(5000), SEM_WAIT_OK);
    sem.reset();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
}

}  // namespace

TEST(PeriodicTimer, PostsEveryIntervalThenChangesAndStops) {
    EventSem sem("\\SEM32\\QEL\\CLOCK");
    PeriodicTimer timer;
    EXPECT_EQ(timer.changeInterval(50), TIMER_NOT_RUNNING);
    EXPECT_EQ(timer.start(sem, 0), TIMER_INVALID_INTERVAL);
    ASSERT_EQ(timer.start(sem, 60), TIMER_STARTED);
    EXPECT_TRUE(timer.running());
    for (int i = 0; i < 3; ++i) {
        auto took = TimeToPost(sem);
        EXPECT_GE(took, 40ms);
        EXPECT_LT(took, 400ms);
    }
    ASSERT_EQ(timer.changeInterval(250), TIMER_STARTED);
    auto took = TimeToPost(sem);
    EXPECT_GE(took, 230ms);
    EXPECT_LT(took, 800ms);
    timer.stop();
    EXPECT_FALSE(timer.running());
    sem.reset();
    // A look for a stray post: a slow machine can only hide one, never make one up.
    std::this_thread::sleep_for(350ms);
    EXPECT_EQ(sem.query(), 0u) << "a stopped timer posted";
    timer.stop();
}

TEST(PeriodicTimer, KeepsTheBeatAgainstAFastWallClock) {
    // The wall clock runs ten times too fast; posts follow the steady clock all the same. The
    // probe's timer runs on a thread of its own, so faketime's thread-safe library (-m) serves it.
    std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS}:verify_asan_link_order=0\" FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -m -f '+0 x10' " TIMER_PROBE " 100 1050 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    unsigned posts = 0;
    long long wallSeconds = 0;
    ASSERT_EQ(std::fscanf(out, "%u %lld", &posts, &wallSeconds), 2);
    ASSERT_EQ(pclose(out), 0);
    EXPECT_GE(wallSeconds, 5) << "the wall clock was not sped up";
    EXPECT_GE(posts, 8u);
    EXPECT_LE(posts, 11u);
}

TEST(StopSignal, StopWakesSleepsAndJoinIsBounded) {
    WorkerThread worker;
    std::atomic<bool> slept{true};
    ASSERT_EQ(worker.start([&](StopSignal& stop) { slept = stop.sleepFor(std::chrono::hours(24 * 7 * 8)); }),
              THREAD_STARTED);
    EXPECT_EQ(worker.start([](StopSignal&) {}), THREAD_ALREADY_RUNNING);
    EXPECT_FALSE(worker.join(50ms)) << "an eight-week sleep ended early";
    worker.requestStop();
    EXPECT_TRUE(worker.join(30s));
    EXPECT_FALSE(slept);

    StopSignal stop;
    EXPECT_TRUE(stop.sleepFor(10ms));
    stop.requestStop();
    EXPECT_FALSE(stop.sleepFor(10s));
    EXPECT_TRUE(stop.stopRequested());
}

TEST(StopSignal, AThreadThatDoesNotEndIsLeftAlone) {
    // The thread outlives its WorkerThread, so what it reads and writes is shared, not this
    // test's stack.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_unique<WorkerThread>();
    ASSERT_EQ(worker->start([release, done](StopSignal&) {
        while (!*release) std::this_thread::sleep_for(1ms);  // ignores its stop
        *done = true;
    }), THREAD_STARTED);
    worker->requestStop();
    EXPECT_FALSE(worker->join(50ms));
    EXPECT_FALSE(worker->ended());
    worker.reset();  // leaves it running, detached, without ending the program
    *release = true;
    EXPECT_TRUE(qeltest::WaitUntil([&] { return done->load(); }, 30s));
}
