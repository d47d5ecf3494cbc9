// Periodic posts of an event semaphore from a thread that sleeps on the steady clock.
#include "platform/periodic_timer.h"

#include <system_error>

#include "platform/stop_signal.h"

PeriodicTimer::~PeriodicTimer() { stop(); }

int PeriodicTimer::start(EventSem& sem, uint32_t intervalMs) {
    if (intervalMs == 0) return TIMER_INVALID_INTERVAL;
    stop();
    std::lock_guard<std::mutex> hold(lock_);
    sem_ = &sem;
    interval_ = std::chrono::milliseconds(intervalMs);
    next_ = std::chrono::steady_clock::now() + interval_;
    stop_ = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        sem_ = nullptr;
        return TIMER_NOT_CREATED;
    }
    return TIMER_STARTED;
}

int PeriodicTimer::changeInterval(uint32_t intervalMs) {
    if (intervalMs == 0) return TIMER_INVALID_INTERVAL;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!thread_.joinable() || stop_) return TIMER_NOT_RUNNING;
        interval_ = std::chrono::milliseconds(intervalMs);
        next_ = std::chrono::steady_clock::now() + interval_;
    }
    changed_.notify_all();
    return TIMER_STARTED;
}

void PeriodicTimer::stop() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!thread_.joinable()) return;
        stop_ = true;
        ending = std::move(thread_);
    }
    changed_.notify_all();
    ending.join();
    std::lock_guard<std::mutex> hold(lock_);
    sem_ = nullptr;
}

bool PeriodicTimer::running() const {
    std::lock_guard<std::mutex> hold(lock_);
    return thread_.joinable() && !stop_;
}

void PeriodicTimer::run() {
    NameThisThread("qel-timer");
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
        const auto deadline = next_;
        changed_.wait_until(hold, deadline);
        if (stop_) break;
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) continue;  // woken early, or the interval changed meanwhile
        // Post under the lock, so that once stop() returns no post follows.
        sem_->post();
        next_ += interval_;
        // A thread that fell behind (a suspended machine) posts once and keeps the beat.
        if (next_ <= now) next_ = now + interval_;
    }
}
