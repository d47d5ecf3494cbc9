// The watch for sets of the wall clock: a cancel-on-set timer and a stop event, both waited on
// by one poll without a time-out.
#include "platform/clock_set_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <system_error>

namespace {

// How far ahead the timer is armed: it is there to be cancelled, never to expire.
constexpr time_t kArmAheadSeconds = 10LL * 366 * 86400;

}  // namespace

ClockSetWatch::~ClockSetWatch() { stop(); }

bool ClockSetWatch::arm() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct itimerspec when {};
    when.it_value.tv_sec = now.tv_sec + kArmAheadSeconds;
    return timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) == 0;
}

void ClockSetWatch::closeFiles() {
    if (timer_ >= 0) close(timer_);
    if (stopEvent_ >= 0) close(stopEvent_);
    timer_ = stopEvent_ = -1;
}

int ClockSetWatch::start(std::function<void()> onSet) {
    stop();
    timer_ = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (timer_ < 0 || stopEvent_ < 0 || !arm()) {
        closeFiles();
        return CLOCK_WATCH_NO_TIMER;
    }
    onSet_ = std::move(onSet);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        closeFiles();
        return CLOCK_WATCH_NO_THREAD;
    }
    return CLOCK_WATCH_STARTED;
}

void ClockSetWatch::stop() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    // Writing an eventfd that is not full cannot fail, and the thread reads nothing of it.
    [[maybe_unused]] const ssize_t written = write(stopEvent_, &one, sizeof one);
    thread_.join();
    closeFiles();
}

void ClockSetWatch::run() {
    for (;;) {
        struct pollfd waits[2] = {{timer_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if ((waits[1].revents & POLLIN) != 0) return;
        if ((waits[0].revents & POLLIN) == 0) continue;
        uint64_t expirations = 0;
        const ssize_t got = read(timer_, &expirations, sizeof expirations);
        // A cancelled timer reads ECANCELED once and must be armed again; an expiry (ten years
        // on) only re-arms it.
        const bool set = got < 0 && errno == ECANCELED;
        if (!arm()) return;
        if (set && onSet_) onSet_();
    }
}
