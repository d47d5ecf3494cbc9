// Stop flag with interruptible sleeps, and threads joined within a bound.
#include "platform/stop_signal.h"

#include <pthread.h>

#include <cstdio>
#include <system_error>

// Carries a stop request from any thread to a worker that may be asleep. Requests and nudges
// change state under the signal's mutex and then notify, and the sleeps test that state under the
// same mutex, so no wake-up is lost. WorkerThread keeps the signal and an ended flag in a block
// shared with its thread, which lets a join give up after its bound.
void StopSignal::requestStop() {
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        // Copied so that it runs after the mutex is released; a waker that calls stopRequested()
        // would otherwise deadlock.
        waker = waker_;
    }
    wake_.notify_all();
    if (waker) waker();
}

void StopSignal::setWaker(std::function<void()> wake) {
    bool stopped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        waker_ = wake;
        // Read in the same locked step that stores the waker: a racing stop either finds the new
        // waker or is seen here.
        stopped = stop_;
    }
    if (stopped && wake) wake();
}

bool StopSignal::stopRequested() const {
    std::lock_guard<std::mutex> hold(lock_);
    return stop_;
}

bool StopSignal::sleepFor(std::chrono::milliseconds duration) {
    // Saturate instead of overflowing the clock for absurdly long sleeps.
    const auto now = std::chrono::steady_clock::now();
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::time_point::max() - now);
    return sleepUntil(duration >= room ? std::chrono::steady_clock::time_point::max() : now + duration);
}

bool StopSignal::sleepUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(lock_);
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        wake_.wait(hold, [this] { return stop_; });
        return false;
    }
    // The predicate decides the result, so a stop wins even when the deadline has already passed.
    return !wake_.wait_until(hold, deadline, [this] { return stop_; });
}

void StopSignal::nudge() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++nudges_;
    }
    wake_.notify_all();
}

uint64_t StopSignal::nudges() const {
    std::lock_guard<std::mutex> hold(lock_);
    return nudges_;
}

SleepEnd StopSignal::sleepUntilNudged(std::chrono::steady_clock::time_point deadline, uint64_t seen) {
    std::unique_lock<std::mutex> hold(lock_);
    // With seen 4, a nudge that came before this call has made the count 5, and the sleep ends at
    // once.
    const auto ended = [&] { return stop_ || nudges_ != seen; };
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        wake_.wait(hold, ended);
    } else if (!wake_.wait_until(hold, deadline, ended)) {
        return SleepEnd::kElapsed;
    }
    return stop_ ? SleepEnd::kStopped : SleepEnd::kNudged;
}

WorkerThread::~WorkerThread() {
    if (!thread_.joinable()) return;
    requestStop();
    if (ended()) {
        thread_.join();
    } else {
        thread_.detach();  // it keeps its shared state alive and ends on its own
    }
}

void NameThisThread(const char* name) {
    // 15 characters and the terminating null; pthread_setname_np refuses longer names instead of
    // cutting them.
    char shown[16];
    std::snprintf(shown, sizeof shown, "%s", name != nullptr ? name : "");
    // A name the system refuses leaves the thread as it was: it only helps to tell threads apart.
    (void)pthread_setname_np(pthread_self(), shown);
}

int WorkerThread::start(std::function<void(StopSignal&)> body, const char* name) {
    if (thread_.joinable()) return THREAD_ALREADY_RUNNING;
    auto shared = std::make_shared<Shared>();
    try {
        // The lambda owns a reference to the shared block, so a detached thread can still use it.
        // name is captured as a pointer and must stay valid until the new thread has read it.
        thread_ = std::thread([shared, body = std::move(body), name] {
            if (name != nullptr) NameThisThread(name);
            body(shared->stop);
            {
                std::lock_guard<std::mutex> hold(shared->lock);
                shared->ended = true;
            }
            shared->endedChanged.notify_all();
        });
    } catch (const std::system_error&) {
        return THREAD_NOT_CREATED;
    }
    // A fresh block for each start keeps an earlier stop request from reaching the new thread.
    shared_ = std::move(shared);
    return THREAD_STARTED;
}

void WorkerThread::requestStop() {
    if (shared_) shared_->stop.requestStop();
}

void WorkerThread::nudge() {
    if (shared_) shared_->stop.nudge();
}

bool WorkerThread::ended() const {
    if (!shared_) return true;
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->ended;
}

bool WorkerThread::join(std::chrono::milliseconds bound) {
    if (!thread_.joinable()) return true;
    {
        std::unique_lock<std::mutex> hold(shared_->lock);
        // On a time-out the thread stays joinable, so join() can be called again.
        if (!shared_->endedChanged.wait_for(hold, bound, [this] { return shared_->ended; })) return false;
    }
    thread_.join();
    return true;
}
