// Runs a periodic timer for a stretch of the steady clock and prints how many posts arrived and
// how many wall-clock seconds passed meanwhile: "posts wallseconds". Usage: timer_probe
// INTERVAL_MS RUN_MS. Run under faketime, it shows which clock the timer follows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/event_sem.h"
#include "platform/periodic_timer.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const uint32_t interval = static_cast<uint32_t>(std::atoi(argv[1]));
    const auto run = std::chrono::milliseconds(std::atoi(argv[2]));
    EventSem sem("\\SEM32\\QEL\\CLOCK");
    PeriodicTimer timer;
    const time_t wallBegin = time(nullptr);
    const auto end = std::chrono::steady_clock::now() + run;
    if (timer.start(sem, interval) != TIMER_STARTED) return 3;
    // Busy-wait on the steady clock: any sleep call could be scaled by a faked clock.
    while (std::chrono::steady_clock::now() < end) {
    }
    timer.stop();
    std::printf("%u %lld\n", sem.query(), static_cast<long long>(time(nullptr) - wallBegin));
    return 0;
}
