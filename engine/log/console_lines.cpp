// The lines of the Status and Running Tasks consoles, Clear Window, and the repaint requests.
#include "engine/log/console_lines.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/calendar/date_text.h"
#include "engine/calendar/shown_dates.h"
#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/record_codes.h"
#include "include/stored_records.h"
#include "resources/string_table.h"

namespace {

// Counts the terminating zero, so one Format call yields at most 511 characters and cuts the rest
// without an error. The limit holds per call, not per console line: JobQueueLine joins several
// results and may grow longer.
constexpr int kLineSize = 512;
// Counted from the start of the line. Six leading blanks leave a name field of 14; as names are
// cut to 12, at least two blanks stand before the time. A name of 6 characters gets 8 blanks.
constexpr int kWaitingTimeColumn = 20;

// Atomic because one thread may replace the hook while others ask for repaints; no lock guards it.
std::atomic<ConsoleRepaintHook> gRepaintHook{nullptr};

// The attribute lets the compiler check the arguments against the format, which is why callers
// cast their counters to long for %ld.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

const char* Text(int id) {
    return QelString(id).c_str();
}

// An unknown class gives an empty text, so the queue's line still appears, with nothing behind the
// equals sign.
const char* PriorityClassText(char priorityClass) {
    switch (priorityClass) {
    case PRIORITY_IDLE_TIME: return Text(14120);
    case PRIORITY_REGULAR: return Text(14121);
    case PRIORITY_TIME_CRITICAL: return Text(14122);
    case PRIORITY_SERVER: return Text(14123);
    case PRIORITY_TASK: return Text(14124);
    default: return "";
    }
}

std::string JobQueueLine(const JobQueueNode& queue) {
    const JobQueueRecord& rec = queue.rec;
    std::string line = Format("   %.13s (Qd: %ld)(Active: %ld/%ld)(%s) ", rec.name, static_cast<long>(queue.waitingTasks),
                              static_cast<long>(queue.runningTasks), static_cast<long>(rec.maxRunningTasks),
                              Text(queue.open != 0 ? 14134 : 14135));
    line += Format("(%s) ", Text(rec.blocked != 0 ? 14197 : 14198));
    line += Format("%s = %s", Text(14119), PriorityClassText(rec.priorityClass));
    // The sign is written as text and the number as its absolute value, which keeps the blank
    // before the sign: 5 gives " +5", 0 gives " +0" and -5 gives " -5".
    line += Format("%s%ld", rec.priorityDelta >= 0 ? " +" : " -", std::labs(static_cast<long>(rec.priorityDelta)));
    return line;
}

// A waiting task: its name padded to the time column, the time it was queued and, directly
// behind it, its program. Empty when the task is no longer in the task list.
std::string WaitingTaskLine(const QueuedTaskNode& waiting) {
    const TaskNode* task = FindTaskById(waiting.rec.taskId);
    if (task == nullptr) {
        return {};
    }
    char stamp[kStampBufferSize];
    // A time that can't be formatted costs only the stamp: the task is still listed, with its
    // program at the time column.
    if (FormatDateTime(waiting.rec.queuedAt, stamp, DATE_MODE_LONG_YEAR, gIntlDates) != 0) {
        stamp[0] = '\0';
    }
    return Format("      %-*.12s%s%.*s", kWaitingTimeColumn - 6, task->rec.name, stamp,
                  static_cast<int>(PATH_FIELD_SIZE), task->rec.program);
}

// The name is right-aligned in 12 columns and cut there; the event's type picks what follows. A
// job-termination event whose watched task isn't found keeps its line, with 12 blanks for that
// name. A type without its own case gets the general text 14036.
std::string EventLine(const EventRecord& rec) {
    switch (rec.type) {
    case EVENT_JOB_TERMINATION: {
        const TaskNode* watched = FindTaskById(rec.taskId);
        return Format("   %12.12s (%s) %12.12s", rec.name, Text(14034), watched != nullptr ? watched->rec.name : "");
    }
    case EVENT_FILE_MODIFICATION:
        return Format("   %12.12s (%s) %.*s", rec.name, Text(14035), static_cast<int>(PATH_FIELD_SIZE), rec.fileSpec);
    case EVENT_PERIODIC: return Format("   %12.12s (%s)", rec.name, Text(14140));
    case EVENT_FILE_MISSING:
        return Format("   %12.12s (%s) %.*s", rec.name, Text(14141), static_cast<int>(PATH_FIELD_SIZE), rec.fileSpec);
    default: return Format("   %12.12s (%s)", rec.name, Text(14036));
    }
}

// Appends two lines plus one per link. The number in the heading is the record's linkCount, while
// the link lines come from walking the list, so both must be kept in step. A missing queue or
// event leaves its name empty.
void AddTaskLines(const TaskNode& task, std::vector<std::string>* lines) {
    const JobQueueNode* queue = FindJobQueueById(task.rec.jobQueueId);
    lines->push_back(Format("   %.12s (Q: %.12s) %.65s", task.rec.name, queue != nullptr ? queue->rec.name : "",
                            task.rec.program));
    lines->push_back(Format("      %s(%ld):", Text(14047), static_cast<long>(task.rec.linkCount)));
    for (const LinkNode* link = task.firstLink; link != nullptr; link = link->nextInTask) {
        lines->push_back(Format("         %.13s %s: %s", link->event != nullptr ? link->event->rec.name : "",
                                Text(14041), Text(link->rec.state != 0 ? 14039 : 14040)));
    }
}

}  // namespace

std::vector<std::string> BuildStatusLines(StatusLinesFor use) {
    std::vector<std::string> lines;
    // Held until the return, so that the counts in the headings and the lists below them belong to
    // the same state, and the nodes the helpers look up stay valid. The result holds copies and
    // can be used without the lock.
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (const char* status : gStatusLines) {
        lines.push_back(Format("%.*s", kStatusLineSize, status));
    }
    lines.push_back(Format("%s(%01ld):", Text(14032), static_cast<long>(gHolidayCount)));
    for (const HolidayNode* holiday = gHolidayList; holiday != nullptr; holiday = holiday->next) {
        // The date is passed with its explicit length, so the record's field needs no terminating
        // zero.
        const std::string date = ShownDateText(std::string_view(holiday->rec.date, HOLIDAY_DATE_SIZE), gIntlDates);
        const std::string weekday(HolidayWeekdayShown(holiday->rec));
        lines.push_back(Format("   %10.10s %32.32s %3.3s", date.c_str(), holiday->rec.name, weekday.c_str()));
    }
    lines.push_back(Format("%s(%ld):", Text(14096), static_cast<long>(gJobQueueCount)));
    for (const JobQueueNode* queue = gJobQueueList; queue != nullptr; queue = queue->next) {
        lines.push_back(JobQueueLine(*queue));
        for (const QueuedTaskNode* waiting = queue->firstWaiting; waiting != nullptr; waiting = waiting->next) {
            std::string line = WaitingTaskLine(*waiting);
            // With three waiting tasks, one of them gone from the task list, the console gets
            // three lines, one empty, and the snapshot two.
            if (!line.empty() || use == StatusLinesFor::Console) {
                lines.push_back(std::move(line));
            }
        }
    }
    lines.push_back(Format("%s(%ld):", Text(14033), static_cast<long>(gEventCount)));
    for (const EventNode* event = gEventList; event != nullptr; event = event->next) {
        lines.push_back(EventLine(event->rec));
    }
    lines.push_back(Format("%s(%ld):", Text(14037), static_cast<long>(gTaskCount)));
    for (const TaskNode* task = gTaskList; task != nullptr; task = task->next) {
        AddTaskLines(*task, &lines);
    }
    return lines;
}

std::vector<std::string> BuildRunningTaskLines() {
    std::vector<std::string> lines;
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Walking from the tail through prev gives the oldest task first; new entries must therefore
    // join at the other end.
    for (const ActiveTaskRecord* active = gActiveTaskTail; active != nullptr; active = active->prev) {
        // The process id is written with at least four digits: 57 becomes 0057, and 12345 appears
        // in full.
        lines.push_back(Format("%-12.12s (%.12s) %18.18s %3.4ld %.*s", active->taskName,
                               active->jobQueue != nullptr ? active->jobQueue->rec.name : "",
                               active->startStamp, static_cast<long>(active->processId),
                               static_cast<int>(PATH_FIELD_SIZE), active->program));
    }
    return lines;
}

// The release must come first, or the message would be discarded with the old lines. Each step
// takes gLogLock by itself, so a line from another thread may land ahead of the message. With
// logging switched off no message is written and the on-line log stays released.
void ClearOnlineLog() {
    ReleaseOnlineLog();
    WriteLogLine("On-line log cleared.");
}

// A thread that loaded the previous hook just before the store may still call it afterwards, so
// that function must remain callable.
void SetConsoleRepaintHook(ConsoleRepaintHook hook) {
    gRepaintHook.store(hook);
}

void RepaintStatusConsole() {
    // Loaded once into a local, so the pointer tested is the one called even if the hook is
    // cleared in between. Without a hook the request is dropped, not kept for a console opened
    // later.
    if (ConsoleRepaintHook hook = gRepaintHook.load(); hook != nullptr) {
        hook(ConsoleKind::Status);
    }
}

// Uses the same single hook as the Status request; only the ConsoleKind argument tells the
// receiver which console to repaint.
void RepaintRunningConsole() {
    if (ConsoleRepaintHook hook = gRepaintHook.load(); hook != nullptr) {
        hook(ConsoleKind::Running);
    }
}
