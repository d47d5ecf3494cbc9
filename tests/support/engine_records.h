// Helpers for tests that run pieces of the engine in their own process: a log and data file of the test's own, the log texts without their stamps,
// the texts of the boxes shown, nodes put straight into the lists, and ticks of the engine at
// readings the test chooses.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/datetime.h"
#include "include/record_nodes.h"
#include "platform/pm/scripted_pm_services.h"

namespace qeltest {

// Opens a new log at logPath as the engine's log (there was none before); a failure is a fatal
// test failure.
void OpenTestLog(const std::string& logPath);
// Opens a new log at logPath as the engine's log and a data file at dataPath (header written)
// as gDataFile; a failure is a fatal test failure (check HasFatalFailure()).
void OpenLogAndDataFile(const std::string& logPath, const std::string& dataPath);
// Closes gDataFile and the log.
void CloseLogAndDataFile();

// The texts of the boxes the scripted services were asked to show, in order.
std::vector<std::string> BoxTextsOf(const ScriptedPmServices& services);

// The texts of a log's lines without their stamps.
std::vector<std::string> LogTextsOf(const std::string& logPath);
// The text of every line of a log without its stamp, "" for a line shorter than a stamp, and
// whether one of them is the text.
std::vector<std::string> LogLineTexts(const std::string& logPath);
bool LoggedIn(const std::string& logPath, std::string_view text);

// Nodes put at the head of their lists and counted, not stored.
TaskNode* AddTask(int32_t id, std::string_view name, bool independent = false);
EventNode* AddEvent(int32_t id, std::string_view name, int16_t type);
LinkNode* AddLink(TaskNode* task, EventNode* event, uint8_t state = 0);

// A clock reading of Tuesday 06/15/2027 at the given time of day.
DATETIME Reading(int hours, int minutes, int seconds);

// One tick of the engine between two readings: the job queues and the tasks evaluated, then a
// pass of the dispatcher.
void Tick(const DATETIME& previous, const DATETIME& current);

}  // namespace qeltest
