#include "tests/ui_signals/signals_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/data_file.h"
#include "engine/engine_state.h"
#include "engine/lists.h"
#include "engine/log.h"
#include "engine/request_server.h"
#include "engine/settings.h"
#include "include/fixed_text.h"
#include "include/run_calendar.h"
#include "platform/stop_signal.h"

namespace signals_test {

namespace {

void ResetEngine() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    FreeAllLists();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    gParms = 0;
    gIntlDates = false;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void SignalsTest::SetUp() {
    ResetEngine();
    gShuttingDown = false;
    setenv("QEL_RUNTIME_DIR", ws_.runtimeDir().c_str(), 1);
    ASSERT_EQ(mainSem_.create(kMainSemName), 0);
    std::string why;
    ASSERT_EQ(queue_.create(mainSem_, &why), 0) << why;
    gInputQueue = &queue_;
    const int log = OpenLogFile(Path("QEL.LOG").c_str(), true);
    ASSERT_GE(log, 0);
    ASSERT_LT(SwapLogFile(log), 0);
    gDataFile = open(Path("QEL.DAT").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(gDataFile, 0);
    ASSERT_EQ(WriteDataFileHeader(), 0);
}

void SignalsTest::TearDown() {
    StopServer();
    queue_.close();
    gInputQueue = nullptr;
    gShuttingDown = false;
    ResetEngine();
    close(gDataFile);
    gDataFile = -1;
    CloseLogFile();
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
            if (queue_.read(element) != 0 || !element.block) return;
            ReadRequest read;
            read.block = *element.block;
            read.queuedBehind = queue_.size();
            {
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
    if (realServer_) gShuttingDown = true;
    queue_.write(0, 0, 0, nullptr);
    server_.join();
}

std::vector<ReadRequest> SignalsTest::Recorded() const {
    std::lock_guard<std::mutex> hold(recordedLock_);
    return recorded_;
}

std::vector<std::string> SignalsTest::LogTexts() const {
    std::vector<std::string> texts;
    std::istringstream in(ReadFile(Path("QEL.LOG")));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 15) texts.push_back(line.substr(15));
    }
    return texts;
}

std::vector<std::string> SignalsTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const BoxRequest& box : boxes_.Boxes()) texts.push_back(box.text);
    return texts;
}

std::string SignalsTest::StoredBytes(int32_t dataOffset, size_t size) const {
    const std::string file = ReadFile(Path("QEL.DAT"));
    if (dataOffset <= 0 || static_cast<size_t>(dataOffset) + size > file.size()) return {};
    return file.substr(dataOffset, size);
}

TaskNode* AddTask(int32_t id, std::string_view name, bool independent) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    TaskNode* task = NewNode<TaskNode>();
    task->rec.id = id;
    SetFieldText(task->rec.name, name);
    if (independent) task->rec.rules.calendar.bytes[OPTION_BYTE] |= TASK_INDEPENDENT_SESSION;
    AddTaskAtHead(task);
    ++gTaskCount;
    gMaxTaskId = std::max(gMaxTaskId, id);
    return task;
}

EventNode* AddEvent(int32_t id, std::string_view name) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    EventNode* event = NewNode<EventNode>();
    event->rec.id = id;
    SetFieldText(event->rec.name, name);
    event->rec.type = EVENT_SIGNAL;
    AddEventAtHead(event);
    ++gEventCount;
    gMaxEventId = std::max(gMaxEventId, id);
    return event;
}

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

JobQueueNode* AddJobQueue(int32_t id, std::string_view name, bool blocked) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    JobQueueNode* queue = NewNode<JobQueueNode>();
    queue->rec.id = id;
    SetFieldText(queue->rec.name, name);
    queue->rec.blocked = blocked ? 1 : 0;
    queue->rec.maxRunningTasks = 1;
    AddJobQueueAtHead(queue);
    ++gJobQueueCount;
    gMaxJobQueueId = std::max(gMaxJobQueueId, id);
    EXPECT_GT(WriteNodeRecord(*queue), 0);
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
