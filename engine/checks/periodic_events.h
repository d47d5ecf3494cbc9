// The timer threads of the periodic events: one thread per periodic event waits for the event's
// next instant on the wall clock (its base date and time plus whole periods) and signals the
// event through the input queue, from a request block of its own that it never rewrites while
// a request in it is unanswered. It plans each instant afresh after a signal and whenever the
// wall clock was stepped, so a set clock, a suspend or a daylight-saving change never moves the
// schedule.
// The data-file load, the events dialog and the request server start, replace and stop them;
// the stop sequence ends them all.
#pragma once
#include <chrono>
#include <cstdint>

#include "include/record_nodes.h"

// Results of StartPeriodicEventThread besides 0.
inline constexpr int32_t PERIODIC_BAD_PERIOD = -1;   // under one second, negative or an unknown unit
inline constexpr int32_t PERIODIC_NOT_STARTED = -2;  // the system refused a new thread

// The period of count units ('S', 'M', 'H', 'D', 'W') in seconds, in 64 bits; 0 when it is not
// a period a timer can run: a count below 1 or an unknown unit letter.
int64_t PeriodSeconds(int32_t count, char unit);

// When an event happens: at its base date and time (local) and every whole period after it.
// Periods of seconds, minutes and hours count elapsed time, so a daylight-saving change neither
// adds nor drops a signal; periods of days and weeks keep the base's local time of day. Times
// are seconds since the epoch; the local times go by the time zone of the process.
struct PeriodicSchedule {
    CalendarDate baseDate{};
    TimeOfDay baseTime{};
    int32_t count = 0;
    char unit = 0;
};

// The first instant after `after`; INT64_MAX when there is none (a period no timer runs).
int64_t PeriodicInstantAfter(const PeriodicSchedule& schedule, int64_t after);

// The latest instant at or before `at`; INT64_MIN when the base lies after it.
int64_t PeriodicInstantAtOrBefore(const PeriodicSchedule& schedule, int64_t at);

// The first signal of a timer started at `now`: the base when it lies ahead or at now, else
// the first instant after now (a whole period later when now lies on one).
int64_t FirstPeriodicInstant(const PeriodicSchedule& schedule, int64_t now);

// Starts the event's timer thread and keeps its id in the event (a thread already running for
// it is ended first). 0 when it runs or the event is no periodic event; PERIODIC_BAD_PERIOD or
// PERIODIC_NOT_STARTED, with the event's id NO_TIMER_THREAD, when it does not. The thread copies
// what it needs, so the event may change or go while it runs.
[[nodiscard]] int32_t StartPeriodicEventThread(EventNode* event);

// Ends the event's timer thread, when it has one, and waits for it (bounded); its id becomes
// NO_TIMER_THREAD. A signal of it still queued keeps its request block. A timer thread never
// takes the engine lock, so the request server and the events dialog may call this while they
// hold it, also while the request server serves a signal of that very thread.
void StopPeriodicEventThread(EventNode* event);

// Ends the event's timer thread and starts a new one from the event as it is now.
[[nodiscard]] int32_t RestartPeriodicEventThread(EventNode* event);

// At shutdown: asks every timer thread to end, then waits for them all within the bound.
// true when all ended.
void EndPeriodicEventThreads();
bool WaitForPeriodicEventThreads(int32_t boundMs);

// Wakes every timer thread to plan its next signal afresh: the wall clock was stepped.
void NudgePeriodicEventThreads();

// The number of timer threads that run.
int32_t PeriodicEventThreadCount();

// Tests run the timers on a shorter second (the length of one period second and of the first
// wait's seconds); a zero restores the real second.
void SetPeriodicSecondForTesting(std::chrono::milliseconds second);
