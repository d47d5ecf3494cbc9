// A log and a directory of a test's own, the engine's lists and settings reset around every
// test, a clock the test sets, and small builders of the nodes the threads work on.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "include/datetime.h"
#include "include/record_nodes.h"

namespace threads_test {

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The clock that QueryDateTime() answers from now on.
    void SetClock(const DATETIME& reading);
    void AdvanceClock(int64_t seconds);
    DATETIME clock_{};

    // The texts of the log lines written so far, without their stamps.
    std::vector<std::string> LogTexts() const;
    bool Logged(std::string_view text) const;

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    std::string log_;
};

// A reading of the given local date and time (its weekday filled in).
DATETIME Reading(int year, int month, int day, int hours, int minutes, int seconds);

// Nodes put at the head of their lists and counted.
TaskNode* AddTask(int32_t id, std::string_view name);
EventNode* AddEvent(int32_t id, std::string_view name, int16_t type);
JobQueueNode* AddJobQueue(int32_t id, std::string_view name);
LinkNode* AddLink(TaskNode* task, EventNode* event);
ActiveTaskRecord* AddActive(TaskNode* task, JobQueueNode* queue, int32_t sessionId, std::string_view startStamp,
                            bool independent);

}  // namespace threads_test
