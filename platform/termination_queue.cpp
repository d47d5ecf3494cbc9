// The in-process termination queue: notices in arrival order, reads that end on close.
#include "platform/termination_queue.h"

#include <chrono>

// Hands elements from writers to readers through a locked queue. Every write goes through push(),
// which drops the element once the queue is closed. Closing keeps what is already queued: reads
// drain it first and only then return TQ_CLOSED.
int TerminationQueue::read(TerminationElement& out, int32_t timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    auto ready = [this] { return !elements_.empty() || closed_; };
    // A negative timeout waits without limit; zero only looks.
    if (timeoutMs < 0) {
        arrived_.wait(hold, ready);
    } else if (!arrived_.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready)) {
        return TQ_TIMEOUT;
    }
    if (elements_.empty()) return TQ_CLOSED;
    out = elements_.front();
    elements_.pop_front();
    return TQ_READ_OK;
}

void TerminationQueue::writeEmpty() { push(TerminationElement{}); }

void TerminationQueue::writeNotice(TerminationNotice notice) {
    push(TerminationElement{sizeof(TerminationNotice), notice});
}

void TerminationQueue::push(const TerminationElement& element) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (closed_) return;
        elements_.push_back(element);
    }
    // One element serves one reader, so one is woken; close() has to wake them all.
    arrived_.notify_one();
}

void TerminationQueue::close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
    }
    arrived_.notify_all();
}

size_t TerminationQueue::size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return elements_.size();
}
