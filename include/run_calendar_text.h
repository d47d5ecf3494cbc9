/* RunCalendarText: the 83-byte text form of a run calendar that travels inside the task and
   job-queue records of the request protocol. Every part is a NUL-terminated text in a field of
   fixed size. Usable from C. */
#ifndef QEL_RUN_CALENDAR_TEXT_H
#define QEL_RUN_CALENDAR_TEXT_H

#include "layout_assert.h"

typedef struct RunCalendarText {
    char months[37];          /* "ALL" or "JAN".."DEC" groups run together, 3 to 36 characters */
    char weekdayCodes[8];     /* 7 code letters, Sunday first */
    char monthDayCodes[32];   /* 31 code letters, day 1 first */
    char specialDayCodes[6];  /* 5 code letters: L, LB, FB, 15B, 15A */
} RunCalendarText;

QEL_LAYOUT_ASSERT(sizeof(RunCalendarText) == 83);
QEL_LAYOUT_ASSERT(offsetof(RunCalendarText, months) == 0);
QEL_LAYOUT_ASSERT(offsetof(RunCalendarText, weekdayCodes) == 37);
QEL_LAYOUT_ASSERT(offsetof(RunCalendarText, monthDayCodes) == 45);
QEL_LAYOUT_ASSERT(offsetof(RunCalendarText, specialDayCodes) == 77);

/* Lengths of the texts (without their terminators). */
QEL_CONSTANT(int32_t, RUN_CALENDAR_MONTHS_MIN, 3)
QEL_CONSTANT(int32_t, RUN_CALENDAR_MONTHS_MAX, 36)
QEL_CONSTANT(int32_t, RUN_CALENDAR_WEEKDAY_CODES, 7)
QEL_CONSTANT(int32_t, RUN_CALENDAR_MONTH_DAY_CODES, 31)
QEL_CONSTANT(int32_t, RUN_CALENDAR_SPECIAL_DAY_CODES, 5)

#endif
