// The end of sessions: the thread that reads the termination notices of child sessions,
// retires their running-task records, counts them down and fires the Job Termination events
// whose return-code range holds the result; and the expiry of independent sessions, which send
// no notice and leave the running list after the IND SESS CHECK interval.
#pragma once
#include <cstdint>

#include "include/datetime.h"
#include "include/record_nodes.h"
#include "platform/termination_queue.h"

class StopSignal;

// Sets every link of each Job Termination event that has a link, watches the task and whose
// range (both bounds included, signed) holds the result. Under the engine lock.
void SetJobTerminationLinks(const TaskNode& task, int32_t result);

// Gives back the running record's slot in its job queue and its task's instance (neither count
// goes below 0). Under the engine lock.
void ReleaseRunningSlot(ActiveTaskRecord& active);

// One notice: under \SEM32\QEL\MTX\TERM\Q and the engine lock, the alarm, the lookup of the
// running record by session id, the counts, the log line, the links, and the record retired.
void ProcessTerminationNotice(const TerminationNotice& notice);

// The thread body: reads the termination queue until it wakes with gShuttingDown set or the
// queue is closed.
void TerminationQueueThread(StopSignal& stop);

// The calendar seconds of a running record's start stamp, "MM/DD/YY HH:MM:SS" or, with
// international, "DD.MM.YY HH.MM.SS", its two-digit year taken in the century of now.
// 0, or DATE_BAD_LAYOUT when the stamp is not in that layout (DATE_OUT_OF_RANGE outside the
// years the calendar counts).
int32_t StartStampSeconds(const char* stamp, size_t fieldSize, bool international, const DATETIME& now,
                          int64_t* seconds);

// Drops every independent session listed longer than (IND SESS CHECK + 1) x 30 seconds, with
// its queue slot, its task's instance and gIndependentSessionCount. Called on every clock
// tick. Takes the engine lock.
void ExpireIndependentSessions();
