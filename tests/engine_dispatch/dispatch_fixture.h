// Tasks, job queues and links built in the engine's lists, clock readings from their parts,
// and the lines the log received, for the tests of eligibility, placement and session start.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "platform/clock.h"

namespace dispatchtest {

// A reading at a date and time; the weekday is given, since the readings are made up.
inline DATETIME Reading(int month, int day, int year, int hours, int minutes, int seconds, int weekday = 0,
                        int hundredths = 0) {
    DATETIME t{};
    t.hours = static_cast<uint8_t>(hours);
    t.minutes = static_cast<uint8_t>(minutes);
    t.seconds = static_cast<uint8_t>(seconds);
    t.hundredths = static_cast<uint8_t>(hundredths);
    t.day = static_cast<uint8_t>(day);
    t.month = static_cast<uint8_t>(month);
    t.year = static_cast<uint16_t>(year);
    t.timezone = -1;
    t.weekday = static_cast<uint8_t>(weekday);
    return t;
}

inline TimeOfDay Time(int h, int m, int s) { return TimeOfDay{h, m, s}; }

inline JobQueueNode* AddQueue(int32_t id, const std::string& name, int32_t maxRunning, char priorityClass = 'T') {
    JobQueueNode* q = NewNode<JobQueueNode>();
    q->rec.id = id;
    SetFieldText(q->rec.name, name);
    q->rec.maxRunningTasks = maxRunning;
    q->rec.rules = DefaultEligibilityBlock();
    q->rec.priorityClass = priorityClass;
    AddJobQueueAtHead(q);
    ++gJobQueueCount;
    return q;
}

inline TaskNode* AddTask(int32_t id, const std::string& name, int32_t queueId, int32_t maxRuns = 1) {
    TaskNode* t = NewNode<TaskNode>();
    t->rec.id = id;
    SetFieldText(t->rec.name, name);
    t->rec.maxConcurrentRuns = maxRuns;
    t->rec.rules = DefaultEligibilityBlock();
    t->rec.runOption = RUN_RECURRING;
    t->rec.sessionType = SESSION_DEFAULT;
    t->rec.jobQueueId = queueId;
    AddTaskAtHead(t);
    ++gTaskCount;
    return t;
}

inline LinkNode* AddLink(TaskNode* task, int32_t eventId, uint8_t state, uint8_t resetOnRun) {
    LinkNode* l = NewNode<LinkNode>();
    l->rec.taskId = task->rec.id;
    l->rec.eventId = eventId;
    l->rec.state = state;
    l->rec.resetOnRun = resetOnRun;
    AddLinkAtHead(l);
    AddLinkToTaskChain(l, task);
    ++gLinkCount;
    return l;
}

// The lines of the on-line log, without their stamps.
inline std::vector<std::string> LoggedTexts() {
    std::vector<std::string> out;
    for (const std::string& line : OnlineLogLines()) {
        const size_t blank = line.find(' ', line.find(' ') + 1);
        out.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return out;
}

inline bool Logged(const std::string& text) {
    for (const std::string& line : LoggedTexts()) {
        if (line == text) return true;
    }
    return false;
}

inline int WaitingCount(const JobQueueNode* q) {
    int n = 0;
    for (const QueuedTaskNode* e = q->firstWaiting; e != nullptr; e = e->next) ++n;
    return n;
}

// Every test starts and ends with empty lists, an empty on-line log and the real clock.
class EngineListsTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        ResetEngineState();
        gParms = 0;
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

}  // namespace dispatchtest
