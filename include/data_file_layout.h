// The frame of QEL.DAT: a 24-byte header, then records back to back, each an 8-byte prefix
// (kind letter, length) and the stored bytes of one record. A record's data offset is the file
// offset of the first byte after its prefix.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "include/stored_records.h"

inline constexpr float DATA_FILE_VERSION = 3.0f;
inline constexpr char DATA_FILE_TAG[] = "QEL";   // the product word, stored without terminator
inline constexpr int DATA_FILE_TAG_SIZE = 3;

// Record kind letters.
inline constexpr char RECORD_HOLIDAY = 'H';
inline constexpr char RECORD_EVENT = 'E';
inline constexpr char RECORD_TASK = 'T';
inline constexpr char RECORD_LINK = 'L';
inline constexpr char RECORD_JOB_QUEUE = 'Q';
inline constexpr char RECORD_QUEUED_TASK = 'W';
inline constexpr char RECORD_INTERRUPTED_TASK = 'A';
inline constexpr char RECORD_FREE = 'F';   // free space: its prefix gives the length, data are blanks

struct DataFileHeader {
    char tag[DATA_FILE_TAG_SIZE];        // "QEL", no terminator
    uint8_t zero3;
    float version;                       // DATA_FILE_VERSION
    uint16_t prefixLength;               // 8
    uint16_t eventLength;                // 720
    uint16_t taskLength;                 // 984
    uint16_t linkLength;                 // 12
    uint16_t holidayLength;              // 45
    uint16_t jobQueueLength;             // 200
    uint16_t queuedTaskLength;           // 836
    uint8_t zero22[2];
};
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);
static_assert(sizeof(DataFileHeader) == 24);
static_assert(offsetof(DataFileHeader, tag) == 0);
static_assert(offsetof(DataFileHeader, zero3) == 3);
static_assert(offsetof(DataFileHeader, version) == 4);
static_assert(offsetof(DataFileHeader, prefixLength) == 8);
static_assert(offsetof(DataFileHeader, eventLength) == 10);
static_assert(offsetof(DataFileHeader, taskLength) == 12);
static_assert(offsetof(DataFileHeader, linkLength) == 14);
static_assert(offsetof(DataFileHeader, holidayLength) == 16);
static_assert(offsetof(DataFileHeader, jobQueueLength) == 18);
static_assert(offsetof(DataFileHeader, queuedTaskLength) == 20);
static_assert(offsetof(DataFileHeader, zero22) == 22);

struct DataRecordPrefix {
    char kind;                           // RECORD_*
    uint8_t reserved[3];                 // written as zero
    int32_t length;                      // length of the data that follows
};
static_assert(sizeof(DataRecordPrefix) == 8);
static_assert(offsetof(DataRecordPrefix, kind) == 0);
static_assert(offsetof(DataRecordPrefix, reserved) == 1);
static_assert(offsetof(DataRecordPrefix, length) == 4);
static_assert(std::has_unique_object_representations_v<DataRecordPrefix>);

// The header of a data file of this version: tag, version 3.0, the seven lengths, zeros elsewhere.
inline DataFileHeader CurrentDataFileHeader() {
    DataFileHeader h{};
    std::memcpy(h.tag, DATA_FILE_TAG, DATA_FILE_TAG_SIZE);
    h.version = DATA_FILE_VERSION;
    h.prefixLength = sizeof(DataRecordPrefix);
    h.eventLength = sizeof(EventRecord);
    h.taskLength = sizeof(TaskRecord);
    h.linkLength = sizeof(LinkRecord);
    h.holidayLength = sizeof(HolidayRecord);
    h.jobQueueLength = sizeof(JobQueueRecord);
    h.queuedTaskLength = sizeof(QueuedTaskRecord);
    return h;
}

// True when all seven record lengths of a header are the lengths of this version.
inline bool DataFileLengthsMatch(const DataFileHeader& h) {
    const DataFileHeader c = CurrentDataFileHeader();
    return h.prefixLength == c.prefixLength && h.eventLength == c.eventLength && h.taskLength == c.taskLength &&
           h.linkLength == c.linkLength && h.holidayLength == c.holidayLength &&
           h.jobQueueLength == c.jobQueueLength && h.queuedTaskLength == c.queuedTaskLength;
}

// The fixed stored length of a record kind; -1 for RECORD_FREE (its prefix gives the length)
// and for a letter that is no record kind.
constexpr int32_t StoredLengthOfKind(char kind) {
    switch (kind) {
    case RECORD_HOLIDAY: return sizeof(HolidayRecord);
    case RECORD_EVENT: return sizeof(EventRecord);
    case RECORD_TASK: return sizeof(TaskRecord);
    case RECORD_LINK: return sizeof(LinkRecord);
    case RECORD_JOB_QUEUE: return sizeof(JobQueueRecord);
    case RECORD_QUEUED_TASK: return sizeof(QueuedTaskRecord);
    case RECORD_INTERRUPTED_TASK: return sizeof(InterruptedTaskRecord);
    default: return -1;
    }
}
