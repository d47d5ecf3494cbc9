// The conversions of the migration: each version 2 record becomes its version 3 record, and
// the tasks get a default job queue to run in.
#pragma once
#include "datatools/qelmig/v2_records.h"
#include "include/dir_entry.h"
#include "include/stored_records.h"

namespace qelmig {

inline constexpr int32_t kDefaultJobQueueId = 1;
inline constexpr int32_t kMigratedTaskPriority = 8;
inline constexpr int32_t kMigratedOqValue = 1;
inline constexpr char kMigratedDescription[] = "Migrated from QEL Version 2.0";

// The version 3 event type of a version 2 type: file modification, job termination, or a
// signal event for every other value.
int16_t Version3EventType(int16_t v2Type);

TaskRecord ConvertTask(const V2TaskRecord& v2);
// `snapshot` is the directory entry of the event's file; only a file-modification event
// keeps it.
EventRecord ConvertEvent(const V2EventRecord& v2, const FILEFINDBUF3& snapshot);
LinkRecord ConvertLink(const V2LinkRecord& v2);
// The job queue that every migrated task runs in.
JobQueueRecord DefaultJobQueue();

}  // namespace qelmig
