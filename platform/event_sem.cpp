// In-process event semaphores: post count, post, reset, query, bounded waits and close.
#include "platform/event_sem.h"

#include <chrono>
#include <limits>

EventSem::EventSem(std::string name, bool posted) : name_(std::move(name)), count_(posted ? 1 : 0) {}

void EventSem::post() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (closed_) return;
        // The count stops at its maximum, since wrapping to 0 would read as reset; posts_ still
        // moves.
        if (count_ < std::numeric_limits<uint32_t>::max()) ++count_;
        ++posts_;
    }
    changed_.notify_all();
}

uint32_t EventSem::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t held = count_;
    count_ = 0;
    return held;
}

uint32_t EventSem::query() const {
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}

int EventSem::wait(int32_t timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    // Taken under the lock before sleeping. If posts_ is 4 here and a post and a reset both run
    // before this thread wakes, count_ is 0 again but posts_ is 5, so the wait still ends.
    const uint64_t seen = posts_;
    auto released = [&] { return closed_ || count_ > 0 || posts_ != seen; };
    if (timeoutMs < 0) {
        changed_.wait(hold, released);
    } else if (!changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), released)) {
        return SEM_TIMEOUT;
    }
    // A close wins over a post, even when count_ is above 0.
    return closed_ ? SEM_CLOSED : SEM_WAIT_OK;
}

void EventSem::close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool EventSem::closed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return closed_;
}
