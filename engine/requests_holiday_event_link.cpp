// The holiday, event and link requests: add and remove holidays, events and task/event links,
// and restart the timer of a periodic event. Each new record is built whole before it is
// listed, so a refused or failed add never leaves a record behind.
#include <cstdio>

#include "engine/data_file.h"
#include "engine/date_text.h"
#include "engine/lists.h"
#include "engine/log.h"
#include "engine/periodic_events.h"
#include "engine/requests.h"
#include "engine/console_lines.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"
#include "resources/string_table.h"

namespace {

constexpr const char* kModule = MODULE_QELQUEUE;
constexpr int kMsgTimerNotStarted = 10055;
constexpr int kTimerReportLine = 443;

constexpr const char* kWeekdays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

void LogLine(const char* format, std::string_view a, std::string_view b = {}) {
    char line[kLogLineSize];
    std::snprintf(line, sizeof line, format, static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()),
                  b.data());
    WriteLogLine(line);
}

// The 32 name characters and the weekday of a holiday, run together as its log lines show them.
std::string_view HolidayLogText(const HolidayRecord& rec, char (&out)[HOLIDAY_NAME_SIZE + HOLIDAY_WEEKDAY_SIZE + 1]) {
    std::memcpy(out, rec.name, HOLIDAY_NAME_SIZE);
    std::memcpy(out + HOLIDAY_NAME_SIZE, rec.weekday, HOLIDAY_WEEKDAY_SIZE);
    out[HOLIDAY_NAME_SIZE + HOLIDAY_WEEKDAY_SIZE] = '\0';
    return std::string_view(out, HOLIDAY_NAME_SIZE + HOLIDAY_WEEKDAY_SIZE);
}

// The link between this task and this event, from the head of the task's chain.
LinkNode* FindLink(TaskNode* task, EventNode* event) {
    for (LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) {
        if (link->event == event) return link;
    }
    return nullptr;
}

// Deletes one link as the link removal does: waits for its busy word, takes it out of its
// chains and the file (logged by DeleteTaskEventLink) and lowers the counts.
void RemoveLink(LinkNode* link) {
    WaitUntilNotBusy(link->busy);
    TaskNode* task = link->task;
    DeleteTaskEventLink(link);
    if (task != nullptr && task->rec.linkCount > 0) --task->rec.linkCount;
    if (gLinkCount > 0) --gLinkCount;
}

// The parameters of a periodic event: its base date and time (converted under INTL already),
// count and unit. 0 or the refusal.
int32_t FillPeriodic(EventRecord& rec, PeriodicParameters& periodic) {
    if (DayOfWeekOfDate(periodic.baseDate) < 0) return RC_INVALID_DATE;
    if (ValidateTime(periodic.baseTime) < 0) return RC_INVALID_TIME;
    // A timer needs a period of at least one second in a unit it knows.
    if (PeriodSeconds(periodic.periodCount, periodic.periodUnit) < 1) return RC_OUT_OF_RANGE;
    rec.baseDate = DateOfRequestText(periodic.baseDate, sizeof periodic.baseDate);
    rec.baseTime = TimeOfRequestText(periodic.baseTime, sizeof periodic.baseTime);
    rec.periodCount = periodic.periodCount;
    rec.periodUnit = periodic.periodUnit;
    return 0;
}

}  // namespace

int32_t ServeAddHoliday(ApiRequest& request) {
    HolidayData& data = request.data.holiday;
    const std::string_view date = RequestText(data.date).substr(0, HOLIDAY_DATE_SIZE);
    const std::string_view name(data.name, strnlen(data.name, sizeof data.name));
    char dateText[kDateTextSize];
    CopyRequestText(dateText, date);
    // Holidays are kept as MM/DD/YYYY: the two-digit year form would never match a day.
    const int32_t weekday = DayOfWeekOfDate(dateText);
    if (weekday < 0 || weekday > 6 || date.size() != HOLIDAY_DATE_SIZE) return RC_INVALID_DATE;
    if (FindHolidayByDate(date) != nullptr) return RC_DUPLICATE_DATE;

    HolidayNode* holiday = NewNode<HolidayNode>();
    if (holiday == nullptr) return RC_ALLOC_MEMORY_FAILED;
    holiday->busy = 1;
    std::memcpy(holiday->rec.date, date.data(), HOLIDAY_DATE_SIZE);
    SetPaddedText(holiday->rec.name, name);
    std::memcpy(holiday->rec.weekday, kWeekdays[weekday], HOLIDAY_WEEKDAY_SIZE);
    AddHolidayAtHead(holiday);
    ++gHolidayCount;
    WriteNodeRecord(*holiday);
    char text[HOLIDAY_NAME_SIZE + HOLIDAY_WEEKDAY_SIZE + 1];
    LogLine("Holiday added: %.*s", HolidayLogText(holiday->rec, text));
    RepaintStatusConsole();
    holiday->busy = 0;
    return 0;
}

int32_t ServeRemoveHoliday(ApiRequest& request) {
    HolidayNode* holiday = FindHolidayByDate(RequestText(request.data.holiday.date));
    if (holiday == nullptr) return RC_HOLIDAY_NOT_DEFINED;
    UnlinkHoliday(holiday);
    WaitUntilNotBusy(holiday->busy);
    --gHolidayCount;
    FreeNodeRecord(*holiday);
    char text[HOLIDAY_NAME_SIZE + HOLIDAY_WEEKDAY_SIZE + 1];
    LogLine("Holiday deleted: %.*s", HolidayLogText(holiday->rec, text));
    FreeNode(holiday);
    RepaintStatusConsole();
    return 0;
}

int32_t ServeAddEvent(ApiRequest& request) {
    EventData& data = request.data.event;
    const std::string_view name = RequestText(data.name);
    if (name.empty()) return RC_EVENT_NAME_REQUIRED;
    if (FindEventByName(name) != nullptr) return RC_DUPLICATE_EVENT;

    EventRecord rec{};
    SetFieldText(rec.name, name);
    SetFieldText(rec.description, RequestText(data.description));
    rec.resetOnRun = data.resetOnRun;
    EventParameters& parameters = data.parameters;
    switch (data.typeLetter) {
    case EVENT_LETTER_JOB_TERMINATION: {
        const TaskNode* task = FindTaskByName(RequestText(parameters.job.taskName));
        if (task == nullptr) return RC_TASK_NOT_FOUND;
        rec.type = EVENT_JOB_TERMINATION;
        rec.taskId = task->rec.id;
        rec.lowReturnCode = parameters.job.lowReturnCode;
        rec.highReturnCode = parameters.job.highReturnCode;
        break;
    }
    case EVENT_LETTER_FILE_MODIFICATION:
    case EVENT_LETTER_FILE_MISSING: {
        char path[PATH_FIELD_SIZE];
        CopyRequestText(path, RequestText(parameters.file.fileSpec));
        // Only a failing examination matters, and QueryPathKind reports that itself: a file
        // that does not exist yet is watched all the same.
        QueryPathKind(path, false);
        SetFieldText(rec.fileSpec, RequestText(parameters.file.fileSpec));
        if (data.typeLetter == EVENT_LETTER_FILE_MODIFICATION) {
            rec.type = EVENT_FILE_MODIFICATION;
            rec.changeCriteria = parameters.file.changeCriteria;
            rec.availability = parameters.file.availability;
        } else {
            rec.type = EVENT_FILE_MISSING;
        }
        break;
    }
    case EVENT_LETTER_PERIODIC: {
        rec.type = EVENT_PERIODIC;
        const int32_t refused = FillPeriodic(rec, parameters.periodic);
        if (refused != 0) return refused;
        break;
    }
    case EVENT_LETTER_SIGNAL: rec.type = EVENT_SIGNAL; break;
    default: return RC_INVALID_EVENT_TYPE;
    }

    EventNode* event = NewNode<EventNode>();
    if (event == nullptr) return RC_ALLOC_MEMORY_FAILED;
    event->busy = 1;
    event->rec = rec;
    ++gEventCount;
    AddEventAtHead(event);
    event->rec.id = ++gMaxEventId;
    WriteNodeRecord(*event);
    LogLine("Event added: %.*s", FieldText(event->rec.name));
    if (event->rec.type == EVENT_PERIODIC && StartPeriodicEventThread(event) != 0) {
        event->timerThreadId = NO_TIMER_THREAD;
        char report[kLogLineSize];
        const std::string eventName(FieldText(event->rec.name));
        FormatErrorReportName(report, sizeof report, kMsgTimerNotStarted, eventName.c_str(), kModule,
                              kTimerReportLine);
        WriteLogLine(report);
    }
    RepaintStatusConsole();
    event->busy = 0;
    return 0;
}

int32_t ServeRemoveEvent(ApiRequest& request) {
    EventNode* event = FindEventByName(RequestText(request.data.event.name));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    while (event->firstLink != nullptr) RemoveLink(event->firstLink);
    StopPeriodicEventThread(event);
    UnlinkEvent(event);
    WaitUntilNotBusy(event->busy);
    --gEventCount;
    FreeNodeRecord(*event);
    LogLine("Event deleted: %.*s", FieldText(event->rec.name));
    FreeNode(event);
    RepaintStatusConsole();
    return 0;
}

int32_t ServeRestartPeriodicEvent(ApiRequest& request) {
    EventNode* event = FindEventByName(RequestText(request.data.event.name));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    if (event->rec.type == EVENT_PERIODIC) RestartPeriodicEventThread(event);
    RepaintStatusConsole();
    return 0;
}

int32_t ServeAddTaskEventLink(ApiRequest& request) {
    const TaskEventLinkData& data = request.data.link;
    EventNode* event = FindEventByName(RequestText(data.eventName));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    TaskNode* task = FindTaskByName(RequestText(data.taskName));
    if (task == nullptr) return RC_TASK_NOT_DEFINED;
    if (FindLink(task, event) != nullptr) return RC_LINK_EXISTS;

    LinkNode* link = NewTaskEventLink(task, event);
    if (link == nullptr) return RC_ALLOC_MEMORY_FAILED;
    link->busy = 1;
    WriteNodeRecord(*link);
    LogLine("Event %.*s added for Task %.*s", FieldText(event->rec.name), FieldText(task->rec.name));
    RepaintStatusConsole();
    link->busy = 0;
    return 0;
}

int32_t ServeRemoveTaskEventLink(ApiRequest& request) {
    const TaskEventLinkData& data = request.data.link;
    EventNode* event = FindEventByName(RequestText(data.eventName));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    TaskNode* task = FindTaskByName(RequestText(data.taskName));
    if (task == nullptr) return RC_TASK_NOT_DEFINED;
    LinkNode* link = FindLink(task, event);
    if (link == nullptr) return RC_LINK_NOT_DEFINED;
    RemoveLink(link);
    RepaintStatusConsole();
    return 0;
}
