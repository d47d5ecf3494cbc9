// The one place where the definitions change: each function changes the lists and QEL.DAT
// together, or neither, and logs its line only once the data file holds the change.
#include "engine/store/definitions.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/checks/periodic_events.h"
#include "engine/log/console_lines.h"
#include "engine/log/log.h"
#include "engine/requests/requests.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/result_codes.h"
#include "resources/string_table.h"

namespace {

// The log line of a change: its words and the name of the record, one blank between them.
void LogChange(std::string_view words, std::string_view name) {
    std::string line(words);
    line += ' ';
    line += name;
    WriteLogLine(line.c_str());
}

// The words of a line as the request or the dialog says them.
std::string Words(ChangeSource source, const char* request, int dialogString) {
    return source == ChangeSource::Request ? std::string(request) : QelString(dialogString);
}

// A holiday as its lines name it: the request's lines show the 32 name characters and the
// weekday run together, the dialog's the name without its blanks.
std::string HolidayName(const HolidayRecord& rec, ChangeSource source) {
    if (source == ChangeSource::Dialog) return std::string(PaddedText(rec.name));
    return std::string(rec.name, HOLIDAY_NAME_SIZE) + std::string(rec.weekday, HOLIDAY_WEEKDAY_SIZE);
}

// The busy word a request's add holds while it builds the record; cleared when the add ends.
void MarkBusy(int32_t& busy, ChangeSource source) {
    if (source == ChangeSource::Request) busy = 1;
}

void WaitForRequestAdd(const int32_t& busy, ChangeSource source) {
    if (source == ChangeSource::Request) WaitUntilNotBusy(busy);
}

// Writes the node's record with rec in it; after a failure the node holds what it held. The
// node is filed again under what it holds now (a notebook may have renamed it in place).
template <typename Node, typename Record>
int32_t WriteChangedRecord(Node& node, const Record& rec) {
    const Record before = node.rec;
    node.rec = rec;
    int32_t rc = 0;
    if (WriteNodeRecord(node) != 0) {
        node.rec = before;
        rc = RC_DATA_FILE_WRITE_FAILED;
    }
    RefileNode(&node);
    return rc;
}

// Frees the node's record in the data file: 0, or the failure.
template <typename Node>
int32_t FreeStoredRecord(Node& node) {
    return FreeNodeRecord(node) != 0 ? RC_DATA_FILE_WRITE_FAILED : 0;
}

// Takes one link out of its lists and chains, frees its record when it is still stored, logs
// its line and releases it; the Status console is repainted when asked (a removal of a task or
// an event repaints once for all its links).
void DeleteLink(LinkNode* link, bool repaint) {
    UnchainTaskEventLink(link);
    // The removals of links, tasks and events free the records before they come here; a
    // record still stored is freed now, and should that fail it names an owner the file no
    // longer holds, which the load drops.
    AfterReportedWriteFailure(FreeNodeRecord(*link));

    char line[kLogLineSize];
    const std::string eventName(link->event ? FieldText(link->event->rec.name) : std::string_view());
    const std::string taskName(link->task ? FieldText(link->task->rec.name) : std::string_view());
    std::snprintf(line, sizeof line, "%s %s %s %s", QelString(14024).c_str(), eventName.c_str(),
                  QelString(14025).c_str(), taskName.c_str());
    WriteLogLine(line);

    FreeNode(link);
    if (repaint) RepaintStatusConsole();
}

// Takes a link out of its lists and chains with its counts, freeing its record and logging
// its line.
void DropLink(LinkNode* link, bool repaint = true) {
    TaskNode* task = link->task;
    DeleteLink(link, repaint);
    if (task != nullptr && task->rec.linkCount > 0) --task->rec.linkCount;
    if (gLinkCount > 0) --gLinkCount;
}

// Starts, replaces or ends an event's timer thread as the event now is: true when a timer
// that should run could not be started.
bool FollowTimer(EventNode* event) {
    if (event->rec.type == EVENT_PERIODIC) {
        if (StartPeriodicEventThread(event) == 0) return false;
        event->timerThreadId = NO_TIMER_THREAD;
        return true;
    }
    if (event->timerThreadId != NO_TIMER_THREAD) StopPeriodicEventThread(event);
    return false;
}

}  // namespace

void DeleteTaskEventLink(LinkNode* link) { DeleteLink(link, true); }

int32_t AddHolidayDefinition(const HolidayRecord& rec, ChangeSource source, HolidayNode** made) {
    HolidayNode* holiday = NewNode<HolidayNode>();
    if (holiday == nullptr) return RC_ALLOC_MEMORY_FAILED;
    MarkBusy(holiday->busy, source);
    holiday->rec = rec;
    if (WriteNodeRecord(*holiday) != 0) {
        FreeNode(holiday);
        return RC_DATA_FILE_WRITE_FAILED;
    }
    AddHolidayAtHead(holiday);
    ++gHolidayCount;
    LogChange("Holiday added:", HolidayName(holiday->rec, source));
    RepaintStatusConsole();
    holiday->busy = 0;
    if (made != nullptr) *made = holiday;
    return 0;
}

int32_t ModifyHolidayDefinition(HolidayNode* holiday, const HolidayRecord& rec) {
    if (const int32_t rc = WriteChangedRecord(*holiday, rec); rc != 0) return rc;
    LogChange("Holiday edited:", HolidayName(holiday->rec, ChangeSource::Dialog));
    RepaintStatusConsole();
    return 0;
}

int32_t RemoveHolidayDefinition(HolidayNode* holiday, ChangeSource source) {
    WaitForRequestAdd(holiday->busy, source);
    if (const int32_t rc = FreeStoredRecord(*holiday); rc != 0) return rc;
    UnlinkHoliday(holiday);
    --gHolidayCount;
    LogChange("Holiday deleted:", HolidayName(holiday->rec, source));
    FreeNode(holiday);
    RepaintStatusConsole();
    return 0;
}

int32_t AddEventDefinition(const EventRecord& rec, ChangeSource source, EventNode** made, bool* timerFailed) {
    if (timerFailed != nullptr) *timerFailed = false;
    EventNode* event = NewNode<EventNode>();
    if (event == nullptr) return RC_ALLOC_MEMORY_FAILED;
    MarkBusy(event->busy, source);
    event->rec = rec;
    event->rec.id = gMaxEventId + 1;
    if (WriteNodeRecord(*event) != 0) {
        FreeNode(event);
        return RC_DATA_FILE_WRITE_FAILED;
    }
    gMaxEventId = event->rec.id;
    AddEventAtHead(event);
    ++gEventCount;
    LogChange("Event added:", FieldText(event->rec.name));
    const bool failed = FollowTimer(event);
    if (timerFailed != nullptr) *timerFailed = failed;
    RepaintStatusConsole();
    event->busy = 0;
    if (made != nullptr) *made = event;
    return 0;
}

int32_t ModifyEventDefinition(EventNode* event, const EventRecord& changed, bool* timerFailed) {
    if (timerFailed != nullptr) *timerFailed = false;
    EventRecord rec = changed;
    rec.id = event->rec.id;
    if (const int32_t rc = WriteChangedRecord(*event, rec); rc != 0) return rc;
    LogChange("Event edited:", FieldText(event->rec.name));
    const bool failed = FollowTimer(event);
    if (timerFailed != nullptr) *timerFailed = failed;
    RepaintStatusConsole();
    return 0;
}

// Frees the records of an owner (task or event) and of the links of its chain in one group,
// the owner's first: 0, or RC_DATA_FILE_WRITE_FAILED with every record as it was.
template <typename Owner, typename Next>
int32_t FreeOwnerWithLinks(Owner& owner, Next next) {
    std::vector<FreeTarget> targets;
    targets.push_back({&owner.dataOffset, RecordKindOf(&owner)});
    for (LinkNode* link = owner.firstLink; link != nullptr; link = next(link)) {
        targets.push_back({&link->dataOffset, RECORD_LINK});
    }
    return FreeRecordGroup(targets.data(), targets.size()) != 0 ? RC_DATA_FILE_WRITE_FAILED : 0;
}

int32_t RemoveEventDefinition(EventNode* event, ChangeSource source) {
    WaitForRequestAdd(event->busy, source);
    // The event's record goes first: until it is freed the event is whole, with all its links.
    if (const int32_t rc = FreeOwnerWithLinks(*event, [](LinkNode* l) { return l->nextInEvent; }); rc != 0)
        return rc;
    while (event->firstLink != nullptr) DropLink(event->firstLink, false);
    StopPeriodicEventThread(event);
    UnlinkEvent(event);
    --gEventCount;
    LogChange("Event deleted:", FieldText(event->rec.name));
    FreeNode(event);
    RepaintStatusConsole();
    return 0;
}

int32_t AddLinkDefinition(TaskNode* task, EventNode* event, ChangeSource source, LinkNode** made) {
    LinkNode* link = NewTaskEventLink(task, event);
    if (link == nullptr) return RC_ALLOC_MEMORY_FAILED;
    MarkBusy(link->busy, source);
    if (WriteNodeRecord(*link) != 0) {
        ReleaseTaskEventLink(link);
        return RC_DATA_FILE_WRITE_FAILED;
    }
    char line[kLogLineSize];
    const std::string eventName(FieldText(event->rec.name));
    const std::string taskName(FieldText(task->rec.name));
    std::snprintf(line, sizeof line, "Event %s added for Task %s", eventName.c_str(), taskName.c_str());
    WriteLogLine(line);
    RepaintStatusConsole();
    link->busy = 0;
    if (made != nullptr) *made = link;
    return 0;
}

int32_t RemoveLinkDefinition(LinkNode* link, ChangeSource source) {
    WaitForRequestAdd(link->busy, source);
    if (const int32_t rc = FreeStoredRecord(*link); rc != 0) return rc;
    DropLink(link);
    return 0;
}

int32_t SetLinkResetOnRun(LinkNode* link, bool resetOnRun) {
    LinkRecord rec = link->rec;
    rec.resetOnRun = resetOnRun ? 1 : 0;
    return WriteChangedRecord(*link, rec);
}

int32_t SetLinkStates(const std::vector<LinkNode*>& links, uint8_t state) {
    std::vector<uint8_t> before;
    before.reserve(links.size());
    for (LinkNode* link : links) {
        before.push_back(link->rec.state);
        link->rec.state = state;
        QueueLinkStateWrite(*link);
    }
    if (FlushLinkStates() == 0) return 0;
    for (size_t i = 0; i < links.size(); ++i) links[i]->rec.state = before[i];
    return RC_DATA_FILE_WRITE_FAILED;
}

int32_t AddTaskDefinition(TaskNode* task, ChangeSource source) {
    MarkBusy(task->busy, source);
    const bool hadId = task->rec.id != 0;
    if (!hadId) task->rec.id = gMaxTaskId + 1;
    // The links and the task in one group, the links first (so that, should the journal be
    // lost, the task never stands in the file without them): all of them land, or none.
    std::vector<LinkNode*> links;
    for (LinkNode* link = task->firstLink; link != nullptr; link = link->nextInTask) links.push_back(link);
    std::vector<int32_t> oldTaskIds;
    std::vector<RecordWrite> writes;
    std::vector<int32_t> offsets(links.size() + 1, 0);
    for (size_t i = 0; i < links.size(); ++i) {
        oldTaskIds.push_back(links[i]->rec.taskId);
        links[i]->rec.taskId = task->rec.id;
        writes.push_back({RecordPrefixOf(*links[i]), &links[i]->rec, links[i]->dataOffset, &offsets[i]});
    }
    writes.push_back({RecordPrefixOf(*task), &task->rec, task->dataOffset, &offsets[links.size()]});
    if (WriteDataRecords(writes.data(), writes.size()) != 0) {
        for (size_t i = 0; i < links.size(); ++i) links[i]->rec.taskId = oldTaskIds[i];
        if (!hadId) task->rec.id = 0;
        task->busy = 0;
        return RC_DATA_FILE_WRITE_FAILED;
    }
    for (size_t i = 0; i < links.size(); ++i) links[i]->dataOffset = offsets[i];
    task->dataOffset = offsets[links.size()];
    if (task->rec.id > gMaxTaskId) gMaxTaskId = task->rec.id;
    AddTaskAtHead(task);
    ++gTaskCount;
    LogChange(Words(source, "Task added:", 14083), FieldText(task->rec.name));
    RepaintStatusConsole();
    task->busy = 0;
    return 0;
}

int32_t ModifyTaskDefinition(TaskNode* task, const TaskRecord& rec, ChangeSource source) {
    if (const int32_t rc = WriteChangedRecord(*task, rec); rc != 0) return rc;
    LogChange(Words(source, "Task modified:", 14084), FieldText(task->rec.name));
    RepaintStatusConsole();
    return 0;
}

int32_t RemoveTaskDefinition(TaskNode* task, ChangeSource source) {
    if (TaskIsWatched(task->rec.id)) return RC_TASK_IS_DEPENDENCY;
    WaitForRequestAdd(task->busy, source);
    // The task's record goes first: until it is freed the task is whole, with all its links.
    if (const int32_t rc = FreeOwnerWithLinks(*task, [](LinkNode* l) { return l->nextInTask; }); rc != 0)
        return rc;
    while (task->firstLink != nullptr) DropLink(task->firstLink, false);
    RemoveTask(task);
    --gTaskCount;
    LogChange(Words(source, "Task deleted:", 14088), FieldText(task->rec.name));
    FreeNode(task);
    RepaintStatusConsole();
    return 0;
}

void DiscardUnsavedTask(TaskNode* task) {
    while (LinkNode* link = task->firstLink) {
        // A record the Dependencies page wrote for it is freed; should that fail, the record
        // names a task the file does not hold, and the next load drops it.
        AfterReportedWriteFailure(FreeNodeRecord(*link));
        ReleaseTaskEventLink(link);
    }
    FreeNode(task);
}

int32_t AddJobQueueDefinition(JobQueueNode* queue, ChangeSource source) {
    MarkBusy(queue->busy, source);
    const bool hadId = queue->rec.id != 0;
    if (!hadId) queue->rec.id = gMaxJobQueueId + 1;
    if (WriteNodeRecord(*queue) != 0) {
        if (!hadId) queue->rec.id = 0;
        queue->busy = 0;
        return RC_DATA_FILE_WRITE_FAILED;
    }
    if (queue->rec.id > gMaxJobQueueId) gMaxJobQueueId = queue->rec.id;
    AddJobQueueAtHead(queue);
    ++gJobQueueCount;
    LogChange(Words(source, "JobQ added:", 14077), FieldText(queue->rec.name));
    RepaintStatusConsole();
    queue->busy = 0;
    return 0;
}

int32_t ModifyJobQueueDefinition(JobQueueNode* queue, const JobQueueRecord& rec, ChangeSource source) {
    if (const int32_t rc = WriteChangedRecord(*queue, rec); rc != 0) return rc;
    LogChange(Words(source, "JobQ modified:", 14078), FieldText(queue->rec.name));
    RepaintStatusConsole();
    return 0;
}

int32_t RemoveJobQueueDefinition(JobQueueNode* queue, ChangeSource source) {
    if (JobQueueHasTasks(queue->rec.id)) return RC_JOB_QUEUE_IN_USE;
    WaitForRequestAdd(queue->busy, source);
    if (const int32_t rc = FreeStoredRecord(*queue); rc != 0) return rc;
    RemoveJobQueue(queue);
    --gJobQueueCount;
    LogChange(Words(source, "JobQ deleted:", 14087), FieldText(queue->rec.name));
    FreeNode(queue);
    RepaintStatusConsole();
    return 0;
}

int32_t SetJobQueueBlocked(JobQueueNode* queue, bool blocked) {
    JobQueueRecord rec = queue->rec;
    rec.blocked = blocked ? 1 : 0;
    if (const int32_t rc = WriteChangedRecord(*queue, rec); rc != 0) return rc;
    RepaintStatusConsole();
    return 0;
}
