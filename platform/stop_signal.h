// Cooperative stop for the scheduler's threads. A thread cannot be killed safely, so ending
// one means asking it to stop: its sleeps wait on a condition variable that the stop wakes, and
// it returns at its next wake-up. The stop sequence then joins it within a bound.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// How a nudgeable sleep ended.
enum class SleepEnd { kElapsed, kStopped, kNudged };

class StopSignal {
public:
    // Sets the stop flag and wakes every sleep of the thread, and calls its waker.
    void requestStop();
    bool stopRequested() const;

    // For a thread that waits on a condition of its own: wake is called once the stop is asked
    // for (at once when it was asked already), so that the thread needs no periodic look at
    // the flag. An empty function removes the waker. wake runs on the thread that asks for the
    // stop and must not wait for the stopping thread.
    void setWaker(std::function<void()> wake);

    // Sleep on the steady clock. true: the whole time passed; false: a stop was asked for
    // (before or during the sleep). Any length works, weeks included.
    bool sleepFor(std::chrono::milliseconds duration);
    bool sleepUntil(std::chrono::steady_clock::time_point deadline);

    // Nudges: wakes the thread's nudgeable sleep without asking it to stop, so that it looks
    // again at what it waits for (the wall clock that was set, for example). A nudge counts
    // from nudges() on: one that comes between reading the count and the sleep is not lost.
    void nudge();
    uint64_t nudges() const;
    // Sleeps until the deadline, a stop, or a nudge after `seen` (a count from nudges()).
    SleepEnd sleepUntilNudged(std::chrono::steady_clock::time_point deadline, uint64_t seen);

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    uint64_t nudges_ = 0;
    std::function<void()> waker_;
};

// Gives the calling thread a name the system shows (/proc/PID/task/TID/comm, debuggers), cut to
// the 15 characters the system keeps.
void NameThisThread(const char* name);

// Results of WorkerThread::start().
inline constexpr int THREAD_STARTED = 0;
inline constexpr int THREAD_ALREADY_RUNNING = -1;
inline constexpr int THREAD_NOT_CREATED = -2;  // the system refused a new thread

// A std::thread whose body receives its StopSignal, with a join that waits a bounded time.
// A thread that does not end within the bound is left running (and detached when this object
// goes), so that a stuck thread never stops the program from closing.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts body on a new thread, named name when one is given (NameThisThread).
    [[nodiscard]] int start(std::function<void(StopSignal&)> body, const char* name = nullptr);
    void requestStop();
    void nudge();
    bool started() const { return thread_.joinable(); }
    bool ended() const;

    // true when the thread has ended within the bound (and is joined), or was never started.
    bool join(std::chrono::milliseconds bound);

private:
    struct Shared {
        StopSignal stop;
        std::mutex lock;
        std::condition_variable endedChanged;
        bool ended = false;
    };
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
