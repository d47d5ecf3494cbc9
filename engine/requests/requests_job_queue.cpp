// The job queue requests: add, modify as the change words ask, remove, block and unblock (all
// through the definitions module), and flush a queue or one waiting task. Waiting tasks live
// in memory only, so the flushes write nothing to the data file.
#include "engine/calendar/date_text.h"
#include "engine/calendar/run_calendar.h"
#include "engine/log/console_lines.h"
#include "engine/requests/requests.h"
#include "engine/store/definitions.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"

namespace {

// Each handler finds its queue by name and answers with a result code, 0 meaning done. Add and
// modify test the request's values before building anything, so a refusal there has nothing to
// undo. Add then fills a new node, while modify fills a copy of the stored record and hands over
// node and copy together. The two flushes work on the queue's chain of waiting entries instead,
// and repaint the console themselves once the entries are gone.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The comparison is exact, so a letter in the other case or a zero byte is refused.
bool KnownPriorityClass(char letter) {
    return letter == PRIORITY_IDLE_TIME || letter == PRIORITY_REGULAR || letter == PRIORITY_SERVER ||
           letter == PRIORITY_TIME_CRITICAL || letter == PRIORITY_TASK;
}

}  // namespace

int32_t ServeAddJobQueue(ApiRequest& request) {
    JobQueueData& data = request.data.jobQueue;
    const std::string_view name = RequestText(data.name);
    if (name.empty()) return RC_JOBQ_NAME_REQUIRED;
    if (FindJobQueueByName(name) != nullptr) return RC_DUPLICATE_JOBQ;
    if (!InRange(data.maxRunningTasks, 0, 99)) return RC_OUT_OF_RANGE;
    if (DayOfWeekOfDate(data.earliestDate) < 0 || DayOfWeekOfDate(data.latestDate) < 0) return RC_INVALID_DATE;
    if (ValidateTime(data.earliestTime) < 0 || ValidateTime(data.latestTime) < 0) return RC_INVALID_TIME;
    if (!InRange(data.priorityDelta, -31, 31)) return RC_OUT_OF_RANGE;
    if (!KnownPriorityClass(data.priorityClass)) return RC_INVALID_PRIORITY_CLASS;
    if (const int32_t rc = CheckRunCalendarText(&data.calendar); rc != 0) return rc;

    // Allocated only after the last check, so none of the refusals above has a node to free.
    JobQueueNode* queue = NewNode<JobQueueNode>();
    if (queue == nullptr) return RC_ALLOC_MEMORY_FAILED;
    JobQueueRecord& rec = queue->rec;
    SetFieldText(rec.name, name);
    SetFieldText(rec.description, RequestText(data.description));
    rec.blocked = data.blocked;
    rec.maxRunningTasks = data.maxRunningTasks;
    rec.rules.earliestDate = DateOfRequestText(data.earliestDate, sizeof data.earliestDate);
    rec.rules.latestDate = DateOfRequestText(data.latestDate, sizeof data.latestDate);
    rec.rules.earliestTime = TimeOfRequestText(data.earliestTime, sizeof data.earliestTime);
    rec.rules.latestTime = TimeOfRequestText(data.latestTime, sizeof data.latestTime);
    rec.priorityClass = data.priorityClass;
    rec.priorityDelta = data.priorityDelta;
    (void)PackRunCalendar(data.calendar, &rec.rules);   // checked above, so it packs
    // This gets nothing but the rules, so both times must be stored in them before the call.
    UpdateWindowSpansMidnight(&rec.rules);

    const int32_t rc = AddJobQueueDefinition(queue, ChangeSource::Request);
    // The node still belongs to this handler when the add fails, so it is freed here. After a 0 it
    // is the listed queue and must not be touched.
    if (rc != 0) FreeNode(queue);
    return rc;
}

int32_t ServeModifyJobQueue(ApiRequest& request) {
    JobQueueData& data = request.data.jobQueue;
    JobQueueNode* queue = FindJobQueueByName(RequestText(data.name));
    if (queue == nullptr) return RC_JOBQ_NOT_DEFINED;
    // A field is checked and copied only when its change word is set; an unflagged field may hold
    // anything and is ignored. The name only finds the queue, so a modify cannot rename it.
    const JobQueueChangeFlags& words = data.changeFlags;

    if (words.maxRunningTasks && !InRange(data.maxRunningTasks, 0, 99)) return RC_OUT_OF_RANGE;
    if (words.earliestDate && DayOfWeekOfDate(data.earliestDate) < 0) return RC_INVALID_DATE;
    if (words.latestDate && DayOfWeekOfDate(data.latestDate) < 0) return RC_INVALID_DATE;
    if (words.earliestTime && ValidateTime(data.earliestTime) < 0) return RC_INVALID_TIME;
    if (words.latestTime && ValidateTime(data.latestTime) < 0) return RC_INVALID_TIME;
    if (words.priorityDelta && !InRange(data.priorityDelta, -31, 31)) return RC_OUT_OF_RANGE;
    if (words.priorityClass && !KnownPriorityClass(data.priorityClass)) return RC_INVALID_PRIORITY_CLASS;
    // The calendar parts the change words touch; 0 leaves the stored calendar alone and skips both
    // the check and the repacking.
    const uint32_t parts = CalendarPartsOfJobQueueChange(words);
    if (parts != 0) {
        if (const int32_t rc = CheckRunCalendarText(&data.calendar, parts); rc != 0) return rc;
    }

    // Changes go into a copy, so the live record still holds its old values when the definitions
    // module receives both.
    JobQueueRecord rec = queue->rec;
    if (words.description) SetFieldText(rec.description, RequestText(data.description));
    if (words.maxRunningTasks) rec.maxRunningTasks = data.maxRunningTasks;
    if (words.earliestDate) rec.rules.earliestDate = DateOfRequestText(data.earliestDate, sizeof data.earliestDate);
    if (words.latestDate) rec.rules.latestDate = DateOfRequestText(data.latestDate, sizeof data.latestDate);
    if (words.earliestTime) rec.rules.earliestTime = TimeOfRequestText(data.earliestTime, sizeof data.earliestTime);
    if (words.latestTime) rec.rules.latestTime = TimeOfRequestText(data.latestTime, sizeof data.latestTime);
    // One changed time is enough to need this: with only latestTime flagged, the new latest time
    // is weighed against the earliest time kept from the stored record. It must follow both
    // assignments.
    if (words.earliestTime || words.latestTime) UpdateWindowSpansMidnight(&rec.rules);
    if (words.priorityClass) rec.priorityClass = data.priorityClass;
    if (words.priorityDelta) rec.priorityDelta = data.priorityDelta;
    if (words.blocked) rec.blocked = data.blocked;
    if (parts != 0) (void)RepackRunCalendar(data.calendar, &rec.rules, parts);   // checked above

    return ModifyJobQueueDefinition(queue, rec, ChangeSource::Request);
}

int32_t ServeRemoveJobQueue(ApiRequest& request) {
    JobQueueNode* queue = FindJobQueueByName(RequestText(request.data.jobQueue.name));
    if (queue == nullptr) return RC_JOBQ_NOT_DEFINED;
    return RemoveJobQueueDefinition(queue, ChangeSource::Request);
}

int32_t ServeBlockJobQueue(ApiRequest& request) {
    const BlockData& data = request.data.block;
    JobQueueNode* queue = FindJobQueueByName(RequestText(data.jobQueueName));
    if (queue == nullptr) return RC_JOB_QUEUE_NOT_FOUND;
    // Only 'U' or 'u' unblocks. Every other action, a zero byte included, blocks the queue.
    return SetJobQueueBlocked(queue, data.action != 'U' && data.action != 'u');
}

// The loop takes the head afresh on each pass, so it never follows a pointer out of a removed
// entry, and it ends only because each removal moves the head on. A queue with nothing waiting is
// still answered 0.
int32_t ServeFlushQueue(ApiRequest& request) {
    JobQueueNode* queue = FindJobQueueByName(RequestText(request.data.flush.jobQueueName));
    if (queue == nullptr) return RC_JOB_QUEUE_NOT_FOUND;
    while (queue->firstWaiting != nullptr) RemoveQueuedTask(queue, queue->firstWaiting);
    RepaintStatusConsole();
    return 0;
}

int32_t ServeFlushTask(ApiRequest& request) {
    const FlushData& data = request.data.flush;
    JobQueueNode* queue = FindJobQueueByName(RequestText(data.jobQueueName));
    if (queue == nullptr) return RC_JOB_QUEUE_NOT_FOUND;
    const std::string_view taskName = RequestText(data.taskName);
    // The entry's own copy of the name: its task may have been removed since it was queued.
    QueuedTaskNode* entry = queue->firstWaiting;
    while (entry != nullptr && FieldText(entry->rec.name) != taskName) entry = entry->next;
    // The walk ends on null both for an empty queue and for a name that is not waiting, and both
    // get this code.
    if (entry == nullptr) return RC_TASK_NOT_FOUND;
    // Only the first match from the head goes; a second entry with the same name would need
    // another request.
    RemoveQueuedTask(queue, entry);
    RepaintStatusConsole();
    return 0;
}
