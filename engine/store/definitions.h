// Every change of a definition: add, modify and remove of holidays, events, task/event links,
// tasks and job queues, with their ids, counts, link chains, periodic timer threads, data-file
// records, log lines and the Status console. The request server and the dialogs and notebooks
// all change the definitions through these functions and nowhere else.
//
// Each change lands whole or not at all: when its data-file write fails (the writer has
// reported the failure) the lists, counts, chains, ids and timer threads are as they were, no
// line saying it was done is logged, and the result is RC_DATA_FILE_WRITE_FAILED. A removal
// frees the owner's record (task or event) and the records of its links in one group of writes
// with one sync, the owner's first: should the journal be lost, a crash between the two leaves
// only links without an owner, which the next load drops.
//
// All of it runs under the engine lock; none of these functions takes it.
#pragma once
#include <cstdint>
#include <vector>

#include "include/record_nodes.h"

// Who asks for a change. The request server marks a record busy while an add builds it and
// lets a removal wait for that mark; its log lines are worded as the requests word them. The
// dialogs and notebooks mark nothing and log their own wording.
enum class ChangeSource { Request, Dialog };

// Holidays. The record carries the date, the name and the weekday. The dialog's edit changes
// a listed holiday to rec.
[[nodiscard]] int32_t AddHolidayDefinition(const HolidayRecord& rec, ChangeSource source, HolidayNode** made);
[[nodiscard]] int32_t ModifyHolidayDefinition(HolidayNode* holiday, const HolidayRecord& rec);
[[nodiscard]] int32_t RemoveHolidayDefinition(HolidayNode* holiday, ChangeSource source);

// Events. The add gives the record the next event id; rec.id is not read. The modify keeps the
// event's id. A periodic event's timer thread follows the event as saved (started, replaced,
// or ended when it is periodic no more); *timerFailed (when given) says that a timer thread
// that should run could not be started, which the caller reports. The removal takes the
// event's links with it and ends its timer thread.
[[nodiscard]] int32_t AddEventDefinition(const EventRecord& rec, ChangeSource source, EventNode** made,
                                         bool* timerFailed);
[[nodiscard]] int32_t ModifyEventDefinition(EventNode* event, const EventRecord& rec, bool* timerFailed);
[[nodiscard]] int32_t RemoveEventDefinition(EventNode* event, ChangeSource source);

// Task/event links: a new link of the task to the event (reset, with the event's reset-on-run
// value), the removal of one link, and a new reset-on-run value of a link. A link of a task
// that was never saved is written with task id 0 and gets the task's id when the task is added.
[[nodiscard]] int32_t AddLinkDefinition(TaskNode* task, EventNode* event, ChangeSource source, LinkNode** made);
[[nodiscard]] int32_t RemoveLinkDefinition(LinkNode* link, ChangeSource source);
[[nodiscard]] int32_t SetLinkResetOnRun(LinkNode* link, bool resetOnRun);

// Sets (1) or resets (0) links at once, as the signal and reset requests do: the states that
// change are on disk, with one sync, before it returns 0; after a failure every state is as it
// was and the result is RC_DATA_FILE_WRITE_FAILED.
[[nodiscard]] int32_t SetLinkStates(const std::vector<LinkNode*>& links, uint8_t state);

// Tasks. The add lists a task node that is not listed yet (built by a request, or the
// notebook's new task or copy with the links it already has): it gets the next task id unless
// it has one, and its links (with that id) and the task itself are written in one group, the
// links first. After a failure none of them changed in the file, and the node is the caller's
// again, unlisted, with its links as they were.
// The modify writes rec into the listed task. The removal refuses a task that a Job
// Termination event watches (RC_TASK_IS_DEPENDENCY) and takes the task's links, its waiting
// entries and its place in the running-task records with it.
[[nodiscard]] int32_t AddTaskDefinition(TaskNode* task, ChangeSource source);
[[nodiscard]] int32_t ModifyTaskDefinition(TaskNode* task, const TaskRecord& rec, ChangeSource source);
[[nodiscard]] int32_t RemoveTaskDefinition(TaskNode* task, ChangeSource source);

// Takes one link out of its lists and chains, turns its record in the data file into free space
// when it was stored, logs "Event <e> Removed from Task <t>", releases it and repaints the
// Status console. gLinkCount and the task's link count are the caller's.
void DeleteTaskEventLink(LinkNode* link);

// Releases a task that was never added (the notebook's abandoned new task or copy) with its
// links: records of them already in the data file become free space, and nothing is logged,
// since no saved definition changes.
void DiscardUnsavedTask(TaskNode* task);

// Job queues, as tasks: the add lists an unlisted node (the next id unless it has one), the
// modify writes rec into the listed queue, the removal refuses a queue that tasks name
// (RC_JOB_QUEUE_IN_USE) and releases the tasks waiting in it. Blocking logs nothing.
[[nodiscard]] int32_t AddJobQueueDefinition(JobQueueNode* queue, ChangeSource source);
[[nodiscard]] int32_t ModifyJobQueueDefinition(JobQueueNode* queue, const JobQueueRecord& rec, ChangeSource source);
[[nodiscard]] int32_t RemoveJobQueueDefinition(JobQueueNode* queue, ChangeSource source);
[[nodiscard]] int32_t SetJobQueueBlocked(JobQueueNode* queue, bool blocked);
