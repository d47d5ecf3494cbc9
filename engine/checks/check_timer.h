// The cycle that the clock check and the file check threads share: a periodic timer on the
// steady clock that posts the thread's own semaphore every (index + 1) x 30 seconds, restarted
// whenever the thread's DELAY semaphore is found posted at the top of a cycle, a wait on the
// own semaphore, and one unit of work under the thread's mutex.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/event_sem.h"

class StopSignal;

// The length of one interval step: 30 seconds. Tests shorten it to run the threads' timing
// quickly; a zero restores the real one.
void SetCheckIntervalStepForTesting(std::chrono::milliseconds step);

// (index + 1) steps, in milliseconds.
uint32_t CheckIntervalMs(uint32_t index);

// How long a span of the wall clock lasts on the steady clock (rounded up, so that a wait for a
// wall-clock instant never ends before it), and how much of the wall clock a steady span
// stands for: the same at the real step, shorter or longer at a test's.
int64_t SteadyMsOfWallMs(int64_t wallMs);
int64_t WallMsOfSteadyMs(int64_t steadyMs);

struct CheckCycle {
    EventSem* own = nullptr;          // \SEM32\QEL\CLOCK or \SEM32\QEL\FILE
    EventSem* delay = nullptr;        // \SEM32\QEL\CLOCK\DELAY or \SEM32\QEL\FILE\DELAY
    const std::atomic<uint32_t>* intervalIndex = nullptr;  // gClockCheck or gFileCheck, read at each restart
    MutexSem* mutex = nullptr;
    bool resetDelayBeforeStart = true;         // the clock thread resets DELAY first, the file thread after
    // Report lines of the thread for a timer that cannot be started and a failed wait.
    int startLine = 0;
    int waitLine = 0;
    std::function<void()> work;
};

// Runs the cycle until the own semaphore wakes the thread with gShuttingDown set (or the
// semaphore is closed). The timer is stopped before it returns.
void RunCheckCycle(const CheckCycle& cycle);
