// The scheduler's definitions and run state as they are stored in QEL.DAT: each record is the
// data of one data-file record, little-endian, with every gap an explicit field that is written
// as zero. A value-initialised record ({}) is all zero bytes; StoredBytes() gives the exact
// bytes that are written. In memory each record is the first member of its node
// (record_nodes.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "include/datetime.h"
#include "include/dir_entry.h"
#include "include/record_codes.h"
#include "include/run_calendar.h"

// Event types.
inline constexpr int16_t EVENT_FILE_MODIFICATION = 602;
inline constexpr int16_t EVENT_JOB_TERMINATION = 603;
inline constexpr int16_t EVENT_PERIODIC = 604;
inline constexpr int16_t EVENT_FILE_MISSING = 605;
inline constexpr int16_t EVENT_SIGNAL = 606;

// Period units of a periodic event.
inline constexpr char PERIOD_SECONDS = 'S';
inline constexpr char PERIOD_MINUTES = 'M';
inline constexpr char PERIOD_HOURS = 'H';
inline constexpr char PERIOD_DAYS = 'D';
inline constexpr char PERIOD_WEEKS = 'W';

// The timer thread id of an event that has no running PeriodicEventThread.
inline constexpr int32_t NO_TIMER_THREAD = -9999;

// Sizes of text fields.
inline constexpr int DESCRIPTION_FIELD_SIZE = 100;
inline constexpr int PATH_FIELD_SIZE = 260;
inline constexpr int HOLIDAY_DATE_SIZE = 10;
inline constexpr int HOLIDAY_NAME_SIZE = 32;
inline constexpr int HOLIDAY_WEEKDAY_SIZE = 3;
inline constexpr int START_STAMP_SIZE = 20;

// Kind 'T', 984 bytes.
struct TaskRecord {
    int32_t id;                          // 0 = not saved yet
    char name[NAME_FIELD_SIZE];
    char description[DESCRIPTION_FIELD_SIZE];
    char program[PATH_FIELD_SIZE];
    char parameters[PATH_FIELD_SIZE];
    char workingDirectory[PATH_FIELD_SIZE];
    char runOption;                      // RUN_RECURRING or RUN_DELETE_WHEN_RUN
    uint8_t pad898[2];
    int32_t maxConcurrentRuns;           // 0 to 99
    int32_t oqValue;                     // the API's /OQ: value, 0 to 99; read by nothing
    EligibilityBlock rules;              // calendar with the option bits, window byte, dates, times
    char sessionType;                    // SESSION_DEFAULT .. SESSION_WIN_PRIVATE
    uint8_t pad973;
    int16_t linkCount;                   // recounted at load
    int32_t jobQueueId;
    int32_t priority;                    // within the job queue, 0 to 15, higher first
};
static_assert(sizeof(TaskRecord) == 984);
static_assert(offsetof(TaskRecord, id) == 0);
static_assert(offsetof(TaskRecord, name) == 4);
static_assert(offsetof(TaskRecord, description) == 17);
static_assert(offsetof(TaskRecord, program) == 117);
static_assert(offsetof(TaskRecord, parameters) == 377);
static_assert(offsetof(TaskRecord, workingDirectory) == 637);
static_assert(offsetof(TaskRecord, runOption) == 897);
static_assert(offsetof(TaskRecord, pad898) == 898);
static_assert(offsetof(TaskRecord, maxConcurrentRuns) == 900);
static_assert(offsetof(TaskRecord, oqValue) == 904);
static_assert(offsetof(TaskRecord, rules) == 908);
static_assert(offsetof(TaskRecord, sessionType) == 972);
static_assert(offsetof(TaskRecord, pad973) == 973);
static_assert(offsetof(TaskRecord, linkCount) == 974);
static_assert(offsetof(TaskRecord, jobQueueId) == 976);
static_assert(offsetof(TaskRecord, priority) == 980);

// Kind 'E', 720 bytes. Fields of other event types than the record's are unused (zero).
struct EventRecord {
    int32_t id;
    char name[NAME_FIELD_SIZE];
    uint8_t pad17;
    int16_t type;                        // EVENT_FILE_MODIFICATION .. EVENT_SIGNAL
    char description[DESCRIPTION_FIELD_SIZE];
    char fileSpec[PATH_FIELD_SIZE];      // file modification, file missing
    FILEFINDBUF3 snapshot;               // file modification: the watched file's entry
    uint8_t changeCriteria;              // file modification: CHANGE_* bits
    uint8_t pad667;
    int16_t availability;                // file modification: OPEN_FOR_*
    uint8_t pad670[2];
    int32_t taskId;                      // job termination: the watched task
    int32_t lowReturnCode;               // job termination
    int32_t highReturnCode;              // job termination
    CalendarDate baseDate;               // periodic
    TimeOfDay baseTime;                  // periodic
    int32_t periodCount;                 // periodic
    char periodUnit;                     // periodic: PERIOD_*
    uint8_t pad713[3];
    int32_t resetOnRun;                  // the value new links to this event take, 1 or 0
};
static_assert(sizeof(EventRecord) == 720);
static_assert(offsetof(EventRecord, id) == 0);
static_assert(offsetof(EventRecord, name) == 4);
static_assert(offsetof(EventRecord, pad17) == 17);
static_assert(offsetof(EventRecord, type) == 18);
static_assert(offsetof(EventRecord, description) == 20);
static_assert(offsetof(EventRecord, fileSpec) == 120);
static_assert(offsetof(EventRecord, snapshot) == 380);
static_assert(offsetof(EventRecord, changeCriteria) == 666);
static_assert(offsetof(EventRecord, pad667) == 667);
static_assert(offsetof(EventRecord, availability) == 668);
static_assert(offsetof(EventRecord, pad670) == 670);
static_assert(offsetof(EventRecord, taskId) == 672);
static_assert(offsetof(EventRecord, lowReturnCode) == 676);
static_assert(offsetof(EventRecord, highReturnCode) == 680);
static_assert(offsetof(EventRecord, baseDate) == 684);
static_assert(offsetof(EventRecord, baseTime) == 696);
static_assert(offsetof(EventRecord, periodCount) == 708);
static_assert(offsetof(EventRecord, periodUnit) == 712);
static_assert(offsetof(EventRecord, pad713) == 713);
static_assert(offsetof(EventRecord, resetOnRun) == 716);

// Kind 'Q', 200 bytes.
struct JobQueueRecord {
    int32_t id;
    char name[NAME_FIELD_SIZE];
    char description[103];               // at most 100 characters
    int32_t blocked;                     // 1 blocked, 0 not
    int32_t maxRunningTasks;             // 0 to 99
    EligibilityBlock rules;              // opening calendar, dates, times; window byte 0
    char priorityClass;                  // PRIORITY_*
    uint8_t pad193[3];
    int32_t priorityDelta;               // -31 to 31
};
static_assert(sizeof(JobQueueRecord) == 200);
static_assert(offsetof(JobQueueRecord, id) == 0);
static_assert(offsetof(JobQueueRecord, name) == 4);
static_assert(offsetof(JobQueueRecord, description) == 17);
static_assert(offsetof(JobQueueRecord, blocked) == 120);
static_assert(offsetof(JobQueueRecord, maxRunningTasks) == 124);
static_assert(offsetof(JobQueueRecord, rules) == 128);
static_assert(offsetof(JobQueueRecord, priorityClass) == 192);
static_assert(offsetof(JobQueueRecord, pad193) == 193);
static_assert(offsetof(JobQueueRecord, priorityDelta) == 196);

// Kind 'H', 45 bytes; no field has a terminator.
struct HolidayRecord {
    char date[HOLIDAY_DATE_SIZE];        // "MM/DD/YYYY"; year "0000" = every year
    char name[HOLIDAY_NAME_SIZE];        // padded with blanks
    char weekday[HOLIDAY_WEEKDAY_SIZE];  // "SUN" .. "SAT"
};
static_assert(sizeof(HolidayRecord) == 45);
static_assert(offsetof(HolidayRecord, date) == 0);
static_assert(offsetof(HolidayRecord, name) == 10);
static_assert(offsetof(HolidayRecord, weekday) == 42);

// Kind 'L', 12 bytes: one dependency of a task on an event.
struct LinkRecord {
    int32_t taskId;
    int32_t eventId;
    uint8_t state;                       // 1 set (the event happened), 0 reset
    uint8_t resetOnRun;                  // 1: the state is reset when the task is queued
    uint8_t reserved[2];
};
static_assert(sizeof(LinkRecord) == 12);
static_assert(offsetof(LinkRecord, taskId) == 0);
static_assert(offsetof(LinkRecord, eventId) == 4);
static_assert(offsetof(LinkRecord, state) == 8);
static_assert(offsetof(LinkRecord, resetOnRun) == 9);
static_assert(offsetof(LinkRecord, reserved) == 10);

// Kind 'W', 836 bytes: a task waiting in a job queue, frozen as it was when it was queued.
struct QueuedTaskRecord {
    int32_t jobQueueId;
    int32_t taskId;
    DATETIME queuedAt;
    char name[NAME_FIELD_SIZE];
    char program[PATH_FIELD_SIZE];
    char parameters[PATH_FIELD_SIZE];
    char workingDirectory[PATH_FIELD_SIZE];
    RunCalendar calendar;                // bytes 0-12 of the task's EligibilityBlock
    uint8_t window;                      // byte 13 of the task's EligibilityBlock
    char runOption;
    char sessionType;
    uint8_t pad829[3];
    int32_t priority;
};
static_assert(sizeof(QueuedTaskRecord) == 836);
static_assert(offsetof(QueuedTaskRecord, jobQueueId) == 0);
static_assert(offsetof(QueuedTaskRecord, taskId) == 4);
static_assert(offsetof(QueuedTaskRecord, queuedAt) == 8);
static_assert(offsetof(QueuedTaskRecord, name) == 20);
static_assert(offsetof(QueuedTaskRecord, program) == 33);
static_assert(offsetof(QueuedTaskRecord, parameters) == 293);
static_assert(offsetof(QueuedTaskRecord, workingDirectory) == 553);
static_assert(offsetof(QueuedTaskRecord, calendar) == 813);
static_assert(offsetof(QueuedTaskRecord, window) == 813 + ELIGIBILITY_COPY_SIZE - 1);
static_assert(offsetof(QueuedTaskRecord, runOption) == 827);
static_assert(offsetof(QueuedTaskRecord, sessionType) == 828);
static_assert(offsetof(QueuedTaskRecord, pad829) == 829);
static_assert(offsetof(QueuedTaskRecord, priority) == 832);

// Kind 'A', 24 bytes: a task that was running when the scheduler stopped.
struct InterruptedTaskRecord {
    int32_t taskId;
    char startStamp[START_STAMP_SIZE];   // "MM/DD/YY HH:MM:SS" (INTL "DD.MM.YY HH.MM.SS"), terminated
};
static_assert(sizeof(InterruptedTaskRecord) == 24);
static_assert(offsetof(InterruptedTaskRecord, taskId) == 0);
static_assert(offsetof(InterruptedTaskRecord, startStamp) == 4);

// Every gap above is a named field, so no record has hidden padding whose bytes could leak
// into the file.
static_assert(std::has_unique_object_representations_v<TaskRecord>);
static_assert(std::has_unique_object_representations_v<EventRecord>);
static_assert(std::has_unique_object_representations_v<JobQueueRecord>);
static_assert(std::has_unique_object_representations_v<HolidayRecord>);
static_assert(std::has_unique_object_representations_v<LinkRecord>);
static_assert(std::has_unique_object_representations_v<QueuedTaskRecord>);
static_assert(std::has_unique_object_representations_v<InterruptedTaskRecord>);

template <typename Record>
concept StoredRecord = std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>;

// The bytes of a record exactly as they are written to the data file.
template <StoredRecord Record>
std::span<const uint8_t, sizeof(Record)> StoredBytes(const Record& record) {
    return std::span<const uint8_t, sizeof(Record)>(reinterpret_cast<const uint8_t*>(&record), sizeof(Record));
}

// The record's bytes to be filled by a read of exactly its stored length.
template <StoredRecord Record>
std::span<uint8_t, sizeof(Record)> WritableBytes(Record& record) {
    return std::span<uint8_t, sizeof(Record)>(reinterpret_cast<uint8_t*>(&record), sizeof(Record));
}

// Sets every byte of a record to zero, padding and reserved bytes included.
template <StoredRecord Record>
void ClearRecord(Record& record) {
    std::memset(&record, 0, sizeof(Record));
}
