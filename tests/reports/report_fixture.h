// Definitions for the report tests: records put straight into the lists, a fixed clock and
// the version text, and the report files read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "include/record_nodes.h"

namespace rpttest {

// The clock reads 12/27/2026 09:05:07 while the fixture lives.
class ReportFixture {
public:
    ReportFixture();
    ~ReportFixture();
};

HolidayNode* AddHoliday(const char* date, const char* name, const char* weekday);
EventNode* AddEvent(const char* name, int16_t type, const char* description);
TaskNode* AddTask(const char* name, char sessionType, int32_t queueId);
JobQueueNode* AddQueue(int32_t id, const char* name, char priorityClass, int32_t delta);
void Link(TaskNode* task, EventNode* event);

// The holidays, events of every type, tasks and job queues of the golden reports.
void FillGoldenDefinitions();

std::string ReadFileBytes(const std::string& path);

// The lines of a report file split at CR LF (a form feed stays at the head of its line).
std::vector<std::string> SplitLines(const std::string& bytes);

}  // namespace rpttest
