// A timer that posts an event semaphore every N milliseconds on the steady clock, so that
// moving the wall clock neither hurries nor delays the clock and file checks.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/event_sem.h"

// Results of PeriodicTimer::start() and changeInterval().
inline constexpr int TIMER_STARTED = 0;
inline constexpr int TIMER_INVALID_INTERVAL = -1;  // an interval of 0
inline constexpr int TIMER_NOT_RUNNING = -2;       // changeInterval() without a running timer
inline constexpr int TIMER_NOT_CREATED = -3;       // the system refused the timer's thread

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Posts sem every intervalMs from now on, first after one interval. A running timer is
    // stopped first. The semaphore must outlive the timer (or its stop()).
    [[nodiscard]] int start(EventSem& sem, uint32_t intervalMs);

    // The next post comes intervalMs after this call, and every intervalMs after that.
    [[nodiscard]] int changeInterval(uint32_t intervalMs);

    // No post arrives after stop() returns. Stopping a stopped timer does nothing.
    void stop();

    bool running() const;

private:
    void run();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::thread thread_;
    EventSem* sem_ = nullptr;
    std::chrono::milliseconds interval_{0};
    std::chrono::steady_clock::time_point next_;
    bool stop_ = false;
};
