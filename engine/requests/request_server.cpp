// The request server's loop and the small requests it serves itself: stop, add to log,
// signal and reset, business day, active task count, and the answer to an unknown code.
#include "engine/requests/request_server.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/calendar/api_convert.h"
#include "engine/calendar/business_days.h"
#include "engine/calendar/date_text.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/requests/requests.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/request_codes.h"
#include "include/result_codes.h"
#include "include/user_messages.h"
#include "platform/input_queue.h"
#include "platform/ipc_codes.h"
#include "platform/pm/alarm.h"
#include "platform/pm/user_message.h"
#include "platform/stop_signal.h"

namespace {

constexpr const char* kModule = MODULE_QELQUEUE;
constexpr int kMsgReadQueue = 10045;
// With the "** " prefix, a full text of 112 characters makes a log line of 115 characters plus its
// NUL.
constexpr size_t kAddToLogMax = 112;

// Runs with gEngineLock already held by ServeRequestBlock, so the handlers may walk and change the
// record lists directly. The return value becomes the answer to the sender. A new request code
// needs its case here, or it is logged and refused as unknown.
int32_t ServeByCode(ApiRequest& request) {
    switch (request.requestCode) {
    case REQ_STOP: return ServeStop(request);
    case REQ_ADD_TO_LOG: return ServeAddToLog(request);
    case REQ_SIGNAL:
    case REQ_RESET: return ServeSignalOrReset(request);
    case REQ_ADD_HOLIDAY: return ServeAddHoliday(request);
    case REQ_ADD_EVENT: return ServeAddEvent(request);
    case REQ_ADD_TASK: return ServeAddTask(request);
    case REQ_ADD_JOB_QUEUE: return ServeAddJobQueue(request);
    case REQ_ADD_TASK_EVENT_LINK: return ServeAddTaskEventLink(request);
    case REQ_REMOVE_HOLIDAY: return ServeRemoveHoliday(request);
    case REQ_REMOVE_EVENT: return ServeRemoveEvent(request);
    case REQ_REMOVE_TASK: return ServeRemoveTask(request);
    case REQ_REMOVE_JOB_QUEUE: return ServeRemoveJobQueue(request);
    case REQ_REMOVE_TASK_EVENT_LINK: return ServeRemoveTaskEventLink(request);
    case REQ_BLOCK_JOB_QUEUE: return ServeBlockJobQueue(request);
    case REQ_FLUSH_QUEUE: return ServeFlushQueue(request);
    case REQ_FLUSH_TASK: return ServeFlushTask(request);
    case REQ_RESTART_PERIODIC_EVENT: return ServeRestartPeriodicEvent(request);
    case REQ_MODIFY_TASK: return ServeModifyTask(request);
    case REQ_MODIFY_JOB_QUEUE: return ServeModifyJobQueue(request);
    case REQ_IS_BUSINESS_DAY: return ServeIsBusinessDay(request);
    case REQ_ACTIVE_TASK_COUNT: return ServeActiveTaskCount(request);
    default:
        WriteLogLine("Unknown API request.");
        return RC_UNKNOWN_REQUEST;
    }
}

// The names of a signal kind: which record the first name names and the log lines.
struct SignalKind {
    // Compared together with `set`, so a signal kind and a reset kind are told apart by the
    // request code even if their numbers were equal.
    int16_t kind;
    bool set;        // signal (1) or reset (0)
    char target;     // 'T' task chain, 'E' event chain, 'L' one link
    // Both texts are printf formats for LogNames: one %s for targets 'T' and 'E', two for 'L',
    // task name first.
    const char* found;
    const char* unknown;
};

// Each row is one pair of kind and direction. Keep the pairs unique, because the search in
// ServeSignalOrReset does not stop at the first match and a later duplicate would win.
constexpr SignalKind kSignalKinds[] = {
    {SIGNAL_TASK, true, 'T', "Task Signal Received. Task Name: %s", "Task Signal requested for unknown task: %s"},
    {SIGNAL_EVENT, true, 'E', "Event Signal Received. Event Name: %s", "Event Signal requested for unknown event: %s"},
    {SIGNAL_TASK_EVENT, true, 'L', "Task/Event Signal Received. Task Name: %s, Event Name: %s",
     "Task/Event Signal requested for unknown link: %s %s"},
    {RESET_TASK, false, 'T', "Task Reset Received. Task Name: %s", "Task Reset requested for unknown task: %s"},
    {RESET_EVENT, false, 'E', "Event Reset Received. Event Name: %s", "Event Reset requested for unknown event: %s"},
    {RESET_TASK_EVENT, false, 'L', "Task/Event Reset Received. Task Name: %s, Event Name: %s",
     "Task/Event Reset requested for unknown link: %s %s"},
};

// The link between the task and the event of these names.
LinkNode* FindLinkByNames(std::string_view taskName, std::string_view eventName) {
    TaskNode* task = FindTaskByName(taskName);
    EventNode* event = task != nullptr ? FindEventByName(eventName) : nullptr;
    return event != nullptr ? FindTaskEventLink(task, event) : nullptr;
}

// Both names are always passed; a format with a single %s ignores the second, which is why it may
// be left out. A format must never hold more than two %s.
void LogNames(const char* format, std::string_view first, std::string_view second = {}) {
    char line[kLogLineSize];
    // A string_view need not end in a NUL, which %s requires, so both names are copied first.
    const std::string a(first);
    const std::string b(second);
    std::snprintf(line, sizeof line, format, a.c_str(), b.c_str());
    WriteLogLine(line);
}

}  // namespace

// For example, "03/15/2024" gives month 3, day 15 and, being 10 characters long, year 2024;
// "03/15/98" has length 8 and gives 1998.
CalendarDate DateOfRequestText(const char* text, size_t fieldSize) {
    // Reads up to `digits` digits from `at`, stopping at the first other character or the end of
    // the field. With no digit there the value is 0, so malformed text yields zeros and not an
    // error.
    auto number = [&](size_t at, size_t digits) {
        int32_t value = 0;
        for (size_t i = at; i < at + digits && i < fieldSize; ++i) {
            if (text[i] < '0' || text[i] > '9') break;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const size_t length = strnlen(text, fieldSize);
    CalendarDate date{};
    date.month = number(0, 2);
    date.day = number(3, 2);
    date.year = length == 8 ? 1900 + number(6, 2) : number(6, 4);
    return date;
}

TimeOfDay TimeOfRequestText(const char* text, size_t fieldSize) {
    auto number = [&](size_t at) {
        int32_t value = 0;
        for (size_t i = at; i < at + 2 && i < fieldSize; ++i) {
            if (text[i] < '0' || text[i] > '9') break;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const size_t length = strnlen(text, fieldSize);
    TimeOfDay time{};
    time.hours = number(0);
    time.minutes = number(3);
    // "09:30" has length 5, so the bytes after its NUL are not read as seconds; "09:30:15" has
    // length 8 and gives 15.
    time.seconds = length >= 8 ? number(6) : 0;
    return time;
}

// The caller must hold gEngineLock, and only once: the mutex is recursive, so a second hold would
// keep other threads out during the sleep. The wait ends after 50 steps of 100 ms, about 5
// seconds, even if the record is still busy, so the caller has to look at the busy word again.
// Records may have changed while the lock was free.
void WaitUntilNotBusy(const int32_t& busy) {
    for (int step = 0; step < kBusyWaitSteps && busy != 0 && !gShuttingDown; ++step) {
        gEngineLock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyWaitStepMs));
        gEngineLock.lock();
    }
}

// Only posts the message, because the stop sequence runs on the main thread and joins the worker
// threads, this one included. The answer 0 therefore means that the stop was asked for, not that
// it is finished.
int32_t ServeStop(ApiRequest& /*request*/) {
    UserMessage stop;
    stop.msg = UM_STOP;
    PostUserMessage(MainWindowHandle(), std::move(stop));
    return 0;
}

int32_t ServeAddToLog(ApiRequest& request) {
    size_t length = request.dataLength < kAddToLogMax ? request.dataLength : kAddToLogMax;
    length = strnlen(request.data.text, length);
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, "** %.*s", static_cast<int>(length), request.data.text);
    // The line is the whole of the request: one that did not reach the log file is refused.
    return WriteLogLineChecked(line) == 0 ? 0 : RC_LOG_WRITE_FAILED;
}

int32_t ServeSignalOrReset(ApiRequest& request) {
    const SignalData& data = request.data.signal;
    const bool signal = request.requestCode == REQ_SIGNAL;
    const SignalKind* kind = nullptr;
    for (const SignalKind& k : kSignalKinds) {
        if (k.kind == data.kind && k.set == signal) kind = &k;
    }
    int32_t result = 0;
    if (kind != nullptr) {
        const std::string_view first = RequestText(data.firstName);
        const std::string_view second = RequestText(data.secondName);
        const uint8_t state = kind->set ? 1 : 0;
        std::vector<LinkNode*> links;
        std::string firstFound;
        std::string secondFound;
        if (kind->target == 'T') {
            if (TaskNode* task = FindTaskByName(first)) {
                firstFound = FieldText(task->rec.name);
                for (LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) links.push_back(link);
            } else {
                LogNames(kind->unknown, first);
                result = RC_TASK_NOT_DEFINED;
            }
        } else if (kind->target == 'E') {
            if (EventNode* event = FindEventByName(first)) {
                firstFound = FieldText(event->rec.name);
                for (LinkNode* link = event->firstLink; link != nullptr; link = link->nextInEvent) links.push_back(link);
            } else {
                LogNames(kind->unknown, first);
                result = RC_EVENT_NOT_FOUND;
            }
        } else if (LinkNode* link = FindLinkByNames(first, second)) {
            firstFound = FieldText(link->task->rec.name);
            secondFound = FieldText(link->event->rec.name);
            links.push_back(link);
        } else {
            LogNames(kind->unknown, first, second);
            result = RC_LINK_NOT_DEFINED;
        }
        if (result == 0) result = SetLinkStates(links, state);
        if (result == 0) {
            if (kind->target == 'L') LogNames(kind->found, firstFound, secondFound);
            else LogNames(kind->found, firstFound);
        }
    }
    RepaintStatusConsole();
    return result;
}

int32_t ServeIsBusinessDay(ApiRequest& request) {
    // The date is the first characters of the data; a text longer than ten is no date.
    const int32_t answer = CheckBusinessDay(request.data.text, kDateTextSize);
    // Negative codes go back unchanged and must be sorted out first, or the next line would turn
    // them into 1, a business day.
    if (answer < 0) return answer;
    return answer == NOT_A_BUSINESS_DAY ? 0 : 1;
}

int32_t ServeActiveTaskCount(ApiRequest& /*request*/) { return gChildSessionCount; }

int32_t ServeRequestBlock(ApiRequest& request) {
    int32_t result = RC_PENDING;
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        ConvertInternationalRequestTexts(&request, gIntlDates);
        result = ServeByCode(request);
    }
    if (result == RC_PENDING) result = 0;
    // The request's log lines are on the disk before its answer, so that the line of every
    // acknowledged change outlives a crash; a line for the log that is not is refused after all.
    if (MakeOwnLogLinesDurable() != 0 && request.requestCode == REQ_ADD_TO_LOG && result == 0) {
        result = RC_LOG_WRITE_FAILED;
    }
    if ((gParms & PARMS_ALARM) != 0) SoundAlarm(AlarmKind::Note);
    StoreResultWord(request, result);
    return result;
}

// The loop does not look at its StopSignal; it ends through gShuttingDown or a closed queue, so a
// blocked read has to be woken by an element or by closing the queue.
void RequestServerThread(StopSignal& /*stop*/) {
    InputQueue* queue = gInputQueue;
    while (queue != nullptr) {
        QueueElement element;
        const int rc = queue->read(element);
        if (rc != 0) {
            // A closed queue or a stop ends the loop; other read errors are reported and the read
            // is tried again.
            if (gShuttingDown || rc == IPC_CLOSED) break;
            ReportError(kMsgReadQueue, rc, kModule, __LINE__, true, true);
            continue;
        }
        // The element read after the stop began (the stop's own empty element or a late request)
        // is not served; dropping it releases its sender.
        if (gShuttingDown) break;
        // An element without a block carries no request, so there is nothing to serve or answer.
        if (!element.block) continue;
        // Taken before gEngineLock and held until the answer is given. WaitUntilNotBusy lets go of
        // the engine lock only, so this mutex stays held during such a wait.
        std::lock_guard<MutexSem> hold(gQueueMutex);
        const int32_t result = ServeRequestBlock(*element.block);
        queue->answer(element, result);
    }
    // Every request still queued is dropped, so no sender waits for an answer that never comes.
    if (queue != nullptr && gShuttingDown) queue->close();
}
