// A workspace of the test's own (data file, log, runtime directory), the engine's lists and
// settings reset around every test, scripted boxes, an input queue, and two servers for it:
// the scheduler's own request server thread, or a recorder that keeps every request it reads.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "include/api_records.h"
#include "include/record_nodes.h"
#include "platform/input_queue.h"
#include "platform/named_sem.h"
#include "platform/pm/scripted_pm_services.h"
#include "tests/support/engine_records.h"
#include "tests/support/test_kit.h"

namespace signals_test {

// A request as the recorder read it: its block, and the elements still queued behind it.
struct ReadRequest {
    ApiRequest block;
    size_t queuedBehind = 0;
};

class SignalsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scheduler's request server thread on the queue.
    void StartRequestServer();
    // A server that keeps each request, answers it with `answer` after `delayMs` (a late
    // answer gives a request sent before it time to show up behind it).
    void StartRecorder(int32_t answer = 0, int delayMs = 0);
    std::vector<ReadRequest> Recorded() const;

    std::string Path(const std::string& name) const { return ws_.File(name); }
    std::vector<std::string> LogTexts() const;
    std::vector<std::string> BoxTexts() const;
    // The stored bytes of the record at a data offset.
    std::string StoredBytes(int32_t dataOffset, size_t size) const;

    qeltest::Workspace ws_;
    ScriptedPmServices boxes_;
    NamedEventSem mainSem_;
    InputQueue queue_;

private:
    void StopServer();
    std::thread server_;
    bool realServer_ = false;
    mutable std::mutex recordedLock_;
    std::vector<ReadRequest> recorded_;
};

// Nodes put at the head of their lists and counted; job queues are also stored.
using qeltest::AddLink;
using qeltest::AddTask;
// A signal event.
EventNode* AddEvent(int32_t id, std::string_view name);
JobQueueNode* AddJobQueue(int32_t id, std::string_view name, bool blocked = false);
QueuedTaskNode* AddWaiting(JobQueueNode* queue, std::string_view taskName);

}  // namespace signals_test
