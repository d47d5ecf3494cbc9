// The holiday, event and link requests: add and remove holidays, events and task/event links,
// and restart the timer of a periodic event. Each handler checks and builds the record; the
// definitions module lists it, writes it and logs it, so a refused or failed change leaves
// nothing behind.
#include "engine/calendar/date_text.h"
#include "engine/checks/periodic_events.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/requests/requests.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"

namespace {

constexpr const char* kModule = MODULE_QELQUEUE;
constexpr int kMsgTimerNotStarted = 10055;
constexpr int kTimerReportLine = 443;

constexpr const char* kWeekdays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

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

    HolidayRecord rec{};
    std::memcpy(rec.date, date.data(), HOLIDAY_DATE_SIZE);
    SetPaddedText(rec.name, name);
    std::memcpy(rec.weekday, kWeekdays[weekday], HOLIDAY_WEEKDAY_SIZE);
    return AddHolidayDefinition(rec, ChangeSource::Request, nullptr);
}

int32_t ServeRemoveHoliday(ApiRequest& request) {
    HolidayNode* holiday = FindHolidayByDate(RequestText(request.data.holiday.date));
    if (holiday == nullptr) return RC_HOLIDAY_NOT_DEFINED;
    return RemoveHolidayDefinition(holiday, ChangeSource::Request);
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
        (void)QueryPathKind(path, false);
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

    EventNode* event = nullptr;
    bool timerFailed = false;
    const int32_t rc = AddEventDefinition(rec, ChangeSource::Request, &event, &timerFailed);
    if (rc == 0 && timerFailed) {
        char report[kLogLineSize];
        const std::string eventName(FieldText(event->rec.name));
        FormatErrorReportName(report, sizeof report, kMsgTimerNotStarted, eventName.c_str(), kModule,
                              kTimerReportLine);
        WriteLogLine(report);
    }
    return rc;
}

int32_t ServeRemoveEvent(ApiRequest& request) {
    EventNode* event = FindEventByName(RequestText(request.data.event.name));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    return RemoveEventDefinition(event, ChangeSource::Request);
}

int32_t ServeRestartPeriodicEvent(ApiRequest& request) {
    EventNode* event = FindEventByName(RequestText(request.data.event.name));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    // A timer that cannot be started leaves the event without one (its thread id says so in
    // the status), and the next restart tries again; the request is answered 0 either way.
    if (event->rec.type == EVENT_PERIODIC) (void)RestartPeriodicEventThread(event);
    RepaintStatusConsole();
    return 0;
}

int32_t ServeAddTaskEventLink(ApiRequest& request) {
    const TaskEventLinkData& data = request.data.link;
    EventNode* event = FindEventByName(RequestText(data.eventName));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    TaskNode* task = FindTaskByName(RequestText(data.taskName));
    if (task == nullptr) return RC_TASK_NOT_DEFINED;
    if (FindTaskEventLink(task, event) != nullptr) return RC_LINK_EXISTS;

    return AddLinkDefinition(task, event, ChangeSource::Request, nullptr);
}

int32_t ServeRemoveTaskEventLink(ApiRequest& request) {
    const TaskEventLinkData& data = request.data.link;
    EventNode* event = FindEventByName(RequestText(data.eventName));
    if (event == nullptr) return RC_EVENT_NOT_FOUND;
    TaskNode* task = FindTaskByName(RequestText(data.taskName));
    if (task == nullptr) return RC_TASK_NOT_DEFINED;
    LinkNode* link = FindTaskEventLink(task, event);
    if (link == nullptr) return RC_LINK_NOT_DEFINED;
    return RemoveLinkDefinition(link, ChangeSource::Request);
}
