/* libqel: the library through which other programs reach the running QEL scheduler.

   Each request function sends one request to the scheduler and waits for its answer; the
   library keeps no state between calls, so calls from several threads or processes do not
   interfere. Results: 0 for a request that was carried out, 1 or 0 from
   QELIsDateBusinessDay, the count from QELQueryActiveTaskCount, a negative result code
   (result_codes.h) otherwise. With no scheduler running every request function returns
   RC_NOT_ACTIVE (-53) and leaves the caller's record and texts as they were. A request that
   changes a definition (an add, modify or remove, a block) and that the scheduler cannot
   write to its data file returns RC_DATA_FILE_WRITE_FAILED (-46): the scheduler then changed
   nothing.

   Before it sends a record, a request function writes a NUL into the last byte of each text
   field of the caller's own record (the run calendar texts and the numbers are not touched),
   so the caller sees its texts cut the way the scheduler received them. The request functions
   that take a non-const text cut that text the same way.

   "prio" is the queue priority of the request, 0 (lowest) to 15 (highest); a priority outside
   that range fails with RC_QUEUE_WRITE_FAILED (-44) before anything is sent or cut. A null
   record or text gives RC_INVALID_PARAMETER_VALUE (-95).

   Link with -lqel. The functions are listed in the order of their ordinals. */
#ifndef QEL_API_H
#define QEL_API_H

#include <stdint.h>

#include "api_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1: removes the task named by the first 12 characters of name (a longer name is cut). */
int32_t QELRemoveTask(char* name, int32_t prio);

/* 2: signals a task (SIGNAL_TASK, name1), an event (SIGNAL_EVENT, name1) or one task/event
   link (SIGNAL_TASK_EVENT, task name1, event name2); at most 12 characters of each name are
   sent and the caller's texts are not changed. name2 may be null when the kind needs none. */
int32_t QELSignalEvent(int16_t kind, const char* name1, const char* name2, int32_t prio);

/* 3: fills a task record with its defaults and returns 0; sends nothing. Writes only the
   bytes that hold the defaults (the first byte of an empty text, a default text with its NUL,
   the numbers, the change flags) and leaves the others as they were. */
int32_t QELInitTaskData(TaskData* task);

/* 4: asks whether a date (MM/DD/YYYY) is a business day: 1 yes, 0 no. A text longer than 10
   characters is cut after 10. */
int32_t QELIsDateBusinessDay(char* date);

/* 5: removes the event named by the first 12 characters of name. */
int32_t QELRemoveEvent(char* name, int32_t prio);

/* 6: removes the holiday on the record's date. */
int32_t QELRemoveHoliday(HolidayData* holiday, int32_t prio);

/* 7: blocks a job queue, or unblocks it for the action letter 'U' or 'u'. */
int32_t QELBlockJobQueue(BlockData* block, int32_t prio);

/* 8: changes the fields of a job queue whose words in changeFlags are set. */
int32_t QELModifyJobQueue(JobQueueData* jobQueue, int32_t prio);

/* 9: fills a job-queue record with its defaults and returns 0, as QELInitTaskData does. */
int32_t QELInitJobQueueData(JobQueueData* jobQueue);

/* 10: removes every waiting task from a job queue. */
int32_t QELFlushQueue(FlushData* flush, int32_t prio);

/* 11: the number of running child sessions (independent sessions are not counted). */
int32_t QELQueryActiveTaskCount(void);

/* 12: writes a newline, the message of a result code and a newline to standard output;
   returns the number of characters written. */
int32_t PrintQELAPIErrMsg(int32_t code);

/* 13: adds a task. */
int32_t QELAddTask(TaskData* task, int32_t prio);

/* 14: removes the job queue named by the first 12 characters of name. */
int32_t QELRemoveJobQueue(char* name, int32_t prio);

/* 15: adds a holiday. */
int32_t QELAddHoliday(HolidayData* holiday, int32_t prio);

/* 16: links a task to an event. */
int32_t QELAddTaskEventLink(TaskEventLinkData* link, int32_t prio);

/* 17: adds an event; besides its name and description, the texts of its own type are cut. */
int32_t QELAddEvent(EventData* event, int32_t prio);

/* 18: removes a task/event link. */
int32_t QELRemoveTaskEventLink(TaskEventLinkData* link, int32_t prio);

/* 19: removes one task from the waiting tasks of a job queue. */
int32_t QELFlushTask(FlushData* flush, int32_t prio);

/* 20: adds a job queue. */
int32_t QELAddJobQueue(JobQueueData* jobQueue, int32_t prio);

/* 21: asks the scheduler to stop; 0 once it has accepted. */
int32_t QELStop(int32_t prio);

/* 22: writes a line to the scheduler's log (at most 2047 characters are sent). */
int32_t QELAddToLog(const char* text, int32_t prio);

/* 23: changes the fields of a task whose words in changeFlags are set. */
int32_t QELModifyTask(TaskData* task, int32_t prio);

/* 24: resets a task (RESET_TASK, name1), an event (RESET_EVENT, name1) or one task/event link
   (RESET_TASK_EVENT, task name1, event name2); names longer than 12 characters are cut.
   name2 may be null when the kind needs none. */
int32_t QELResetEvent(int16_t kind, char* name1, char* name2, int32_t prio);

#ifdef __cplusplus
}
#endif

#endif
