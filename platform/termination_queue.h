// \QUEUES\QEL\TERMINATION: the in-process queue on which the session layer reports the end of
// every child session, first in first out. No other process can write to it; inside the
// scheduler only the session layer writes notices, and the stop sequence one empty element
// that wakes the termination thread.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

// The 4-byte notice: session id and result code, both read as signed 16-bit values (a result
// of 65535 reads as -1).
struct TerminationNotice {
    int16_t sessionId;
    int16_t result;
};
static_assert(sizeof(TerminationNotice) == 4);
static_assert(offsetof(TerminationNotice, sessionId) == 0);
static_assert(offsetof(TerminationNotice, result) == 2);

struct TerminationElement {
    uint32_t length = 0;         // sizeof(TerminationNotice) for a notice, 0 for the empty element
    TerminationNotice notice{};  // meaningful when length is 4
};

// Results of TerminationQueue::read().
inline constexpr int TQ_READ_OK = 0;
inline constexpr int TQ_TIMEOUT = -1;
inline constexpr int TQ_CLOSED = -2;  // the queue was closed: no more elements will come

// Time-out of read() that never expires (close() still ends the wait).
inline constexpr int32_t TQ_INDEFINITE_WAIT = -1;

class SessionManager;

class TerminationQueue {
public:
    static constexpr const char* kName = "\\QUEUES\\QEL\\TERMINATION";

    TerminationQueue() = default;
    TerminationQueue(const TerminationQueue&) = delete;
    TerminationQueue& operator=(const TerminationQueue&) = delete;

    // Takes the oldest element, waiting until one arrives, the time-out passes or the queue is
    // closed. Elements written before the close are still read after it.
    int read(TerminationElement& out, int32_t timeoutMs = TQ_INDEFINITE_WAIT);

    // The stop sequence's wake-up: an element of length 0. Dropped once the queue is closed.
    void writeEmpty();

    // Releases every reader with TQ_CLOSED once the queue is empty; later writes are dropped.
    void close();

    size_t size() const;

private:
    friend class SessionManager;  // the only writer of notices
    void writeNotice(TerminationNotice notice);
    void push(const TerminationElement& element);

    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<TerminationElement> elements_;
    bool closed_ = false;
};
