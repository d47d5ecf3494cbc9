/*
 * Lets tests drive parts of the engine directly: it opens the engine's log and data file, puts
 * nodes into the global lists, and reads back log lines and box texts. The Add functions change
 * the lists and their counters under the engine lock, without writing to the data file. Tick sets
 * the two clock readings and then runs the evaluation and dispatch steps on those lists.
 */
#include "tests/support/engine_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/schedule/evaluation.h"
#include "engine/schedule/job_queue_dispatch.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "tests/support/test_kit.h"

namespace qeltest {

void OpenTestLog(const std::string& logPath) {
    const int log = OpenLogFile(logPath.c_str(), true);
    ASSERT_GE(log, 0);
    // A descriptor of 0 or more here means another log was still in use, so each opened log must
    // be closed before the next one is opened.
    ASSERT_LT(SwapLogFile(log), 0);
}

void OpenLogAndDataFile(const std::string& logPath, const std::string& dataPath) {
    OpenTestLog(logPath);
    // A failed ASSERT returns only from OpenTestLog itself, so without this check the data file
    // would be opened all the same.
    if (::testing::Test::HasFatalFailure()) return;
    gDataFile = open(dataPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(gDataFile, 0);
    ASSERT_EQ(WriteDataFileHeader(), 0);
}

void CloseLogAndDataFile() {
    close(gDataFile);
    gDataFile = -1;
    EXPECT_EQ(CloseLogFile(), 0);
}

std::vector<std::string> BoxTextsOf(const ScriptedPmServices& services) {
    std::vector<std::string> texts;
    for (const BoxRequest& box : services.Boxes()) texts.push_back(box.text);
    return texts;
}

// The stamp "MM/DD HH:MM:SS " is 15 characters long. Lines with nothing after it are dropped, so
// the result can have fewer entries than the log has lines; LogLineTexts keeps one entry for each
// line.
std::vector<std::string> LogTextsOf(const std::string& logPath) {
    std::vector<std::string> texts;
    std::istringstream in(ReadText(logPath));
    for (std::string line; std::getline(in, line);) {
        // getline takes off only the '\n' of a line ending in "\r\n".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 15) texts.push_back(line.substr(15));
    }
    return texts;
}

std::vector<std::string> LogLineTexts(const std::string& logPath) {
    std::vector<std::string> texts;
    std::istringstream in(ReadText(logPath));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "MM/DD HH:MM:SS " precedes every text.
        texts.push_back(line.size() >= 15 ? line.substr(15) : std::string());
    }
    return texts;
}

// The whole text after the stamp must be equal; a part of a line is not enough.
bool LoggedIn(const std::string& logPath, std::string_view text) {
    for (const std::string& line : LogLineTexts(logPath)) {
        if (line == text) return true;
    }
    return false;
}

// The id is taken as given and not checked against the nodes already there, so the test has to
// choose different ones.
TaskNode* AddTask(int32_t id, std::string_view name, bool independent) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = id;
    SetFieldText(task->rec.name, name);
    if (independent) task->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
    AddTaskAtHead(task);
    ++gTaskCount;
    // Ids may be added in any order: 7 and then 3 leaves the maximum at 7.
    gMaxTaskId = std::max(gMaxTaskId, id);
    return task;
}

EventNode* AddEvent(int32_t id, std::string_view name, int16_t type) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    EventNode* event = NewNode<EventNode>();
    event->rec.id = id;
    SetFieldText(event->rec.name, name);
    event->rec.type = type;
    AddEventAtHead(event);
    ++gEventCount;
    gMaxEventId = std::max(gMaxEventId, id);
    return event;
}

// A link hangs in three places, the list of all links, its task's chain and its event's chain, and
// is counted both in the task's record and globally. The ids are copied from the two nodes, so
// those must have theirs already.
LinkNode* AddLink(TaskNode* task, EventNode* event, uint8_t state) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    LinkNode* link = NewNode<LinkNode>();
    link->rec.taskId = task->rec.id;
    link->rec.eventId = event->rec.id;
    link->rec.state = state;
    AddLinkAtHead(link);
    AddLinkToTaskChain(link, task);
    AddLinkToEventChain(link, event);
    ++task->rec.linkCount;
    ++gLinkCount;
    return link;
}

// The date is fixed, so two readings differ only in their time of day and a tick between them does
// not cross midnight.
DATETIME Reading(int hours, int minutes, int seconds) {
    DATETIME t{};
    t.hours = static_cast<uint8_t>(hours);
    t.minutes = static_cast<uint8_t>(minutes);
    t.seconds = static_cast<uint8_t>(seconds);
    t.day = 15;
    t.month = 6;
    t.year = 2027;
    t.timezone = -1;
    t.weekday = 2;   // a Tuesday
    return t;
}

// The lock is held only while the pair of readings is replaced, so nobody who takes it sees a new
// one beside an old one. The dispatcher runs last, so it works on what the two evaluations have
// just left.
void Tick(const DATETIME& previous, const DATETIME& current) {
    {
        std::lock_guard<std::recursive_mutex> hold(gEngineLock);
        gPreviousClockReading = previous;
        gCurrentClockReading = current;
    }
    EvaluateJobQueues();
    EvaluateTasks();
    RunDispatchPass();
}

}  // namespace qeltest
