// The records of a version 2 data file, as the migration reads them. Only the migration tool
// knows this layout; the scheduler reads no more than the header, refuses a version 2 file and
// asks for it to be migrated.
#pragma once
#include <cstddef>
#include <cstdint>

#include "include/data_file_v2_header.h"

namespace qelmig {

// Version 2 event types; every other value is a signal event.
constexpr int16_t kV2EventFileModification = 616;
constexpr int16_t kV2EventJobTermination = 617;

// The length is used only to skip a free record; every other kind has its fixed length.
struct V2RecordPrefix {
    uint8_t kind;  // 'H', 'E', 'T', 'L' or 'F'
    uint8_t unused;
    int16_t length;
};
static_assert(sizeof(V2RecordPrefix) == 4);
static_assert(offsetof(V2RecordPrefix, length) == 2);

struct V2TaskRecord {
    int32_t id;
    char name[13];
    char program[260];
    char parameters[260];
    char workingDirectory[260];
    uint8_t runOption;
    uint8_t padding[2];
    int32_t maxConcurrent;
    uint8_t calendar[16];  // bytes 0-15 of a version 3 EligibilityBlock
    int32_t earliestMonth;
    int32_t earliestDay;
    int32_t earliestYear;
    int32_t latestMonth;
    int32_t latestDay;
    int32_t latestYear;
    int32_t earliestHour;
    int32_t earliestMinute;
    int32_t latestHour;
    int32_t latestMinute;
    uint8_t sessionType;
    uint8_t padding2;
    int16_t linkCount;
};
static_assert(sizeof(V2TaskRecord) == kV2TaskLength);
static_assert(offsetof(V2TaskRecord, name) == 4);
static_assert(offsetof(V2TaskRecord, program) == 17);
static_assert(offsetof(V2TaskRecord, parameters) == 277);
static_assert(offsetof(V2TaskRecord, workingDirectory) == 537);
static_assert(offsetof(V2TaskRecord, runOption) == 797);
static_assert(offsetof(V2TaskRecord, maxConcurrent) == 800);
static_assert(offsetof(V2TaskRecord, calendar) == 804);
static_assert(offsetof(V2TaskRecord, earliestMonth) == 820);
static_assert(offsetof(V2TaskRecord, earliestMinute) == 848);
static_assert(offsetof(V2TaskRecord, latestHour) == 852);
static_assert(offsetof(V2TaskRecord, latestMinute) == 856);
static_assert(offsetof(V2TaskRecord, sessionType) == 860);
static_assert(offsetof(V2TaskRecord, linkCount) == 862);

struct V2EventRecord {
    int32_t id;
    char name[13];
    uint8_t padding;
    int16_t type;
    char fileName[260];
    int32_t taskId;
    int32_t lowestReturnCode;
    int32_t highestReturnCode;
};
static_assert(sizeof(V2EventRecord) == kV2EventLength);
static_assert(offsetof(V2EventRecord, name) == 4);
static_assert(offsetof(V2EventRecord, type) == 18);
static_assert(offsetof(V2EventRecord, fileName) == 20);
static_assert(offsetof(V2EventRecord, taskId) == 280);
static_assert(offsetof(V2EventRecord, lowestReturnCode) == 284);
static_assert(offsetof(V2EventRecord, highestReturnCode) == 288);

struct V2LinkRecord {
    int32_t taskId;
    int32_t eventId;
};
static_assert(sizeof(V2LinkRecord) == kV2LinkLength);
static_assert(offsetof(V2LinkRecord, eventId) == 4);

// A version 2 holiday has the version 3 layout: date (10), name (32), weekday (3), no
// terminators.
constexpr int kV2HolidayDate = 0;
constexpr int kV2HolidayDateWidth = 10;
constexpr int kV2HolidayName = 10;
constexpr int kV2HolidayNameWidth = 32;

}  // namespace qelmig
