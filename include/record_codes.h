/* Letters and codes that both the stored records and the request records carry: run options,
   session types, job-queue priority classes, the change criteria and the file availability of
   file-modification events, and the size of task, event and job-queue name fields. */
#ifndef QEL_RECORD_CODES_H
#define QEL_RECORD_CODES_H

#include "layout_assert.h"

/* Names of tasks, events and job queues: at most 12 characters in a 13-byte field. */
QEL_CONSTANT(int32_t, NAME_FIELD_SIZE, 13)
QEL_CONSTANT(int32_t, NAME_MAX_LENGTH, 12)

/* Run option of a task. */
QEL_CONSTANT(char, RUN_RECURRING, 'R')
QEL_CONSTANT(char, RUN_DELETE_WHEN_RUN, 'S')

/* Session type letter of a task. */
QEL_CONSTANT(char, SESSION_DEFAULT, '-')
QEL_CONSTANT(char, SESSION_FULLSCREEN, 'F')
QEL_CONSTANT(char, SESSION_WINDOW, 'W')
QEL_CONSTANT(char, SESSION_PM, 'P')
QEL_CONSTANT(char, SESSION_DOS_FULLSCREEN, 'D')
QEL_CONSTANT(char, SESSION_DOS_WINDOW, 'd')
QEL_CONSTANT(char, SESSION_WIN_COMMON, 'X')
QEL_CONSTANT(char, SESSION_WIN_PRIVATE, 'x')

/* Priority class letter of a job queue. */
QEL_CONSTANT(char, PRIORITY_IDLE_TIME, 'I')
QEL_CONSTANT(char, PRIORITY_REGULAR, 'R')
QEL_CONSTANT(char, PRIORITY_TIME_CRITICAL, 'C')
QEL_CONSTANT(char, PRIORITY_SERVER, 'S')
QEL_CONSTANT(char, PRIORITY_TASK, 'T')

/* Change criteria bits of a file-modification event. */
QEL_CONSTANT(uint8_t, CHANGE_DATE, 0x01)
QEL_CONSTANT(uint8_t, CHANGE_TIME, 0x02)
QEL_CONSTANT(uint8_t, CHANGE_SIZE, 0x04)
QEL_CONSTANT(uint8_t, CHANGE_READONLY, 0x08)
QEL_CONSTANT(uint8_t, CHANGE_HIDDEN, 0x10)
QEL_CONSTANT(uint8_t, CHANGE_SYSTEM, 0x20)
QEL_CONSTANT(uint8_t, CHANGE_ARCHIVED, 0x40)

/* File availability of a file-modification event. */
QEL_CONSTANT(int16_t, OPEN_FOR_READ, 618)
QEL_CONSTANT(int16_t, OPEN_FOR_WRITE, 619)
QEL_CONSTANT(int16_t, OPEN_FOR_BOTH, 620)
QEL_CONSTANT(int16_t, OPEN_FOR_NONE, 621)

#endif
