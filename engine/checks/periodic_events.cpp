// The periodic-event timer threads and their registry.
#include "engine/checks/periodic_events.h"

#include <atomic>
#include <cstdio>
#include <cstring>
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

std::atomic<int64_t> gSecondMs{kRealSecondMs};

// What a timer thread needs of its event, copied when it starts.
struct TimerPlan {
    char name[NAME_FIELD_SIZE] = {};
    CalendarDate baseDate{};
    TimeOfDay baseTime{};
    int64_t period = 0;
};

std::mutex gTimersLock;
std::map<int32_t, std::unique_ptr<WorkerThread>> gTimers;
int32_t gLastTimerId = 0;

bool SleepSeconds(StopSignal& stop, int64_t seconds) {
    return stop.sleepFor(std::chrono::milliseconds(seconds * gSecondMs.load()));
}

// The thread ends when the clock cannot be read on the calendar scale; the event then stays
// silent until its thread is started again.
void ReportClockFailure(const TimerPlan& plan, int32_t rc) {
    ReportError(kMsgGetDateTime, rc, kModule, __LINE__, true, true);
    char report[kLogLineSize];
    FormatErrorReportName(report, sizeof report, kMsgTimerFailed, plan.name, kModule, __LINE__);
    WriteLogLine(report);
    PostShowMessage(report, true);
}

void FillSignal(RequestBlock& block, const TimerPlan& plan) {
    std::memset(&block, 0, sizeof block);
    block.requestCode = REQ_SIGNAL;
    block.dataLength = static_cast<uint16_t>(strnlen(plan.name, sizeof plan.name));
    block.data.signal.kind = SIGNAL_EVENT;
    std::memcpy(block.data.signal.firstName, plan.name, sizeof plan.name);
    block.data.signal.firstName[NAME_FIELD_SIZE - 1] = '\0';
    StoreResultWord(block, RC_PENDING);
}

void PeriodicEventThread(StopSignal& stop, const TimerPlan& plan) {
    const DATETIME now = QueryDateTime();
    int64_t nowSeconds = 0;
    int64_t baseSeconds = 0;
    int32_t rc = CalendarSecondsOfReading(now, &nowSeconds);
    if (rc == 0) rc = CalendarSecondsOf(plan.baseDate, plan.baseTime, &baseSeconds);
    if (rc != 0) {
        ReportClockFailure(plan, rc);
        return;
    }
    if (!SleepSeconds(stop, FirstWaitSeconds(nowSeconds, baseSeconds, plan.period))) return;

    // The block is shared with the queued element, so a signal still unanswered when this
    // thread ends keeps its block.
    auto block = std::make_shared<RequestBlock>();
    bool unanswered = false;
    for (;;) {
        while (unanswered && LoadResultWord(*block) == RC_PENDING) {
            if (!stop.sleepFor(kAnswerPoll)) return;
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
        if (!SleepSeconds(stop, plan.period)) return;
    }
}

// Takes the event's thread out of the registry (the caller stops and joins it).
std::unique_ptr<WorkerThread> TakeTimer(int32_t id) {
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
    return count >= 1 ? static_cast<int64_t>(count) * perUnit : 0;
}

int64_t FirstWaitSeconds(int64_t now, int64_t base, int64_t period) {
    if (base >= now) return base - now;
    if (period <= 0) return 0;
    const int64_t sinceBase = now - base;
    const int64_t intoPeriod = sinceBase % period;
    return period - intoPeriod;
}

int32_t StartPeriodicEventThread(EventNode* event) {
    if (event == nullptr || event->rec.type != EVENT_PERIODIC) return 0;
    StopPeriodicEventThread(event);
    TimerPlan plan;
    plan.period = PeriodSeconds(event->rec.periodCount, event->rec.periodUnit);
    if (plan.period < 1) return PERIODIC_BAD_PERIOD;
    std::memcpy(plan.name, event->rec.name, sizeof plan.name);
    plan.name[NAME_FIELD_SIZE - 1] = '\0';
    plan.baseDate = event->rec.baseDate;
    plan.baseTime = event->rec.baseTime;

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
