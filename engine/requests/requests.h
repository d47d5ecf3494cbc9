// The requests of the input queue as the request server serves them: one handler per request
// code, each working on the server's own copy of the block under the engine lock, and the
// helpers they share for reading the fixed-size fields of a request that another process wrote.
// Every handler returns its result (0 done, a positive answer, or a negative result code) and
// changes nothing when it refuses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "include/api_records.h"
#include "include/datetime.h"

// The text of a request field of N bytes: it ends at its NUL, and a field that fills all N
// bytes without one is cut to N-1 characters, as the library would have cut it.
template <std::size_t N>
std::string_view RequestText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N - 1));
}

// Copies a request text into a terminated buffer of M bytes (cut to M-1 characters).
template <std::size_t M>
void CopyRequestText(char (&out)[M], std::string_view text) {
    const std::size_t n = text.size() < M - 1 ? text.size() : M - 1;
    if (n > 0) std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, M - n);
}

// The date of a checked MM/DD/YYYY (or MM/DD/YY) text and the time of a checked HH:MM:SS (or
// HH:MM) text, read at characters 0, 3 and 6; a two-digit year counts from 1900 and a time
// without seconds has seconds 0. The caller has checked the text with DayOfWeekOfDate or
// ValidateTime.
CalendarDate DateOfRequestText(const char* text, size_t fieldSize);
TimeOfDay TimeOfRequestText(const char* text, size_t fieldSize);

// Waits, 100 ms at a time, until a record's busy word is zero. The engine lock is let go
// during each sleep; the wait ends early when the scheduler stops.
void WaitUntilNotBusy(const int32_t& busy);

// Wall-clock budget of WaitUntilNotBusy, so that nothing waits forever.
inline constexpr int kBusyWaitStepMs = 100;
inline constexpr int kBusyWaitSteps = 50;

// Requests of the server itself.
int32_t ServeStop(ApiRequest& request);
int32_t ServeAddToLog(ApiRequest& request);
int32_t ServeSignalOrReset(ApiRequest& request);
int32_t ServeIsBusinessDay(ApiRequest& request);
int32_t ServeActiveTaskCount(ApiRequest& request);

// Holidays, events and links.
int32_t ServeAddHoliday(ApiRequest& request);
int32_t ServeRemoveHoliday(ApiRequest& request);
int32_t ServeAddEvent(ApiRequest& request);
int32_t ServeRemoveEvent(ApiRequest& request);
int32_t ServeRestartPeriodicEvent(ApiRequest& request);
int32_t ServeAddTaskEventLink(ApiRequest& request);
int32_t ServeRemoveTaskEventLink(ApiRequest& request);

// Tasks.
int32_t ServeAddTask(ApiRequest& request);
int32_t ServeModifyTask(ApiRequest& request);
int32_t ServeRemoveTask(ApiRequest& request);

// Job queues.
int32_t ServeAddJobQueue(ApiRequest& request);
int32_t ServeModifyJobQueue(ApiRequest& request);
int32_t ServeRemoveJobQueue(ApiRequest& request);
int32_t ServeBlockJobQueue(ApiRequest& request);
int32_t ServeFlushQueue(ApiRequest& request);
int32_t ServeFlushTask(ApiRequest& request);
