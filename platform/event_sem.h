// Event semaphores used inside the scheduler process (clock, file, job-queue check and the two
// delay semaphores): a post count that posts raise and a reset clears, waits that return while
// the semaphore is posted, and a close that releases every waiter at shutdown.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// Results of EventSem::wait().
inline constexpr int SEM_WAIT_OK = 0;
inline constexpr int SEM_TIMEOUT = -1;  // the time-out passed and the semaphore stayed reset
inline constexpr int SEM_CLOSED = -2;   // the semaphore was closed (shutdown): stop waiting

// Time-out of EventSem::wait() that never expires (a close still ends the wait).
inline constexpr int32_t SEM_INDEFINITE_WAIT = -1;

// Mutex semaphores used inside the process are plain std::mutex. Requesting or releasing one
// cannot fail, so the code that takes one has no error path.
using MutexSem = std::mutex;

class EventSem {
public:
    // The name is the system's own (for example "\SEM32\QEL\CLOCK") and serves messages only.
    explicit EventSem(std::string name = {}, bool posted = false);
    EventSem(const EventSem&) = delete;
    EventSem& operator=(const EventSem&) = delete;

    const std::string& name() const { return name_; }

    // Raises the post count and releases every thread waiting now, even when another thread
    // resets the semaphore before they run. Posting cannot fail; after close() it does nothing.
    void post();

    // Clears the post count and returns the count it held (0: it was already reset).
    uint32_t reset();

    // The post count: 0 while reset.
    uint32_t query() const;

    // Returns SEM_WAIT_OK at once while posted or when a post arrives, SEM_TIMEOUT when
    // timeoutMs milliseconds (on the steady clock) pass first, SEM_CLOSED once closed.
    // SEM_INDEFINITE_WAIT waits until a post or the close.
    [[nodiscard]] int wait(int32_t timeoutMs = SEM_INDEFINITE_WAIT);

    // Wakes every waiter with SEM_CLOSED; later waits return SEM_CLOSED at once.
    void close();
    bool closed() const;

private:
    std::string name_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    uint32_t count_ = 0;
    uint64_t posts_ = 0;  // every post ever made: a waiter returns when it moves
    bool closed_ = false;
};
