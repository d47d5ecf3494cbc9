// The report tests' definitions and helpers.
#include "tests/reports/report_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/clock.h"

namespace rpttest {

// Sets up a known engine state for the report tests and reads their report files back. The fixture
// resets the state and then fixes the version text and the clock. Each Add helper makes a node,
// fills its record, puts it at the head of its list and raises the matching counter, so a report
// prints the newest record first. Link ties a task and an event that already have their ids. The
// helpers take no lock themselves, so a caller holds gEngineLock around them, as
// FillGoldenDefinitions does.
ReportFixture::ReportFixture() {
    ResetEngineState();
    std::snprintf(gVersionText, sizeof gVersionText, "03.01");
    // The fields run hours, minutes, seconds, hundredths, day, month, year, so the day 27 comes
    // before the month 12.
    SetClockForTesting([] { return DATETIME{9, 5, 7, 0, 27, 12, 2026, 0, 0, 0}; });
}

ReportFixture::~ReportFixture() {
    ResetEngineState();
}

// The texts are stored as given: the weekday is not worked out from the date, so the caller must
// pass a matching pair.
HolidayNode* AddHoliday(const char* date, const char* name, const char* weekday) {
    HolidayNode* holiday = NewNode<HolidayNode>();
    SetPaddedText(holiday->rec.date, date);
    SetPaddedText(holiday->rec.name, name);
    SetPaddedText(holiday->rec.weekday, weekday);
    AddHolidayAtHead(holiday);
    ++gHolidayCount;
    return holiday;
}

EventNode* AddEvent(const char* name, int16_t type, const char* description) {
    EventNode* event = NewNode<EventNode>();
    // Raised before use, so the new id is one above the highest so far. Links and termination
    // events refer to records by such ids.
    event->rec.id = ++gMaxEventId;
    SetFieldText(event->rec.name, name);
    event->rec.type = type;
    SetFieldText(event->rec.description, description);
    AddEventAtHead(event);
    ++gEventCount;
    return event;
}

// The queue id is not checked against the job queues, which lets a test make a task whose queue
// does not exist. The other fields get plain defaults that a caller changes through the returned
// node.
TaskNode* AddTask(const char* name, char sessionType, int32_t queueId) {
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = ++gMaxTaskId;
    SetFieldText(task->rec.name, name);
    task->rec.sessionType = sessionType;
    task->rec.jobQueueId = queueId;
    task->rec.maxConcurrentRuns = 1;
    task->rec.runOption = RUN_RECURRING;
    task->rec.rules = DefaultEligibilityBlock();
    AddTaskAtHead(task);
    ++gTaskCount;
    return task;
}

// Unlike tasks and events, a queue gets its id from the caller, who must keep the ids unique.
JobQueueNode* AddQueue(int32_t id, const char* name, char priorityClass, int32_t delta) {
    JobQueueNode* queue = NewNode<JobQueueNode>();
    queue->rec.id = id;
    SetFieldText(queue->rec.name, name);
    queue->rec.priorityClass = priorityClass;
    queue->rec.priorityDelta = delta;
    queue->rec.maxRunningTasks = 1;
    queue->rec.rules = DefaultEligibilityBlock();
    AddJobQueueAtHead(queue);
    ++gJobQueueCount;
    return queue;
}

// One link node sits in three chains: the list of all links, the task's and the event's. Both
// records need their ids before the call, since the ids are copied here.
void Link(TaskNode* task, EventNode* event) {
    LinkNode* link = NewNode<LinkNode>();
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++gLinkCount;
    // Keeps the task's own count in step with its chain, as gLinkCount is with the whole list.
    ++task->rec.linkCount;
}

void FillGoldenDefinitions() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // This name has 33 characters, one more than the report's name column of 32.
    AddHoliday("07/04/2027", "Independence Day, the day off now", "SUN");
    AddHoliday("12/25/2026", "Christmas Day", "FRI");
    // Year 0000 stands for a holiday of every year, which has no fixed weekday, so three blanks
    // fill that column.
    AddHoliday("01/01/0000", "New Year's Day", "   ");

    JobQueueNode* batch = AddQueue(2, "Batch", PRIORITY_IDLE_TIME, 5);
    SetFieldText(batch->rec.description, "Long runs at night, seven tasks assigned to it, so two lines of names");
    batch->rec.maxRunningTasks = 12;
    // The window runs over midnight: from 22:00 to 05:30, with the earliest time later than the
    // latest.
    batch->rec.rules.earliestTime = {22, 0, 0};
    batch->rec.rules.latestTime = {5, 30, 0};
    for (int month = 4; month <= 9; ++month) batch->rec.rules.calendar.setMonthAllowed(month, false);
    AddQueue(3, "Urgent", PRIORITY_TIME_CRITICAL, 0);
    // The negative delta shows the sign in the report, where -3 prints as "-03".
    JobQueueNode* regular = AddQueue(1, "Default", PRIORITY_REGULAR, -3);
    SetFieldText(regular->rec.description, "The queue every task starts in");

    TaskNode* backup = AddTask("Backup", SESSION_FULLSCREEN, 1);
    SetFieldText(backup->rec.description, "Copies the order files to the backup disk");
    SetFieldText(backup->rec.program, "/usr/local/bin/backup-orders-to-the-disk-that-is-mounted-late");
    SetFieldText(backup->rec.parameters, "--full \"/srv/orders\"");
    SetFieldText(backup->rec.workingDirectory, "/srv");
    backup->rec.priority = 7;
    backup->rec.maxConcurrentRuns = 2;
    // Dates are given as month, day, year: 1 March 2026 to 28 February 2027.
    backup->rec.rules.earliestDate = {3, 1, 2026};
    backup->rec.rules.latestDate = {2, 28, 2027};
    backup->rec.rules.earliestTime = {1, 30, 0};
    backup->rec.rules.latestTime = {2, 45, 15};
    // A reference, so the settings below land in the task's own record and not in a copy.
    RunCalendar& calendar = backup->rec.rules.calendar;
    // Months count from 1, and the remainder is 1 for 1, 4, 7 and 10, so those four are allowed
    // and the other eight are not.
    for (int month = 1; month <= 12; ++month) calendar.setMonthAllowed(month, month % 3 == 1);
    calendar.setWeekdayCode(0, DAY_DONT_RUN);
    calendar.setWeekdayCode(6, DAY_HOLIDAY);
    calendar.setWeekdayCode(3, DAY_NON_HOLIDAY);
    // Month days go by their date, and the last day of the month has a code apart from that of the
    // 31st.
    calendar.setMonthDayCode(15, DAY_DONT_RUN);
    calendar.setMonthDayCode(31, DAY_NON_HOLIDAY);
    calendar.setLastDayCode(DAY_RUN);
    // A plain assignment: the two flags replace whatever the default block had in this byte.
    calendar.bytes[SPECIAL_RULE_BYTE] = SPECIAL_RULE_FB | SPECIAL_RULE_15A;

    TaskNode* build = AddTask("NightlyBuild", SESSION_WINDOW, 2);
    build->rec.priority = 12;
    SetFieldText(build->rec.program, "make");
    // No queue 99 is added, so this task shows how the report treats a missing queue.
    AddTask("Orphaned", SESSION_DEFAULT, 99);
    const struct {
        const char* name;
        char type;
    } kBatchTasks[] = {{"Report1", SESSION_PM},          {"Report2", SESSION_DOS_FULLSCREEN},
                       {"Report3", SESSION_DOS_WINDOW},  {"Report4", SESSION_WIN_COMMON},
                       {"Report5", SESSION_WIN_PRIVATE}, {"Report6", 'Z'}};
    // With NightlyBuild these make seven tasks in queue 2, enough for a second line of names at
    // five to a line. Report6 is added last and so is printed first.
    for (const auto& t : kBatchTasks) AddTask(t.name, t.type, 2);

    EventNode* manual = AddEvent("Manual", EVENT_SIGNAL, "");
    Link(backup, manual);
    Link(build, manual);
    EventNode* hourly = AddEvent("Hourly", EVENT_PERIODIC, "Every ninety minutes from the second of January");
    hourly->rec.baseDate = {1, 2, 2026};
    hourly->rec.baseTime = {8, 0, 0};
    hourly->rec.periodCount = 90;
    hourly->rec.periodUnit = PERIOD_MINUTES;
    EventNode* orphan = AddEvent("Orphan", EVENT_JOB_TERMINATION, "Watches a task that is gone");
    // No task added here gets the id 999, so the report finds no name for it.
    orphan->rec.taskId = 999;
    orphan->rec.lowReturnCode = 0;
    orphan->rec.highReturnCode = 0;
    EventNode* ended = AddEvent("JobEnded", EVENT_JOB_TERMINATION, "Backup ended");
    ended->rec.taskId = backup->rec.id;
    ended->rec.lowReturnCode = -5;
    ended->rec.highReturnCode = 12;
    Link(build, ended);
    EventNode* gone = AddEvent("GoneFile", EVENT_FILE_MISSING, "The lock file is gone, which says the import ended well");
    SetFieldText(gone->rec.fileSpec, "/var/spool/import/lock/the-import-lock-file-of-the-night-run.lck");
    EventNode* watch = AddEvent("WatchFile", EVENT_FILE_MODIFICATION, "Orders arrived");
    SetFieldText(watch->rec.fileSpec, "/data/in/orders.csv");
    // The low seven bits set: all seven change criteria at once, the fullest line the report can
    // print for them.
    watch->rec.changeCriteria = 0x7F;
    watch->rec.availability = OPEN_FOR_READ;
    Link(backup, watch);
    EventNode* size = AddEvent("SizeOnly", EVENT_FILE_MODIFICATION, "Grows");
    SetFieldText(size->rec.fileSpec, "/data/in/log.txt");
    size->rec.changeCriteria = CHANGE_SIZE | CHANGE_HIDDEN;
    size->rec.availability = 0;
}

// A file that cannot be opened gives an empty string, the same as an empty file. The bytes come
// back unchanged, so CR LF and form feeds can be compared.
std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    // A read may return less than the buffer holds, so just the n bytes it gave are appended. The
    // loop ends at 0, the end of the file, or at -1, an error.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        // Only the pair ends a line; a lone CR or LF stays inside it. "a\r\n\r\nb" gives "a", ""
        // and "b", and a CR LF at the very end adds no empty line after it.
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at));
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace rpttest
