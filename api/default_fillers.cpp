// QELInitTaskData and QELInitJobQueueData: the defaults of a new task and job queue. They write
// only the bytes that hold a default (the first byte of an empty text, a default text with its
// NUL, the numbers and change flags) and leave every other byte of the caller's record as it
// was.
#include <cstring>

#include "include/date_defaults.h"
#include "include/qel_api.h"

namespace {

constexpr char kDefaultEarliestDate[] = "01/01/1993";
constexpr char kDefaultEarliestTime[] = "00:00:00";
constexpr char kDefaultLatestTime[] = "23:59:59";
constexpr char kDefaultJobQueueName[] = "Default";
constexpr char kDefaultMonths[] = "ALL";
constexpr char kDefaultWeekdayCodes[] = "RRRRRRR";
constexpr char kDefaultMonthDayCodes[] = "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR";
constexpr char kDefaultSpecialDayCodes[] = "DDDDD";
static_assert(sizeof(kDefaultMonthDayCodes) == RUN_CALENDAR_MONTH_DAY_CODES + 1);

// A default text with its NUL; the bytes behind the NUL stay as they were.
template <size_t N, size_t M>
void WriteDefault(char (&field)[N], const char (&text)[M]) {
    static_assert(M <= N, "the default text must fit its field");
    std::memcpy(field, text, M);
}

template <size_t N>
void MarkEmpty(char (&field)[N]) {
    field[0] = '\0';
}

void WriteCalendarDefaults(RunCalendarText& calendar) {
    WriteDefault(calendar.months, kDefaultMonths);
    WriteDefault(calendar.weekdayCodes, kDefaultWeekdayCodes);
    WriteDefault(calendar.monthDayCodes, kDefaultMonthDayCodes);
    WriteDefault(calendar.specialDayCodes, kDefaultSpecialDayCodes);
}

}  // namespace

extern "C" {

int32_t QELInitTaskData(TaskData* task) {
    if (!task) return RC_INVALID_PARAMETER_VALUE;
    MarkEmpty(task->name);
    MarkEmpty(task->description);
    task->maxConcurrentRuns = 1;
    WriteDefault(task->earliestDate, kDefaultEarliestDate);
    WriteDefault(task->latestDate, kDefaultLatestDate);
    WriteDefault(task->earliestTime, kDefaultEarliestTime);
    WriteDefault(task->latestTime, kDefaultLatestTime);
    MarkEmpty(task->program);
    MarkEmpty(task->parameters);
    MarkEmpty(task->workingDirectory);
    task->runOption = RUN_RECURRING;
    task->oqValue = 0;
    task->sessionType = SESSION_DEFAULT;
    WriteDefault(task->jobQueueName, kDefaultJobQueueName);
    task->priority = 0;
    WriteCalendarDefaults(task->calendar);
    task->unused1052 = 0;
    task->independentSession = 0;
    task->commandFile = 0;
    task->background = 0;
    for (auto& eventName : task->eventNames) MarkEmpty(eventName);
    task->changeFlags = TaskChangeFlags{};
    return 0;
}

int32_t QELInitJobQueueData(JobQueueData* jobQueue) {
    if (!jobQueue) return RC_INVALID_PARAMETER_VALUE;
    WriteDefault(jobQueue->name, kDefaultJobQueueName);
    MarkEmpty(jobQueue->description);
    jobQueue->blocked = 0;
    jobQueue->maxRunningTasks = 99;
    WriteDefault(jobQueue->earliestDate, kDefaultEarliestDate);
    WriteDefault(jobQueue->latestDate, kDefaultLatestDate);
    WriteDefault(jobQueue->earliestTime, kDefaultEarliestTime);
    WriteDefault(jobQueue->latestTime, kDefaultLatestTime);
    jobQueue->priorityClass = PRIORITY_REGULAR;
    jobQueue->priorityDelta = 0;
    WriteCalendarDefaults(jobQueue->calendar);
    jobQueue->changeFlags = JobQueueChangeFlags{};
    return 0;
}

}  // extern "C"
