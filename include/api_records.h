/* The records of the request protocol: the 2056-byte ApiRequest block that every request
   travels in, and the records that the requests carry in its data. Text fields are fixed-size,
   NUL-terminated character arrays (a field of n bytes holds at most n-1 characters); every gap
   is a named pad field, so a zero-filled record has every byte zero. Integers are
   little-endian. Usable from C. */
#ifndef QEL_API_RECORDS_H
#define QEL_API_RECORDS_H

#include "layout_assert.h"
#include "record_codes.h"
#include "request_codes.h"
#include "result_codes.h"
#include "run_calendar_text.h"

/* Sizes of the text fields of the API records, terminator included. */
QEL_CONSTANT(int32_t, API_DESCRIPTION_SIZE, 100)
QEL_CONSTANT(int32_t, API_DATE_SIZE, 11)     /* MM/DD/YYYY */
QEL_CONSTANT(int32_t, API_TIME_SIZE, 9)      /* HH:MM:SS */
QEL_CONSTANT(int32_t, API_PATH_SIZE, 260)
QEL_CONSTANT(int32_t, API_EVENT_NAMES, 5)
QEL_CONSTANT(int32_t, API_DATA_SIZE, 2048)
QEL_CONSTANT(int32_t, API_REQUEST_SIZE, 2056)

/* Event type letters of EventData. The stored event records carry the numeric types
   EVENT_FILE_MODIFICATION (602) .. EVENT_SIGNAL (606) instead. */
QEL_CONSTANT(char, EVENT_LETTER_JOB_TERMINATION, 'J')
QEL_CONSTANT(char, EVENT_LETTER_FILE_MODIFICATION, 'F')
QEL_CONSTANT(char, EVENT_LETTER_SIGNAL, 'S')
QEL_CONSTANT(char, EVENT_LETTER_PERIODIC, 'P')
QEL_CONSTANT(char, EVENT_LETTER_FILE_MISSING, 'M')

/* Kinds of SignalData: the reset kinds go with REQ_RESET, the signal kinds with REQ_SIGNAL. */
QEL_CONSTANT(int16_t, RESET_TASK, 4)
QEL_CONSTANT(int16_t, RESET_EVENT, 5)
QEL_CONSTANT(int16_t, RESET_TASK_EVENT, 6)
QEL_CONSTANT(int16_t, SIGNAL_TASK, 7)
QEL_CONSTANT(int16_t, SIGNAL_EVENT, 8)
QEL_CONSTANT(int16_t, SIGNAL_TASK_EVENT, 9)

/* Word k nonzero: field k of a REQ_MODIFY_TASK is given. */
typedef struct TaskChangeFlags {
    int32_t program;             /* 0 */
    int32_t parameters;          /* 1 */
    int32_t workingDirectory;    /* 2 */
    int32_t runOption;           /* 3 */
    int32_t maxConcurrentRuns;   /* 4 */
    int32_t oqValue;             /* 5 */
    int32_t earliestDate;        /* 6 */
    int32_t latestDate;          /* 7 */
    int32_t earliestTime;        /* 8 */
    int32_t latestTime;          /* 9 */
    int32_t sessionType;         /* 10 */
    int32_t jobQueueName;        /* 11 */
    int32_t priority;            /* 12 */
    int32_t description;         /* 13 */
    int32_t months;              /* 14 */
    int32_t weekdayCodes;        /* 15 */
    int32_t monthDayCodes;       /* 16 */
    int32_t specialDayCodes;     /* 17 */
    int32_t independentSession;  /* 18: set by the task front-end, read by no request */
    int32_t commandFile;         /* 19: likewise */
    int32_t background;          /* 20: likewise */
    int32_t eventNames[5];       /* 21-25: likewise */
} TaskChangeFlags;

QEL_LAYOUT_ASSERT(sizeof(TaskChangeFlags) == 26 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, program) == 0 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, parameters) == 1 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, workingDirectory) == 2 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, runOption) == 3 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, maxConcurrentRuns) == 4 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, oqValue) == 5 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, earliestDate) == 6 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, latestDate) == 7 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, earliestTime) == 8 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, latestTime) == 9 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, sessionType) == 10 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, jobQueueName) == 11 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, priority) == 12 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, description) == 13 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, months) == 14 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, weekdayCodes) == 15 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, monthDayCodes) == 16 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, specialDayCodes) == 17 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, independentSession) == 18 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, commandFile) == 19 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, background) == 20 * 4);
QEL_LAYOUT_ASSERT(offsetof(TaskChangeFlags, eventNames) == 21 * 4);

/* REQ_ADD_TASK, REQ_MODIFY_TASK; REQ_REMOVE_TASK uses only the name. */
typedef struct TaskData {
    char name[13];
    char description[100];
    uint8_t pad113[3];
    int32_t maxConcurrentRuns;           /* 0 to 99 */
    char earliestDate[11];
    char latestDate[11];
    char earliestTime[9];
    char latestTime[9];
    char program[260];
    char parameters[260];
    char workingDirectory[260];
    char runOption;                      /* RUN_RECURRING or RUN_DELETE_WHEN_RUN */
    uint8_t pad941[3];
    int32_t oqValue;                     /* 0 to 99 */
    char sessionType;                    /* SESSION_* */
    char jobQueueName[13];
    uint8_t pad962[2];
    int32_t priority;                    /* within the queue, 0 to 15 */
    RunCalendarText calendar;
    uint8_t pad1051;
    int32_t unused1052;                  /* read by nothing */
    int32_t independentSession;
    int32_t commandFile;
    int32_t background;
    char eventNames[5][13];
    uint8_t pad1133[3];
    TaskChangeFlags changeFlags;
} TaskData;

QEL_LAYOUT_ASSERT(sizeof(TaskData) == 1240);
QEL_LAYOUT_ASSERT(offsetof(TaskData, name) == 0);
QEL_LAYOUT_ASSERT(offsetof(TaskData, description) == 13);
QEL_LAYOUT_ASSERT(offsetof(TaskData, pad113) == 113);
QEL_LAYOUT_ASSERT(offsetof(TaskData, maxConcurrentRuns) == 116);
QEL_LAYOUT_ASSERT(offsetof(TaskData, earliestDate) == 120);
QEL_LAYOUT_ASSERT(offsetof(TaskData, latestDate) == 131);
QEL_LAYOUT_ASSERT(offsetof(TaskData, earliestTime) == 142);
QEL_LAYOUT_ASSERT(offsetof(TaskData, latestTime) == 151);
QEL_LAYOUT_ASSERT(offsetof(TaskData, program) == 160);
QEL_LAYOUT_ASSERT(offsetof(TaskData, parameters) == 420);
QEL_LAYOUT_ASSERT(offsetof(TaskData, workingDirectory) == 680);
QEL_LAYOUT_ASSERT(offsetof(TaskData, runOption) == 940);
QEL_LAYOUT_ASSERT(offsetof(TaskData, pad941) == 941);
QEL_LAYOUT_ASSERT(offsetof(TaskData, oqValue) == 944);
QEL_LAYOUT_ASSERT(offsetof(TaskData, sessionType) == 948);
QEL_LAYOUT_ASSERT(offsetof(TaskData, jobQueueName) == 949);
QEL_LAYOUT_ASSERT(offsetof(TaskData, pad962) == 962);
QEL_LAYOUT_ASSERT(offsetof(TaskData, priority) == 964);
QEL_LAYOUT_ASSERT(offsetof(TaskData, calendar) == 968);
QEL_LAYOUT_ASSERT(offsetof(TaskData, pad1051) == 1051);
QEL_LAYOUT_ASSERT(offsetof(TaskData, unused1052) == 1052);
QEL_LAYOUT_ASSERT(offsetof(TaskData, independentSession) == 1056);
QEL_LAYOUT_ASSERT(offsetof(TaskData, commandFile) == 1060);
QEL_LAYOUT_ASSERT(offsetof(TaskData, background) == 1064);
QEL_LAYOUT_ASSERT(offsetof(TaskData, eventNames) == 1068);
QEL_LAYOUT_ASSERT(offsetof(TaskData, pad1133) == 1133);
QEL_LAYOUT_ASSERT(offsetof(TaskData, changeFlags) == 1136);

/* Word k nonzero: field k of a REQ_MODIFY_JOB_QUEUE is given. */
typedef struct JobQueueChangeFlags {
    int32_t unused;              /* 0: set and read by nothing */
    int32_t priorityClass;       /* 1 */
    int32_t priorityDelta;       /* 2 */
    int32_t blocked;             /* 3 */
    int32_t maxRunningTasks;     /* 4 */
    int32_t earliestDate;        /* 5 */
    int32_t latestDate;          /* 6 */
    int32_t earliestTime;        /* 7 */
    int32_t latestTime;          /* 8 */
    int32_t description;         /* 9 */
    int32_t months;              /* 10 */
    int32_t weekdayCodes;        /* 11 */
    int32_t monthDayCodes;       /* 12 */
    int32_t specialDayCodes;     /* 13 */
} JobQueueChangeFlags;

QEL_LAYOUT_ASSERT(sizeof(JobQueueChangeFlags) == 14 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, unused) == 0 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, priorityClass) == 1 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, priorityDelta) == 2 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, blocked) == 3 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, maxRunningTasks) == 4 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, earliestDate) == 5 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, latestDate) == 6 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, earliestTime) == 7 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, latestTime) == 8 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, description) == 9 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, months) == 10 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, weekdayCodes) == 11 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, monthDayCodes) == 12 * 4);
QEL_LAYOUT_ASSERT(offsetof(JobQueueChangeFlags, specialDayCodes) == 13 * 4);

/* REQ_ADD_JOB_QUEUE, REQ_MODIFY_JOB_QUEUE; REQ_REMOVE_JOB_QUEUE uses only the name. */
typedef struct JobQueueData {
    char name[13];
    char description[100];
    uint8_t pad113[3];
    int32_t blocked;                     /* nonzero: the queue starts no task */
    int32_t maxRunningTasks;             /* 0 to 99 */
    char earliestDate[11];
    char latestDate[11];
    char earliestTime[9];
    char latestTime[9];
    char priorityClass;                  /* PRIORITY_* */
    uint8_t pad165[3];
    int32_t priorityDelta;               /* -31 to 31 */
    RunCalendarText calendar;
    uint8_t pad255;
    JobQueueChangeFlags changeFlags;
} JobQueueData;

QEL_LAYOUT_ASSERT(sizeof(JobQueueData) == 312);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, name) == 0);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, description) == 13);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, pad113) == 113);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, blocked) == 116);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, maxRunningTasks) == 120);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, earliestDate) == 124);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, latestDate) == 135);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, earliestTime) == 146);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, latestTime) == 155);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, priorityClass) == 164);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, pad165) == 165);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, priorityDelta) == 168);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, calendar) == 172);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, pad255) == 255);
QEL_LAYOUT_ASSERT(offsetof(JobQueueData, changeFlags) == 256);

/* Parameters of a job termination event ('J'). */
typedef struct JobTerminationParameters {
    char taskName[13];
    uint8_t pad13[3];
    int32_t lowReturnCode;
    int32_t highReturnCode;
} JobTerminationParameters;

/* Parameters of a file modification event ('F'); a file missing event ('M') uses the file
   specification only. */
typedef struct FileParameters {
    char fileSpec[260];
    uint8_t changeCriteria;              /* CHANGE_* bits */
    uint8_t pad261;
    int16_t availability;                /* OPEN_FOR_* */
} FileParameters;

/* Parameters of a periodic event ('P'). */
typedef struct PeriodicParameters {
    char baseDate[11];
    char baseTime[9];
    int32_t periodCount;
    char periodUnit;                     /* 'S', 'M', 'H', 'D' or 'W' */
    uint8_t pad25[3];
} PeriodicParameters;

/* The 264 parameter bytes of an event, by its type; a signal event ('S') has none. */
typedef union EventParameters {
    uint8_t bytes[264];
    JobTerminationParameters job;
    FileParameters file;
    PeriodicParameters periodic;
} EventParameters;

QEL_LAYOUT_ASSERT(sizeof(JobTerminationParameters) == 24);
QEL_LAYOUT_ASSERT(offsetof(JobTerminationParameters, taskName) == 0);
QEL_LAYOUT_ASSERT(offsetof(JobTerminationParameters, lowReturnCode) == 16);
QEL_LAYOUT_ASSERT(offsetof(JobTerminationParameters, highReturnCode) == 20);
QEL_LAYOUT_ASSERT(sizeof(FileParameters) == 264);
QEL_LAYOUT_ASSERT(offsetof(FileParameters, fileSpec) == 0);
QEL_LAYOUT_ASSERT(offsetof(FileParameters, changeCriteria) == 260);
QEL_LAYOUT_ASSERT(offsetof(FileParameters, availability) == 262);
QEL_LAYOUT_ASSERT(sizeof(PeriodicParameters) == 28);
QEL_LAYOUT_ASSERT(offsetof(PeriodicParameters, baseDate) == 0);
QEL_LAYOUT_ASSERT(offsetof(PeriodicParameters, baseTime) == 11);
QEL_LAYOUT_ASSERT(offsetof(PeriodicParameters, periodCount) == 20);
QEL_LAYOUT_ASSERT(offsetof(PeriodicParameters, periodUnit) == 24);
QEL_LAYOUT_ASSERT(sizeof(EventParameters) == 264);

/* REQ_ADD_EVENT; REQ_REMOVE_EVENT and REQ_RESTART_PERIODIC_EVENT use only the name. */
typedef struct EventData {
    char name[13];
    char description[100];
    char typeLetter;                     /* EVENT_LETTER_* */
    uint8_t pad114[2];
    int32_t resetOnRun;                  /* nonzero: new links to the event reset on run */
    EventParameters parameters;
} EventData;

QEL_LAYOUT_ASSERT(sizeof(EventData) == 384);
QEL_LAYOUT_ASSERT(offsetof(EventData, name) == 0);
QEL_LAYOUT_ASSERT(offsetof(EventData, description) == 13);
QEL_LAYOUT_ASSERT(offsetof(EventData, typeLetter) == 113);
QEL_LAYOUT_ASSERT(offsetof(EventData, pad114) == 114);
QEL_LAYOUT_ASSERT(offsetof(EventData, resetOnRun) == 116);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters) == 120);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters.job.lowReturnCode) == 136);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters.job.highReturnCode) == 140);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters.file.changeCriteria) == 380);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters.file.availability) == 382);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters.periodic.baseTime) == 131);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters.periodic.periodCount) == 140);
QEL_LAYOUT_ASSERT(offsetof(EventData, parameters.periodic.periodUnit) == 144);

/* REQ_ADD_HOLIDAY; REQ_REMOVE_HOLIDAY uses only the date. */
typedef struct HolidayData {
    char date[12];                       /* MM/DD/YYYY */
    char name[32];
} HolidayData;

QEL_LAYOUT_ASSERT(sizeof(HolidayData) == 44);
QEL_LAYOUT_ASSERT(offsetof(HolidayData, date) == 0);
QEL_LAYOUT_ASSERT(offsetof(HolidayData, name) == 12);

/* REQ_ADD_TASK_EVENT_LINK, REQ_REMOVE_TASK_EVENT_LINK. */
typedef struct TaskEventLinkData {
    char taskName[13];
    char eventName[13];
} TaskEventLinkData;

QEL_LAYOUT_ASSERT(sizeof(TaskEventLinkData) == 26);
QEL_LAYOUT_ASSERT(offsetof(TaskEventLinkData, taskName) == 0);
QEL_LAYOUT_ASSERT(offsetof(TaskEventLinkData, eventName) == 13);

/* REQ_SIGNAL (kinds 7 to 9), REQ_RESET (kinds 4 to 6). */
typedef struct SignalData {
    int16_t kind;                        /* RESET_* or SIGNAL_* */
    char firstName[13];                  /* the task for 4, 6, 7, 9; the event for 5 and 8 */
    char secondName[13];                 /* the event for 6 and 9 */
} SignalData;

QEL_LAYOUT_ASSERT(sizeof(SignalData) == 28);
QEL_LAYOUT_ASSERT(offsetof(SignalData, kind) == 0);
QEL_LAYOUT_ASSERT(offsetof(SignalData, firstName) == 2);
QEL_LAYOUT_ASSERT(offsetof(SignalData, secondName) == 15);

/* REQ_FLUSH_QUEUE (the queue name only), REQ_FLUSH_TASK. */
typedef struct FlushData {
    char jobQueueName[13];
    char taskName[13];
} FlushData;

QEL_LAYOUT_ASSERT(sizeof(FlushData) == 26);
QEL_LAYOUT_ASSERT(offsetof(FlushData, jobQueueName) == 0);
QEL_LAYOUT_ASSERT(offsetof(FlushData, taskName) == 13);

/* REQ_BLOCK_JOB_QUEUE: 'U' or 'u' unblocks, any other letter blocks. */
typedef struct BlockData {
    char jobQueueName[13];
    char action;
} BlockData;

QEL_LAYOUT_ASSERT(sizeof(BlockData) == 14);
QEL_LAYOUT_ASSERT(offsetof(BlockData, jobQueueName) == 0);
QEL_LAYOUT_ASSERT(offsetof(BlockData, action) == 13);

/* The data bytes of a request, seen as the record that its request code carries. Bytes behind
   the record are not read. */
typedef union ApiRequestData {
    uint8_t bytes[2048];
    char text[2048];                     /* REQ_ADD_TO_LOG, names of the remove requests, dates */
    TaskData task;
    JobQueueData jobQueue;
    EventData event;
    HolidayData holiday;
    TaskEventLinkData link;
    SignalData signal;
    FlushData flush;
    BlockData block;
} ApiRequestData;

/* The block that every request travels in. */
typedef struct ApiRequest {
    uint16_t requestCode;                /* REQ_* */
    uint16_t dataLength;                 /* meaningful data bytes as the sender counts them */
    ApiRequestData data;
    int32_t result;                      /* RC_PENDING until the server answers */
} ApiRequest;

QEL_LAYOUT_ASSERT(sizeof(ApiRequestData) == 2048);
QEL_LAYOUT_ASSERT(sizeof(ApiRequest) == 2056);
QEL_LAYOUT_ASSERT(offsetof(ApiRequest, requestCode) == 0);
QEL_LAYOUT_ASSERT(offsetof(ApiRequest, dataLength) == 2);
QEL_LAYOUT_ASSERT(offsetof(ApiRequest, data) == 4);
QEL_LAYOUT_ASSERT(offsetof(ApiRequest, result) == 2052);

#endif
