// The periodic-event timer threads and their registry.
#include "engine/checks/periodic_events.h"

#include <atomic>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/calendar/date_text.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "include/api_records.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "include/stored_records.h"
#include "platform/clock.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/shared_block.h"
#include "platform/stop_signal.h"

namespace {

constexpr const char* kModule = "QELTHRD";
constexpr int kMsgGetDateTime = 10035;
constexpr int kMsgTimerFailed = 10011;
constexpr std::chrono::milliseconds kAnswerPoll{25};
constexpr std::chrono::milliseconds kStopBound{5000};
constexpr int64_t kRealSecondMs = 1000;
constexpr int64_t kSecondsPerDay = 86400;

// Atomic because it can be changed while timer threads read it; a sleep already begun keeps the
// length it started with.
std::atomic<int64_t> gSecondMs{kRealSecondMs};

int64_t FloorSeconds(int64_t ms) {
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

bool CountsDays(char unit) {
    return unit == PERIOD_DAYS || unit == PERIOD_WEEKS;
}

// The epoch seconds of the base date, `days` later, at the base's local time of day (by the
// offset in force on that date).
int64_t LocalInstant(const PeriodicSchedule& schedule, int64_t days) {
    if (days > INT32_MAX - 31) return INT64_MAX;
    std::tm record{};
    record.tm_year = schedule.baseDate.year - 1900;
    record.tm_mon = schedule.baseDate.month - 1;
    record.tm_mday = schedule.baseDate.day + static_cast<int>(days);
    record.tm_hour = schedule.baseTime.hours;
    record.tm_min = schedule.baseTime.minutes;
    record.tm_sec = schedule.baseTime.seconds;
    record.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&record));
}

// The n-th instant of the schedule (0 is the base); INT64_MAX when it lies beyond reach.
int64_t InstantNumber(const PeriodicSchedule& schedule, int64_t n) {
    const int64_t period = PeriodSeconds(schedule.count, schedule.unit);
    if (period < 1) return INT64_MAX;
    if (CountsDays(schedule.unit)) {
        const int64_t days = period / kSecondsPerDay;
        if (n > 0 && days > (INT32_MAX - 31) / n) return INT64_MAX;
        return LocalInstant(schedule, n * days);
    }
    const int64_t base = LocalInstant(schedule, 0);
    if (n > 0 && period > (INT64_MAX - base) / n) return INT64_MAX;
    return base + n * period;
}

// The number of the latest instant at or before `at`, which lies at or after the base.
int64_t NumberAtOrBefore(const PeriodicSchedule& schedule, int64_t at) {
    const int64_t period = PeriodSeconds(schedule.count, schedule.unit);
    const int64_t base = InstantNumber(schedule, 0);
    int64_t n = (at - base) / period;
    // Local days are 23 to 25 hours long: the estimate by elapsed time is off by one at most.
    while (n > 0 && InstantNumber(schedule, n) > at) --n;
    while (InstantNumber(schedule, n + 1) <= at) ++n;
    return n;
}

// What a timer thread needs of its event, copied when it starts.
struct TimerPlan {
    char name[NAME_FIELD_SIZE] = {};
    PeriodicSchedule schedule;
};

std::mutex gTimersLock;
std::map<int32_t, std::unique_ptr<WorkerThread>> gTimers;
// Read and changed only under gTimersLock, like the map; an id is handed out just when its thread
// is filed.
int32_t gLastTimerId = 0;

using Steady = std::chrono::steady_clock;

// The thread ends when the clock cannot be read on the calendar scale; the event then stays
// silent until its thread is started again.
void ReportClockFailure(const TimerPlan& plan, int32_t rc) {
    ReportError(kMsgGetDateTime, rc, kModule, __LINE__, true, true);
    char report[kLogLineSize];
    FormatErrorReportName(report, sizeof report, kMsgTimerFailed, plan.name, kModule, __LINE__);
    WriteLogLine(report);
    PostShowMessage(report, true);
}

// Rebuilds the whole block for every signal, since the memset also wipes the previous answer. The
// pending mark has to be in place before the block is queued, because the timer loop reads it to
// tell whether the request was answered.
void FillSignal(RequestBlock& block, const TimerPlan& plan) {
    std::memset(&block, 0, sizeof block);
    block.requestCode = REQ_SIGNAL;
    block.dataLength = static_cast<uint16_t>(strnlen(plan.name, sizeof plan.name));
    block.data.signal.kind = SIGNAL_EVENT;
    std::memcpy(block.data.signal.firstName, plan.name, sizeof plan.name);
    block.data.signal.firstName[NAME_FIELD_SIZE - 1] = '\0';
    StoreResultWord(block, RC_PENDING);
}

// The wall clock in milliseconds since the epoch; false when it cannot be read as a date.
bool WallNowMs(int64_t* nowMs, int32_t* rc) {
    int32_t milliseconds = 0;
    const DATETIME now = QueryDateTimeMs(&milliseconds);
    int64_t calendar = 0;
    *rc = CalendarSecondsOfReading(now, &calendar);
    if (*rc != 0) return false;
    *nowMs = static_cast<int64_t>(EpochOfDateTime(now)) * 1000 + milliseconds;
    return true;
}

// How long a span of the wall clock lasts on the steady clock, rounded up.
std::chrono::milliseconds SteadyOf(int64_t wallMs) {
    const int64_t second = gSecondMs.load();
    if (wallMs <= 0) return std::chrono::milliseconds(0);
    if (wallMs > INT64_MAX / second) return std::chrono::milliseconds::max();
    return std::chrono::milliseconds((wallMs * second + kRealSecondMs - 1) / kRealSecondMs);
}

Steady::time_point DeadlineAfter(std::chrono::milliseconds wait) {
    const Steady::time_point now = Steady::now();
    return wait >= std::chrono::duration_cast<std::chrono::milliseconds>(Steady::time_point::max() - now)
               ? Steady::time_point::max()
               : now + wait;
}

// One signal from the thread's block, once the request written from it before was answered.
// false when the thread was stopped meanwhile.
bool WriteSignal(StopSignal& stop, const TimerPlan& plan, const std::shared_ptr<RequestBlock>& block,
                 bool& unanswered) {
    while (unanswered && LoadResultWord(*block) == RC_PENDING) {
        if (!stop.sleepFor(kAnswerPoll)) return false;
    }
    FillSignal(*block, plan);
    InputQueue* queue = gInputQueue;
    // Before the input queue exists (an early first signal while the data file loads) and
    // after it closed, there is nobody to signal: passed over in silence.
    const int written = queue != nullptr ? queue->write(0, kRequestBlockSize, 0, block) : IPC_CLOSED;
    unanswered = written == 0;
    if (written != 0 && written != IPC_CLOSED) {
        char text[kLogLineSize];
        std::snprintf(text, sizeof text, "Write QEL Shared Queue failed, RC: %d", written);
        PostShowMessage(text, true);
    }
    return true;
}

void PeriodicEventThread(StopSignal& stop, const TimerPlan& plan) {
    int64_t nowMs = 0;
    int32_t rc = 0;
    if (!WallNowMs(&nowMs, &rc)) {
        ReportClockFailure(plan, rc);
        return;
    }
    int64_t next = FirstPeriodicInstant(plan.schedule, FloorSeconds(nowMs));
    int64_t last = INT64_MIN;
    // The block is shared with the queued element, so a signal still unanswered when this
    // thread ends keeps its block.
    auto block = std::make_shared<RequestBlock>();
    bool unanswered = false;
    for (;;) {
        // A nudge from here on ends the sleep below: the clock was stepped while it was read.
        const uint64_t seen = stop.nudges();
        if (!WallNowMs(&nowMs, &rc)) {
            ReportClockFailure(plan, rc);
            return;
        }
        const int64_t now = FloorSeconds(nowMs);
        if (next != INT64_MAX && now >= next) {
            // One signal stands for every instant passed since the one before: after a jump
            // forward the event happens once, as the time windows are caught up once.
            if (!WriteSignal(stop, plan, block, unanswered)) return;
            last = PeriodicInstantAtOrBefore(plan.schedule, now);
            next = PeriodicInstantAfter(plan.schedule, last);
            continue;
        }
        // Set back: the instants up to the last signal are not signalled again, unless the
        // clock went back a day or more, which starts the schedule afresh from the new clock.
        if (last != INT64_MIN && last - now >= kSecondsPerDay) {
            last = INT64_MIN;
            next = FirstPeriodicInstant(plan.schedule, now);
            continue;
        }
        const Steady::time_point deadline =
            next == INT64_MAX ? Steady::time_point::max() : DeadlineAfter(SteadyOf(next * 1000 - nowMs));
        if (stop.sleepUntilNudged(deadline, seen) == SleepEnd::kStopped) return;
    }
}

// Takes the event's thread out of the registry (the caller stops and joins it).
std::unique_ptr<WorkerThread> TakeTimer(int32_t id) {
    // The lock covers only the removal; the join that follows can last up to kStopBound and must
    // not block the other users of the registry.
    std::lock_guard<std::mutex> hold(gTimersLock);
    auto found = gTimers.find(id);
    if (found == gTimers.end()) return nullptr;
    std::unique_ptr<WorkerThread> thread = std::move(found->second);
    gTimers.erase(found);
    return thread;
}

}  // namespace

int64_t PeriodSeconds(int32_t count, char unit) {
    int64_t perUnit = 0;
    switch (unit) {
    case PERIOD_SECONDS: perUnit = 1; break;
    case PERIOD_MINUTES: perUnit = 60; break;
    case PERIOD_HOURS: perUnit = 3600; break;
    case PERIOD_DAYS: perUnit = 86400; break;
    case PERIOD_WEEKS: perUnit = 604800; break;
    default: return 0;
    }
    // Widened before multiplying, because 4000 weeks is already 2,419,200,000 seconds, beyond 32
    // bits.
    return count >= 1 ? static_cast<int64_t>(count) * perUnit : 0;
}

int64_t PeriodicInstantAfter(const PeriodicSchedule& schedule, int64_t after) {
    const int64_t base = InstantNumber(schedule, 0);
    if (base == INT64_MAX) return INT64_MAX;
    if (after < base) return base;
    const int64_t n = NumberAtOrBefore(schedule, after);
    return n == INT64_MAX ? INT64_MAX : InstantNumber(schedule, n + 1);
}

int64_t PeriodicInstantAtOrBefore(const PeriodicSchedule& schedule, int64_t at) {
    const int64_t base = InstantNumber(schedule, 0);
    if (base == INT64_MAX || at < base) return INT64_MIN;
    const int64_t n = NumberAtOrBefore(schedule, at);
    return n == INT64_MAX ? INT64_MIN : InstantNumber(schedule, n);
}

int64_t FirstPeriodicInstant(const PeriodicSchedule& schedule, int64_t now) {
    const int64_t base = InstantNumber(schedule, 0);
    return now <= base ? base : PeriodicInstantAfter(schedule, now);
}

int32_t StartPeriodicEventThread(EventNode* event) {
    if (event == nullptr || event->rec.type != EVENT_PERIODIC) return 0;
    StopPeriodicEventThread(event);
    TimerPlan plan;
    if (PeriodSeconds(event->rec.periodCount, event->rec.periodUnit) < 1) return PERIODIC_BAD_PERIOD;
    std::memcpy(plan.name, event->rec.name, sizeof plan.name);
    plan.name[NAME_FIELD_SIZE - 1] = '\0';
    plan.schedule.baseDate = event->rec.baseDate;
    plan.schedule.baseTime = event->rec.baseTime;
    plan.schedule.count = event->rec.periodCount;
    plan.schedule.unit = event->rec.periodUnit;

    auto thread = std::make_unique<WorkerThread>();
    if (thread->start([plan](StopSignal& stop) { PeriodicEventThread(stop, plan); }) != THREAD_STARTED) {
        return PERIODIC_NOT_STARTED;
    }
    std::lock_guard<std::mutex> hold(gTimersLock);
    // Ids count up from 1 and never meet NO_TIMER_THREAD.
    gLastTimerId = gLastTimerId == INT32_MAX ? 1 : gLastTimerId + 1;
    event->timerThreadId = gLastTimerId;
    gTimers[gLastTimerId] = std::move(thread);
    return 0;
}

void StopPeriodicEventThread(EventNode* event) {
    if (event == nullptr || event->timerThreadId == NO_TIMER_THREAD) return;
    std::unique_ptr<WorkerThread> thread = TakeTimer(event->timerThreadId);
    event->timerThreadId = NO_TIMER_THREAD;
    if (thread) {
        thread->requestStop();
        thread->join(kStopBound);
    }
}

int32_t RestartPeriodicEventThread(EventNode* event) {
    StopPeriodicEventThread(event);
    return StartPeriodicEventThread(event);
}

void EndPeriodicEventThreads() {
    std::lock_guard<std::mutex> hold(gTimersLock);
    for (auto& [id, thread] : gTimers) {
        thread->requestStop();
    }
}

bool WaitForPeriodicEventThreads(int32_t boundMs) {
    std::map<int32_t, std::unique_ptr<WorkerThread>> timers;
    {
        // Swapping the map out lets the joins run without the lock. A later stop of one of these
        // events finds no entry and just resets the id.
        std::lock_guard<std::mutex> hold(gTimersLock);
        timers.swap(gTimers);
    }
    bool allEnded = true;
    for (auto& [id, thread] : timers) {
        thread->requestStop();
        if (!thread->join(std::chrono::milliseconds(boundMs))) allEnded = false;
    }
    return allEnded;
}

void NudgePeriodicEventThreads() {
    std::lock_guard<std::mutex> hold(gTimersLock);
    for (auto& [id, thread] : gTimers) {
        thread->nudge();
    }
}

int32_t PeriodicEventThreadCount() {
    std::lock_guard<std::mutex> hold(gTimersLock);
    return static_cast<int32_t>(gTimers.size());
}

void SetPeriodicSecondForTesting(std::chrono::milliseconds second) {
    gSecondMs = second.count() > 0 ? second.count() : kRealSecondMs;
}
