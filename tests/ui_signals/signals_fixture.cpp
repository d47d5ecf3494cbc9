/*
 * Gives each test a fresh engine state with its own queue, log and data file, and a choice of two
 * threads to serve that queue. SetUp points gInputQueue at queue_, the same object the recorder
 * reads and StopServer writes to. Both servers live in server_, so a test starts at most one:
 * assigning over a running std::thread ends the process. The functions at the end build list nodes
 * under gEngineLock.
 */
#include "tests/ui_signals/signals_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engine/requests/request_server.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "platform/stop_signal.h"

namespace signals_test {

void SignalsTest::SetUp() {
    ResetEngineState();
    gParms = 0;
    setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
    // A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs, so it has to
    // cope with a server that was never started.
    ASSERT_EQ(mainSem_.create(kMainSemName), 0);
    std::string why;
    ASSERT_EQ(queue_.create(mainSem_, &why), 0) << why;
    gInputQueue = &queue_;
    qeltest::OpenLogAndDataFile(Path("QEL.LOG"), Path("QEL.DAT"));
}

void SignalsTest::TearDown() {
    // Joined first, because the thread uses the queue and engine state torn down below.
    StopServer();
    queue_.close();
    ResetEngineState();
    qeltest::CloseLogAndDataFile();
}

void SignalsTest::StartRequestServer() {
    realServer_ = true;
    server_ = std::thread([] {
        StopSignal stop;
        RequestServerThread(stop);
    });
}

void SignalsTest::StartRecorder(int32_t answer, int delayMs) {
    server_ = std::thread([this, answer, delayMs] {
        for (;;) {
            QueueElement element;
            // The null block that StopServer writes ends the loop, as does a failed read.
            if (queue_.read(element) != 0 || !element.block) return;
            ReadRequest read;
            read.block = *element.block;
            // Counted before the delay, so an element arriving during the sleep is not included.
            read.queuedBehind = queue_.size();
            {
                // Kept before the answer goes out, so a sender that has its answer finds its
                // request in Recorded(). The lock ends before the sleep.
                std::lock_guard<std::mutex> hold(recordedLock_);
                recorded_.push_back(read);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            queue_.answer(element, answer);
        }
    });
}

void SignalsTest::StopServer() {
    if (!server_.joinable()) return;
    // Set before the wake-up write, so the woken thread finds it already true.
    if (realServer_) gShuttingDown = true;
    // Wakes the server; one that has ended already closed the queue and needs no waking.
    (void)queue_.write(0, 0, 0, nullptr);
    server_.join();
}

std::vector<ReadRequest> SignalsTest::Recorded() const {
    std::lock_guard<std::mutex> hold(recordedLock_);
    return recorded_;
}

std::vector<std::string> SignalsTest::LogTexts() const {
    return qeltest::LogTextsOf(Path("QEL.LOG"));
}

std::vector<std::string> SignalsTest::BoxTexts() const {
    return qeltest::BoxTextsOf(boxes_);
}

std::string SignalsTest::StoredBytes(int32_t dataOffset, size_t size) const {
    const std::string file = qeltest::ReadText(Path("QEL.DAT"));
    // A record reaching past the end gives an empty string, not a short one: offset 100 with size
    // 50 in a file of 120 bytes.
    if (dataOffset <= 0 || static_cast<size_t>(dataOffset) + size > file.size()) return {};
    return file.substr(dataOffset, size);
}

EventNode* AddEvent(int32_t id, std::string_view name) {
    return qeltest::AddEvent(id, name, EVENT_SIGNAL);
}

JobQueueNode* AddJobQueue(int32_t id, std::string_view name, bool blocked) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    JobQueueNode* queue = NewNode<JobQueueNode>();
    queue->rec.id = id;
    SetFieldText(queue->rec.name, name);
    queue->rec.blocked = blocked ? 1 : 0;
    queue->rec.maxRunningTasks = 1;
    AddJobQueueAtHead(queue);
    ++gJobQueueCount;
    // Ids may come in any order: adding 5 and then 3 leaves 5.
    gMaxJobQueueId = std::max(gMaxJobQueueId, id);
    EXPECT_EQ(WriteNodeRecord(*queue), 0);
    return queue;
}

QueuedTaskNode* AddWaiting(JobQueueNode* queue, std::string_view taskName) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    QueuedTaskNode* entry = NewNode<QueuedTaskNode>();
    entry->rec.jobQueueId = queue->rec.id;
    SetFieldText(entry->rec.name, taskName);
    AddQueuedTaskAtHead(queue, entry);
    return entry;
}

}  // namespace signals_test
