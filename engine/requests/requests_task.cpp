// The task requests: add with every check in its order, modify field by field as its change
// words ask, and remove. The handlers check and build; the definitions module lists, writes
// and logs.
#include "engine/calendar/date_text.h"
#include "engine/calendar/run_calendar.h"
#include "engine/log/log.h"
#include "engine/requests/requests.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"

namespace {

// Add runs every check on the request, while modify runs only those whose change word is set; both
// share the helpers below for the program, working directory and queue. Nothing is allocated or
// copied until the checks have passed, and the first failing one decides the code returned. Add
// then fills a new node and modify a copy of the stored record, with texts converted to their
// stored form on the way. The finished record goes to the definitions module, whose result is the
// answer.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// SESSION_DEFAULT is left out on purpose of the two callers: ServeAddTask accepts it beside this
// test, while ServeModifyTask does not, so a modify that flags the session type must name a
// concrete one.
bool KnownSessionType(char type) {
    switch (type) {
    case SESSION_FULLSCREEN:
    case SESSION_WINDOW:
    case SESSION_PM:
    case SESSION_DOS_FULLSCREEN:
    case SESSION_DOS_WINDOW:
    case SESSION_WIN_COMMON:
    case SESSION_WIN_PRIVATE: return true;
    default: return false;
    }
}

// The program must name an existing file.
int32_t CheckProgram(const TaskData& data) {
    const std::string_view program = RequestText(data.program);
    if (program.empty()) return RC_PROGRAM_NAME_REQUIRED;
    char path[PATH_FIELD_SIZE];
    CopyRequestText(path, program);
    // Anything other than a plain file, a directory for instance, is answered as not found.
    return QueryPathKind(path, false) == PATH_IS_FILE ? 0 : RC_PROGRAM_NOT_FOUND;
}

// The working directory is empty or an existing directory.
int32_t CheckWorkingDirectory(const TaskData& data) {
    const std::string_view directory = RequestText(data.workingDirectory);
    // Since empty passes, a modify that flags the working directory with an empty text clears the
    // stored one.
    if (directory.empty()) return 0;
    char path[PATH_FIELD_SIZE];
    CopyRequestText(path, directory);
    return QueryPathKind(path, true) == PATH_IS_DIRECTORY ? 0 : RC_WORKDIR_NOT_FOUND;
}

// The queue the task names, or the refusal in *refusal.
JobQueueNode* TaskQueue(const TaskData& data, int32_t* refusal) {
    // The result is non-null exactly when *refusal is 0, so callers test the refusal alone and may
    // then use the pointer. An empty name is not looked up and gets its own code, apart from that
    // of an unknown queue.
    const std::string_view name = RequestText(data.jobQueueName);
    JobQueueNode* queue = name.empty() ? nullptr : FindJobQueueByName(name);
    *refusal = name.empty() ? RC_JOB_QUEUE_NAME_MISSING : queue == nullptr ? RC_JOB_QUEUE_NOT_FOUND : 0;
    return queue;
}

}  // namespace

// The order of the checks is visible to the caller: a request with both a bad date and a missing
// program is answered RC_INVALID_DATE, because the dates are tested first.
int32_t ServeAddTask(ApiRequest& request) {
    TaskData& data = request.data.task;
    const std::string_view name = RequestText(data.name);
    if (name.empty()) return RC_TASK_NAME_REQUIRED;
    if (FindTaskByName(name) != nullptr) return RC_DUPLICATE_TASK;
    if (!InRange(data.maxConcurrentRuns, 0, 99)) return RC_OUT_OF_RANGE;
    if (DayOfWeekOfDate(data.earliestDate) < 0) return RC_INVALID_DATE;
    if (DayOfWeekOfDate(data.latestDate) < 0) return RC_INVALID_DATE;
    if (ValidateTime(data.earliestTime) < 0) return RC_INVALID_TIME;
    if (ValidateTime(data.latestTime) < 0) return RC_INVALID_TIME;
    if (const int32_t rc = CheckProgram(data); rc != 0) return rc;
    if (const int32_t rc = CheckWorkingDirectory(data); rc != 0) return rc;
    if (data.runOption != RUN_RECURRING && data.runOption != RUN_DELETE_WHEN_RUN) return RC_INVALID_PARAMETER_VALUE;
    if (!InRange(data.oqValue, 0, 99)) return RC_OUT_OF_RANGE;
    if (!KnownSessionType(data.sessionType) && data.sessionType != SESSION_DEFAULT) return RC_INVALID_SESSION_TYPE;
    int32_t refusal = 0;
    const JobQueueNode* queue = TaskQueue(data, &refusal);
    if (refusal != 0) return refusal;
    if (!InRange(data.priority, 0, 15)) return RC_OUT_OF_RANGE;
    // Empty slots are skipped wherever they stand, so names need not be packed to the front. One
    // unknown name refuses the whole task.
    for (const auto& eventName : data.eventNames) {
        const std::string_view text = RequestText(eventName);
        if (!text.empty() && FindEventByName(text) == nullptr) return RC_EVENT_NOT_FOUND;
    }
    if (const int32_t rc = CheckRunCalendarText(&data.calendar); rc != 0) return rc;

    // From here on the node is owned by this handler, and the only exit left before the hand-over
    // is the failed allocation itself.
    TaskNode* task = NewNode<TaskNode>();
    if (task == nullptr) return RC_ALLOC_MEMORY_FAILED;
    TaskRecord& rec = task->rec;
    SetFieldText(rec.name, name);
    SetFieldText(rec.description, RequestText(data.description));
    rec.maxConcurrentRuns = data.maxConcurrentRuns;
    rec.rules.earliestDate = DateOfRequestText(data.earliestDate, sizeof data.earliestDate);
    rec.rules.latestDate = DateOfRequestText(data.latestDate, sizeof data.latestDate);
    rec.rules.earliestTime = TimeOfRequestText(data.earliestTime, sizeof data.earliestTime);
    rec.rules.latestTime = TimeOfRequestText(data.latestTime, sizeof data.latestTime);
    SetFieldText(rec.program, RequestText(data.program));
    SetFieldText(rec.parameters, RequestText(data.parameters));
    SetFieldText(rec.workingDirectory, RequestText(data.workingDirectory));
    rec.runOption = data.runOption;
    rec.oqValue = data.oqValue;
    rec.sessionType = data.sessionType;
    // The record keeps the queue's id, not its name or address. The queue cannot be null here, as
    // TaskQueue would have set a refusal.
    rec.jobQueueId = queue->rec.id;
    rec.priority = data.priority;
    (void)PackRunCalendar(data.calendar, &rec.rules);   // checked above, so it packs
    // The option bits share the packed calendar's bytes, so they are OR-ed in after the packing:
    // that keeps the bits already in this byte, and a later pack could overwrite them.
    uint8_t& options = rec.rules.calendar.bytes[12];
    if (data.independentSession != 0) options |= TASK_INDEPENDENT_SESSION;
    if (data.commandFile != 0) options |= TASK_CMD_FILE;
    if (data.background != 0) options |= TASK_BACKGROUND;
    // Works from the rules alone, so it has to come after both times are stored.
    UpdateWindowSpansMidnight(&rec.rules);

    const int32_t rc = AddTaskDefinition(task, ChangeSource::Request);
    // A failed add leaves the node unlisted and still owned here; after a 0 it belongs to the task
    // list.
    if (rc != 0) FreeNode(task);
    return rc;
}

int32_t ServeModifyTask(ApiRequest& request) {
    TaskData& data = request.data.task;
    TaskNode* task = FindTaskByName(RequestText(data.name));
    if (task == nullptr) return RC_TASK_NOT_DEFINED;
    // These words choose which fields are checked and then copied. An unflagged field is not
    // validated, so it must not be copied either: each test below needs its matching condition in
    // the assignments.
    const TaskChangeFlags& words = data.changeFlags;

    if (words.maxConcurrentRuns && !InRange(data.maxConcurrentRuns, 0, 99)) return RC_OUT_OF_RANGE;
    if (words.earliestDate && DayOfWeekOfDate(data.earliestDate) < 0) return RC_INVALID_DATE;
    if (words.latestDate && DayOfWeekOfDate(data.latestDate) < 0) return RC_INVALID_DATE;
    if (words.earliestTime && ValidateTime(data.earliestTime) < 0) return RC_INVALID_TIME;
    if (words.latestTime && ValidateTime(data.latestTime) < 0) return RC_INVALID_TIME;
    if (words.program) {
        if (const int32_t rc = CheckProgram(data); rc != 0) return rc;
    }
    if (words.workingDirectory) {
        if (const int32_t rc = CheckWorkingDirectory(data); rc != 0) return rc;
    }
    if (words.runOption && data.runOption != RUN_RECURRING && data.runOption != RUN_DELETE_WHEN_RUN) {
        return RC_INVALID_PARAMETER_VALUE;
    }
    if (words.oqValue && !InRange(data.oqValue, 0, 99)) return RC_OUT_OF_RANGE;
    if (words.sessionType && !KnownSessionType(data.sessionType)) return RC_INVALID_SESSION_TYPE;
    // Stays null unless the request moves the task to another queue; the assignment further down
    // relies on that to keep the old queue id.
    const JobQueueNode* queue = nullptr;
    if (words.jobQueueName) {
        int32_t refusal = 0;
        queue = TaskQueue(data, &refusal);
        if (refusal != 0) return refusal;
    }
    if (words.priority && !InRange(data.priority, 0, 15)) return RC_OUT_OF_RANGE;
    // One mask drives both the check and the repacking, so only parts that were checked are
    // written.
    const uint32_t parts = CalendarPartsOfTaskChange(words);
    if (parts != 0) {
        if (const int32_t rc = CheckRunCalendarText(&data.calendar, parts); rc != 0) return rc;
    }

    // A copy, so that the task in the list keeps its old record until the definitions module takes
    // over the change.
    TaskRecord rec = task->rec;
    if (words.description) SetFieldText(rec.description, RequestText(data.description));
    if (words.maxConcurrentRuns) rec.maxConcurrentRuns = data.maxConcurrentRuns;
    if (words.earliestDate) rec.rules.earliestDate = DateOfRequestText(data.earliestDate, sizeof data.earliestDate);
    if (words.latestDate) rec.rules.latestDate = DateOfRequestText(data.latestDate, sizeof data.latestDate);
    if (words.earliestTime) rec.rules.earliestTime = TimeOfRequestText(data.earliestTime, sizeof data.earliestTime);
    if (words.latestTime) rec.rules.latestTime = TimeOfRequestText(data.latestTime, sizeof data.latestTime);
    // Either time alone can alter the answer, so it is worked out again from the new time and the
    // one kept in the copy.
    if (words.earliestTime || words.latestTime) UpdateWindowSpansMidnight(&rec.rules);
    if (words.program) SetFieldText(rec.program, RequestText(data.program));
    if (words.parameters) SetFieldText(rec.parameters, RequestText(data.parameters));
    if (words.workingDirectory) SetFieldText(rec.workingDirectory, RequestText(data.workingDirectory));
    if (words.runOption) rec.runOption = data.runOption;
    if (words.oqValue) rec.oqValue = data.oqValue;
    if (words.sessionType) rec.sessionType = data.sessionType;
    if (queue != nullptr) rec.jobQueueId = queue->rec.id;
    if (words.priority) rec.priority = data.priority;
    if (parts != 0) (void)RepackRunCalendar(data.calendar, &rec.rules, parts);   // checked above
    // A modify may make a task independent or a command file, never the other way.
    uint8_t& options = rec.rules.calendar.bytes[12];
    // No change word guards these two fields; they are read on every modify. With
    // independentSession 0 a bit already set stays set, and with 1 it is added even if no word is
    // flagged. The background option is not altered here.
    if (data.independentSession != 0) options |= TASK_INDEPENDENT_SESSION;
    if (data.commandFile != 0) options |= TASK_CMD_FILE;

    return ModifyTaskDefinition(task, rec, ChangeSource::Request);
}

// An unknown name is refused, so removing the same task twice gives 0 and then
// RC_TASK_NOT_DEFINED, provided the first removal succeeded.
int32_t ServeRemoveTask(ApiRequest& request) {
    TaskNode* task = FindTaskByName(RequestText(request.data.task.name));
    if (task == nullptr) return RC_TASK_NOT_DEFINED;
    return RemoveTaskDefinition(task, ChangeSource::Request);
}
