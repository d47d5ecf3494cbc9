// The run calendar of the request protocol: checking the text form that arrives in a task or
// job-queue request, packing it into the 13 calendar bytes of an EligibilityBlock (whole for
// an add, part by part for a modify), and the rule that keeps the midnight bit in step with
// the time window. The layouts are in include/run_calendar.h, and so are the run rules of a
// new task or job queue (DefaultEligibilityBlock), which the notebooks' New command and the
// migration's default job queue start from; the request server starts from a zero block.
#pragma once
#include <cstdint>

#include "include/api_records.h"
#include "include/run_calendar.h"

// The four parts of a RunCalendarText, for a modify that changes only some of them.
inline constexpr uint32_t CALENDAR_PART_MONTHS = 0x01;
inline constexpr uint32_t CALENDAR_PART_WEEKDAYS = 0x02;
inline constexpr uint32_t CALENDAR_PART_MONTH_DAYS = 0x04;
inline constexpr uint32_t CALENDAR_PART_SPECIAL_DAYS = 0x08;
inline constexpr uint32_t CALENDAR_PART_ALL = 0x0F;

// The calendar parts whose change words are set in a modify request.
uint32_t CalendarPartsOfTaskChange(const TaskChangeFlags& flags);
uint32_t CalendarPartsOfJobQueueChange(const JobQueueChangeFlags& flags);

// Checks the given parts of a run calendar text in the fixed order weekdays, month days,
// special days, months; the first fault wins. Every part is read within its field, so a part
// without its terminator is too long. Upper-cases the months text in place once its length has
// passed. 0 when valid, RC_INVALID_STRING_LENGTH (-99) or RC_INVALID_STRING_VALUE (-64).
[[nodiscard]] int32_t CheckRunCalendarText(RunCalendarText* text, uint32_t parts = CALENDAR_PART_ALL);

// CheckRunCalendarText for a text that sits in the data of a request: on a fault the code is
// also written into the request's result word; a valid text leaves the result word as it is
// (RC_PENDING), which the server tests to go on. Returns 0 or the code.
[[nodiscard]] int32_t ValidateRunCalendar(RunCalendarText* text, ApiRequest* request,
                                          uint32_t parts = CALENDAR_PART_ALL);

// Sets the bits of the given parts of a valid text in bytes 0-12 of the block; it only sets
// bits, so a new record starts with those bytes zero. A text that fails the check (months may
// be in any case) packs nothing and returns the check's code; otherwise 0.
[[nodiscard]] int32_t PackRunCalendar(const RunCalendarText& text, EligibilityBlock* block,
                                      uint32_t parts = CALENDAR_PART_ALL);

// Clears exactly the bits that the given parts own: weekday pairs (byte 0, bits 0-5 of byte 1),
// month-day pairs (bytes 2-8, bits 0-5 of byte 9), the special days (the L pair in bits 6-7
// of byte 9 and the four business-day bits of byte 10), the months (byte 11, bits 0-3 of byte
// 12). Unused bits and the option bits keep their values.
void ClearRunCalendarParts(EligibilityBlock* block, uint32_t parts);

// A modify: checks the text's parts first and, when they are valid, clears and packs them.
// A fault leaves the block unchanged and returns the check's code; otherwise 0.
[[nodiscard]] int32_t RepackRunCalendar(const RunCalendarText& text, EligibilityBlock* block, uint32_t parts);

// True when a window from earliest to latest runs through midnight: the earliest time is
// later than the latest (hours, then minutes, then seconds). Equal times do not.
bool WindowSpansMidnight(const TimeOfDay& earliest, const TimeOfDay& latest);

// Sets or clears TASK_WINDOW_SPANS_MIDNIGHT from the block's times. Every writer of a block
// calls it whenever it stores the times.
void UpdateWindowSpansMidnight(EligibilityBlock* block);
