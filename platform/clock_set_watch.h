// Tells when the system's wall clock is set: by hand, by NTP stepping it, or at a resume from
// suspend. A timer on the real-time clock, armed years ahead with TFD_TIMER_CANCEL_ON_SET, is
// cancelled by the kernel at every such set; a thread of its own waits for that (and for its
// stop) without a time-out, so it costs nothing while the clock runs on as it is.
#pragma once
#include <functional>
#include <thread>

// Results of ClockSetWatch::start().
inline constexpr int CLOCK_WATCH_STARTED = 0;
inline constexpr int CLOCK_WATCH_NO_TIMER = -1;    // the system refused the timer or its stop
inline constexpr int CLOCK_WATCH_NO_THREAD = -2;   // the system refused the thread

class ClockSetWatch {
public:
    ClockSetWatch() = default;
    ~ClockSetWatch();
    ClockSetWatch(const ClockSetWatch&) = delete;
    ClockSetWatch& operator=(const ClockSetWatch&) = delete;

    // Calls onSet on the watch's own thread after every set of the wall clock, until stop().
    // A running watch is stopped first.
    [[nodiscard]] int start(std::function<void()> onSet);

    // No call of onSet begins after stop() returns. Stopping a stopped watch does nothing.
    void stop();

private:
    void run();
    bool arm();
    void closeFiles();

    int timer_ = -1;
    int stopEvent_ = -1;
    std::function<void()> onSet_;
    std::thread thread_;
};
