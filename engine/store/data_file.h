// QEL.DAT: the one writer of its records (changed in place, appended, or turned into free
// space), the header of a new file, and the load that reads the whole file into the in-memory
// lists, ties every link to its task and event, and puts the saved run state back.
// The writer may be called from any thread; it keeps two writers from interleaving itself.
// The load runs on the main thread before any worker thread exists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/store/link_state_writes.h"
#include "include/data_file_layout.h"
#include "include/record_nodes.h"

// The open data file (a descriptor), or -1 while none is open. The start opens it (read and
// write, deny-write, write-through) and the close steps close it.
extern int gDataFile;

// The header as the load read it.
extern DataFileHeader gDataFileHeader;

// Writes one record. dataOffset 0 appends the record at the end of the file; a given offset
// rewrites the data of the record there (its prefix stays). Kind RECORD_FREE turns the record
// at dataOffset into free space: its prefix becomes 'F' with the caller's length and its data
// blanks; with dataOffset 0 a blank area of that length is appended.
// Returns 0 with the data offset of the record written in *writtenAt (when given), once the
// record is on disk; or a negated OS/2 number after the failure was reported (logged and
// shown): *writtenAt is untouched, the caller keeps the offset it had, and the file holds what
// it held, whatever part of the write had reached it (the old bytes are put back, an append is
// cut off). Should even that fail, the log names each record that may be damaged; the rollback
// journal beside the file (QEL.JNL) puts it back at the next load, and every later write puts
// it back first or is refused.
// A write that could leave a record torn by a crash (an append, a free, a rewrite of more than
// one byte) goes to the journal first; a rewrite of one byte (a link's state) cannot be torn.
[[nodiscard]] int32_t WriteDataRecord(const DataRecordPrefix& prefix, const void* data, int32_t dataOffset,
                                      int32_t* writtenAt);

// One record write of a group, as WriteDataRecord takes it.
struct RecordWrite {
    DataRecordPrefix prefix;
    const void* data;
    int32_t dataOffset;
    int32_t* writtenAt;
};

// Writes a group of records, in their order, with one sync: all of them, or (after a reported
// failure) none. Appends of a group follow one another.
[[nodiscard]] int32_t WriteDataRecords(const RecordWrite* writes, size_t count);

// A stored record to free: the node's data offset (cleared once freed) and its kind.
struct FreeTarget {
    int32_t* dataOffset;
    char kind;
};

// Frees the records of a group together, in their order (records never stored are passed
// over): 0 with every offset cleared, or the failure with none of them freed.
[[nodiscard]] int32_t FreeRecordGroup(const FreeTarget* targets, size_t count);

// Closes the journal with the data file; the queued link states are dropped.
void CloseDataFileJournal();

// Writes the header of this version into a newly created, empty data file. 0, or a negated
// OS/2 number after the failure was reported (string 10029).
[[nodiscard]] int32_t WriteDataFileHeader();

// Reads the whole data file into the in-memory lists. 0 when the file was read to its end,
// kLoadHeaderRefused when the header is refused, or the negated OS/2 number of why a record
// could not be read or is not a sound record, with the data offset reached in *failedAt (when
// given; else it is left alone). The records read before it stay in memory.
inline constexpr int32_t kLoadHeaderRefused = -10;
[[nodiscard]] int32_t LoadDataFile(int32_t* failedAt = nullptr);

// The three steps that end a complete load: every link is tied to its task and event (a link
// whose task or event is missing is dropped and its record freed); interrupted tasks are queued
// again; saved waiting tasks go back into their job queues. The saved run-state records are
// turned into free space in every case.
void ResolveTaskEventLinks();
void RequeueInterruptedTasks(InterruptedTaskNode* list);
void RestoreQueuedTasks(QueuedTaskNode* list);

// The record kind of each node.
constexpr char RecordKindOf(const TaskNode*) { return RECORD_TASK; }
constexpr char RecordKindOf(const EventNode*) { return RECORD_EVENT; }
constexpr char RecordKindOf(const JobQueueNode*) { return RECORD_JOB_QUEUE; }
constexpr char RecordKindOf(const HolidayNode*) { return RECORD_HOLIDAY; }
constexpr char RecordKindOf(const LinkNode*) { return RECORD_LINK; }
constexpr char RecordKindOf(const QueuedTaskNode*) { return RECORD_QUEUED_TASK; }
constexpr char RecordKindOf(const InterruptedTaskNode*) { return RECORD_INTERRUPTED_TASK; }

// The prefix of a node's record: its kind and stored length.
template <typename Node>
DataRecordPrefix RecordPrefixOf(const Node& node) {
    DataRecordPrefix prefix{};
    prefix.kind = RecordKindOf(&node);
    prefix.length = static_cast<int32_t>(sizeof(node.rec));
    return prefix;
}

// Writes a node's stored part at its data offset (appending it when it has none) and keeps the
// new offset in the node; after a failure the node keeps the offset it had. The result is that
// of WriteDataRecord.
template <typename Node>
[[nodiscard]] int32_t WriteNodeRecord(Node& node) {
    int32_t writtenAt = 0;
    const int32_t rc = WriteDataRecord(RecordPrefixOf(node), &node.rec, node.dataOffset, &writtenAt);
    if (rc == 0) node.dataOffset = writtenAt;
    return rc;
}

// Turns a stored node's record into free space and clears the node's data offset. A node that
// was never stored touches nothing and gives 0. Otherwise the result is that of WriteDataRecord;
// after a failure the node keeps its offset.
template <typename Node>
[[nodiscard]] int32_t FreeNodeRecord(Node& node) {
    if (node.dataOffset == 0) return 0;
    DataRecordPrefix prefix{};
    prefix.kind = RECORD_FREE;
    prefix.length = static_cast<int32_t>(sizeof(node.rec));
    const int32_t rc = WriteDataRecord(prefix, nullptr, node.dataOffset, nullptr);
    if (rc == 0) node.dataOffset = 0;
    return rc;
}

// For a write whose failure the writer has reported already (logged and shown) and after which
// the caller goes on as it would have anyway; each call says why that is sound there.
inline void AfterReportedWriteFailure(int32_t /*rc*/) {}
