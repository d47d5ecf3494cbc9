// Version 2 records into version 3 records; every byte that no rule sets stays zero.
#include "datatools/qelmig/convert.h"

#include <cstring>

#include "include/date_defaults.h"
#include "include/fixed_text.h"

namespace qelmig {

// Turns version 2 records into version 3 records field by field, without reading or writing a file
// itself. The task, event and link conversions start from a zeroed record, copy what version 2
// holds and fill in fixed migration values. Event types go through one mapping, in which 616
// becomes file modification, 617 job termination and a value such as 5 a signal; the event
// conversion then picks its fields by the mapped type. Converted tasks carry the id of the default
// job queue built here, so that queue must be written too.
int16_t Version3EventType(int16_t v2Type) {
    switch (v2Type) {
    case kV2EventFileModification: return EVENT_FILE_MODIFICATION;
    case kV2EventJobTermination: return EVENT_JOB_TERMINATION;
    default: return EVENT_SIGNAL;
    }
}

TaskRecord ConvertTask(const V2TaskRecord& v2) {
    TaskRecord t{};
    t.id = v2.id;
    static_assert(sizeof t.name == sizeof v2.name && sizeof t.program == sizeof v2.program &&
                  sizeof t.parameters == sizeof v2.parameters &&
                  sizeof t.workingDirectory == sizeof v2.workingDirectory);
    std::memcpy(t.name, v2.name, sizeof t.name);
    SetFieldText(t.description, kMigratedDescription);
    std::memcpy(t.program, v2.program, sizeof t.program);
    std::memcpy(t.parameters, v2.parameters, sizeof t.parameters);
    std::memcpy(t.workingDirectory, v2.workingDirectory, sizeof t.workingDirectory);
    t.runOption = static_cast<char>(v2.runOption);
    t.maxConcurrentRuns = v2.maxConcurrent;
    t.oqValue = kMigratedOqValue;
    // The calendar, window byte and reserved bytes as the version 2 file holds them, option
    // bits (the midnight span among them) included.
    static_assert(sizeof v2.calendar == offsetof(EligibilityBlock, earliestDate));
    // The 16 calendar bytes fill the block up to earliestDate, which the assertion above pins
    // down, so the dates and times set next do not overlap them.
    std::memcpy(&t.rules, v2.calendar, sizeof v2.calendar);
    t.rules.earliestDate = {v2.earliestMonth, v2.earliestDay, v2.earliestYear};
    t.rules.latestDate = {v2.latestMonth, v2.latestDay, v2.latestYear};
    // Version 2 keeps only hours and minutes, so the seconds become 0: hour 8 and minute 30 give
    // 8:30:00.
    t.rules.earliestTime = {v2.earliestHour, v2.earliestMinute, 0};
    t.rules.latestTime = {v2.latestHour, v2.latestMinute, 0};
    t.sessionType = static_cast<char>(v2.sessionType);
    t.linkCount = v2.linkCount;
    t.jobQueueId = kDefaultJobQueueId;
    t.priority = kMigratedTaskPriority;
    return t;
}

EventRecord ConvertEvent(const V2EventRecord& v2, const FILEFINDBUF3& snapshot) {
    EventRecord e{};
    e.id = v2.id;
    static_assert(sizeof e.name == sizeof v2.name && sizeof e.fileSpec == sizeof v2.fileName);
    std::memcpy(e.name, v2.name, sizeof e.name);
    e.type = Version3EventType(v2.type);
    SetFieldText(e.description, kMigratedDescription);
    std::memcpy(e.fileSpec, v2.fileName, sizeof e.fileSpec);
    // A signal event takes neither branch: its task id and return codes stay zero even if the
    // version 2 record holds values there.
    if (e.type == EVENT_FILE_MODIFICATION) {
        e.changeCriteria = CHANGE_DATE | CHANGE_TIME | CHANGE_SIZE;
        e.availability = OPEN_FOR_BOTH;
        e.snapshot = snapshot;
    } else if (e.type == EVENT_JOB_TERMINATION) {
        e.taskId = v2.taskId;
        e.lowReturnCode = v2.lowestReturnCode;
        e.highReturnCode = v2.highestReturnCode;
    }
    e.resetOnRun = 1;
    return e;
}

LinkRecord ConvertLink(const V2LinkRecord& v2) {
    LinkRecord l{};
    l.taskId = v2.taskId;
    l.eventId = v2.eventId;
    l.state = 0;
    l.resetOnRun = 1;
    return l;
}

JobQueueRecord DefaultJobQueue() {
    JobQueueRecord q{};
    q.id = kDefaultJobQueueId;
    SetFieldText(q.name, "Default");
    SetFieldText(q.description, "Created During QEL 2.0 -> 3.0 Migration");
    q.blocked = 0;
    q.maxRunningTasks = 1;
    // Assigns the whole block, so it has to come before latestDate is set, or that date would be
    // overwritten.
    q.rules = DefaultEligibilityBlock();
    // The default latest date 12/31/2037 that every new job queue gets: the last day that the
    // calendar functions handle.
    q.rules.latestDate = kDefaultLatestCalendarDate;
    q.priorityClass = PRIORITY_REGULAR;
    q.priorityDelta = 0;
    return q;
}

}  // namespace qelmig
