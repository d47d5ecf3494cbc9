// The termination thread and the expiry of independent sessions.
#include "engine/start/termination.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/calendar/date_text.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/stored_records.h"
#include "platform/clock.h"
#include "platform/pm/alarm.h"

namespace {

// The value written to a link's state when a Job Termination event fires; SetJobTerminationLinks
// stores it in each link of a matching event.
constexpr uint8_t kLinkSet = 1;

// Stops at 0, so giving back a slot twice cannot leave a negative count. There are two overloads
// because a non-const reference binds only to its exact integer type, and the counters passed in
// have different widths.
void CountDown(int16_t& count) {
    if (count > 0) --count;
}

void CountDown(int32_t& count) {
    if (count > 0) --count;
}

// Frees the record, so the pointer is dead on return. Callers must first release the slot, finish
// with its name and task, and have read its next pointer if they are walking the list. Needs the
// engine lock.
void Retire(ActiveTaskRecord* active) {
    UnlinkActiveTask(active);
    FreeNode(active);
}

// Takes exactly two decimal digits, with no sign or blank: "07" gives 7, while " 7" fails and
// leaves *value untouched.
bool TwoDigits(const char* text, int* value) {
    if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
    *value = (text[0] - '0') * 10 + (text[1] - '0');
    return true;
}

}  // namespace

// A null job queue or task is skipped, because either may have been removed while the session ran.
// The record itself stays listed; the caller retires it afterwards.
void ReleaseRunningSlot(ActiveTaskRecord& active) {
    if (active.jobQueue != nullptr) CountDown(active.jobQueue->runningTasks);
    if (active.task != nullptr) CountDown(active.task->runningInstances);
}

void SetJobTerminationLinks(const TaskNode& task, int32_t result) {
    if (!TaskIsWatched(task.rec.id)) return;
    for (EventNode* event : EventsWatchingTask(task.rec.id)) {
        if (event->firstLink == nullptr) continue;
        if (result < event->rec.lowReturnCode || result > event->rec.highReturnCode) continue;
        for (LinkNode* link = event->firstLink; link != nullptr; link = link->nextInEvent) {
            link->rec.state = kLinkSet;
            QueueLinkStateWrite(*link);
        }
    }
    // The links the end set are in the file before it is done; a failure was reported.
    AfterReportedWriteFailure(FlushLinkStates());
}

void ProcessTerminationNotice(const TerminationNotice& notice) {
    // The queue mutex is in-process: taking and releasing it cannot fail, so neither is checked.
    std::lock_guard<MutexSem> holdQueue(gTermQueueMutex);
    // Taken after gTermQueueMutex, the same order a session start uses. Reversing it here could
    // deadlock the two.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    if ((gParms & PARMS_ALARM) != 0) {
        SoundAlarm(AlarmKind::Note);
    }
    const int32_t sessionId = notice.sessionId;
    const int32_t result = notice.result;
    ActiveTaskRecord* active = gActiveTaskList;
    while (active != nullptr && active->sessionId != sessionId) {
        active = active->next;
    }
    // Only child sessions send notices.
    CountDown(gChildSessionCount);
    char line[kLogLineSize];
    // The slot, the log line and the links all read the record, so it is retired last.
    if (active != nullptr) {
        ReleaseRunningSlot(*active);
        // The precision ends the name after NAME_FIELD_SIZE characters, so a name that fills its
        // field needs no terminator.
        std::snprintf(line, sizeof line, "Task %.*s (Session %d) terminated. RC: %d", NAME_FIELD_SIZE,
                      active->taskName, sessionId, result);
        WriteLogLine(line);
        // Once its task is gone there is no id to match against events, so the end is logged but
        // fires no links.
        if (active->task != nullptr) {
            SetJobTerminationLinks(*active->task, result);
        }
        Retire(active);
    } else {
        // With no matching record the notice is still logged, and the child session count has
        // already gone down.
        std::snprintf(line, sizeof line, "Termination notification Received. Session: %d RC: %d", sessionId,
                      result);
        WriteLogLine(line);
    }
    RepaintRunningConsole();
    RepaintStatusConsole();
}

// The stop parameter is not consulted: the thread ends through gShuttingDown or a closed queue.
// The read takes place without the engine lock, so waiting here does not hold up other threads.
void TerminationQueueThread(StopSignal& /*stop*/) {
    if (gTerminationQueue == nullptr) return;
    for (;;) {
        TerminationElement element;
        const int rc = gTerminationQueue->read(element);
        // Tested before the element is looked at, so an element that arrives during shutdown is
        // dropped unprocessed.
        if (gShuttingDown || rc == TQ_CLOSED) return;
        if (rc != TQ_READ_OK) {
            char line[kLogLineSize];
            std::snprintf(line, sizeof line, "DosReadQueue error. RC: %d", rc);
            WriteLogLine(line);
            PostShowMessage(line, true);
            continue;
        }
        // Only the stop sequence writes an element without a notice.
        if (element.length != sizeof(TerminationNotice)) continue;
        ProcessTerminationNotice(element.notice);
    }
}

int32_t StartStampSeconds(const char* stamp, size_t fieldSize, bool international, const DATETIME& now,
                          int64_t* seconds) {
    // DD.MM.YY HH.MM.SS or MM/DD/YY HH:MM:SS: 17 characters.
    constexpr size_t kLength = 17;
    // The exact length makes the fixed positions below valid; strnlen keeps within the field even
    // if it has no terminator.
    if (stamp == nullptr || strnlen(stamp, fieldSize) != kLength) return DATE_BAD_LAYOUT;
    const char dateMark = international ? '.' : '/';
    const char timeMark = international ? '.' : ':';
    if (stamp[2] != dateMark || stamp[5] != dateMark || stamp[8] != ' ' || stamp[11] != timeMark ||
        stamp[14] != timeMark) {
        return DATE_BAD_LAYOUT;
    }
    int first, second, year, hours, minutes, secs;
    if (!TwoDigits(stamp, &first) || !TwoDigits(stamp + 3, &second) || !TwoDigits(stamp + 6, &year) ||
        !TwoDigits(stamp + 9, &hours) || !TwoDigits(stamp + 12, &minutes) || !TwoDigits(stamp + 15, &secs)) {
        return DATE_BAD_LAYOUT;
    }
    // Example: "12/31/24 08:05:09" read in 2025 gives month 12, day 31 and year 2025 / 100 * 100 +
    // 24 = 2024. The international form of the same date begins "31.12.24".
    CalendarDate date{};
    date.month = international ? second : first;
    date.day = international ? first : second;
    date.year = now.year / 100 * 100 + year;
    // Hours, minutes and seconds need no lower bound, since two plain digits cannot give a
    // negative number.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || hours > 23 || minutes > 59 ||
        secs > 59) {
        return DATE_BAD_LAYOUT;
    }
    const TimeOfDay time{hours, minutes, secs};
    return CalendarSecondsOf(date, time, seconds);
}

void ExpireIndependentSessions() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Index 9, shown as "5:00" in the settings, gives (9 + 1) * 30 = 300 seconds. Widening before
    // the addition keeps it from wrapping in 32 bits.
    const int64_t limit = (static_cast<int64_t>(gIndSessCheck) + 1) * 30;
    // Reading the clock has no failure, so there is nothing to check.
    const DATETIME now = QueryDateTime();
    int64_t nowSeconds = 0;
    const bool nowKnown = CalendarSecondsOfReading(now, &nowSeconds) == 0;
    ActiveTaskRecord* active = gActiveTaskList;
    while (active != nullptr) {
        // Read now, because Retire may free this record before the loop moves on.
        ActiveTaskRecord* next = active->next;
        if (active->independent != 0) {
            int64_t started = 0;
            // A stamp that cannot be read gives no age; such a record would hold its queue slot
            // for ever, so it leaves the list like an expired one.
            const bool known = nowKnown && StartStampSeconds(active->startStamp, sizeof active->startStamp,
                                                             gIntlDates, now, &started) == 0;
            // The limit itself is still allowed: with 300 seconds, an age of 300 stays and 301
            // goes.
            if (!known || nowSeconds - started > limit) {
                ReleaseRunningSlot(*active);
                CountDown(gIndependentSessionCount);
                Retire(active);
            }
        }
        active = next;
    }
    RepaintRunningConsole();
}
