/*
 * Builds the surroundings in which a single request block can be served without a running server
 * thread. Each test gets a temporary directory whose log and data file are reached through engine
 * globals such as gDataFile, so the state is reset both before and after the test. Blocks are
 * served synchronously in the calling thread, and the effects are then read back from the files on
 * disk. The free functions build records for those blocks or put entries straight into the
 * engine's lists.
 */
#include "tests/engine_requests/requests_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/checks/periodic_events.h"
#include "engine/log/log.h"
#include "engine/requests/request_server.h"
#include "engine/state/engine_state.h"
#include "engine/state/engine_state_reset.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/fixed_text.h"
#include "include/qel_api.h"
#include "platform/file_io.h"
#include "tests/support/engine_records.h"

namespace requests_test {

namespace {

void OpenDataFile(const std::string& path) {
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    mode.writeThrough = true;
    gDataFile = OpenFile(path, mode);
}

}  // namespace

void RequestsTest::SetUp() {
    char pattern[] = "/tmp/qel_requests_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/QEL.LOG";
    program_ = dir_ + "/job.sh";
    std::ofstream(program_) << "exit 0\n";
    ResetEngineState();
    // Set after ResetEngineState, so the reset cannot overwrite it.
    gParms = 0;   // no alarms, no questions
    qeltest::OpenTestLog(log_);
    // A fatal failure inside OpenTestLog returns only from that function, so SetUp has to ask for
    // it and stop here itself.
    if (HasFatalFailure()) return;
    OpenDataFile(dir_ + "/QEL.DAT");
    ASSERT_GE(gDataFile, 0);
    ASSERT_EQ(WriteDataFileHeader(), 0);
}

void RequestsTest::TearDown() {
    ResetEngineState();
    if (gDataFile >= 0) CloseFile(gDataFile);
    gDataFile = -1;
    EXPECT_EQ(CloseLogFile(), 0);
    // With an error code, a directory that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// The length field is independent of the bytes copied, so a test can claim more than it supplies,
// such as 65535 for 2048 bytes. Null data leaves the data field zeroed.
int32_t RequestsTest::Serve(uint16_t code, const void* data, size_t size, uint16_t length) {
    ApiRequest request;
    std::memset(&request, 0, sizeof request);
    request.requestCode = code;
    request.dataLength = length;
    if (data != nullptr) {
        std::memcpy(request.data.bytes, data, size < sizeof request.data ? size : sizeof request.data);
    }
    // Pending until answered: the returned result must also have been stored in the block, which
    // the check after the call compares.
    request.result = RC_PENDING;
    const int32_t result = ServeRequestBlock(request);
    EXPECT_EQ(request.result, result);
    return result;
}

int32_t RequestsTest::ServeName(uint16_t code, std::string_view name) {
    char text[NAME_FIELD_SIZE] = {};
    std::memcpy(text, name.data(), std::min(name.size(), sizeof text - 1));
    const uint16_t length = code == REQ_REMOVE_TASK ? 1240 : code == REQ_REMOVE_JOB_QUEUE ? 312 : 384;
    return Serve(code, text, sizeof text, length);
}

// The request code follows from the kind: from SIGNAL_TASK upwards it is a signal, below that a
// reset. Mismatched pairs need Serve directly.
int32_t RequestsTest::ServeSignal(int16_t kind, std::string_view first, std::string_view second) {
    SignalData signal{};
    signal.kind = kind;
    Put(signal.firstName, first);
    Put(signal.secondName, second);
    return Serve(kind >= SIGNAL_TASK ? REQ_SIGNAL : REQ_RESET, signal);
}

std::vector<std::string> RequestsTest::LogTexts() const {
    return qeltest::LogLineTexts(log_);
}

bool RequestsTest::Logged(std::string_view text) const {
    return qeltest::LoggedIn(log_, text);
}

std::vector<uint8_t> RequestsTest::FileBytes() const {
    std::ifstream in(dir_ + "/QEL.DAT", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns an empty vector unless the whole range lies in the file: with 100 bytes, offset 90 and
// length 10 fit, length 11 does not.
std::vector<uint8_t> RequestsTest::StoredAt(int32_t dataOffset, size_t length) const {
    const std::vector<uint8_t> bytes = FileBytes();
    if (dataOffset <= 0 || static_cast<size_t>(dataOffset) + length > bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + dataOffset, bytes.begin() + dataOffset + static_cast<long>(length));
}

int32_t RequestsTest::Reload() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Event threads are stopped while their nodes still exist, since FreeAllLists releases them
    // next.
    for (EventNode* event = gEventList; event != nullptr; event = event->next) StopPeriodicEventThread(event);
    FreeAllLists();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    return LoadDataFile();
}

int32_t LoadDataFileForTest(const std::string& path) {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    FreeAllLists();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    OpenDataFile(path);
    if (gDataFile < 0) return -1;
    const int32_t rc = LoadDataFile();
    CloseFile(gDataFile);
    gDataFile = -1;
    return rc;
}

TaskData NewTask(std::string_view name, std::string_view program) {
    TaskData task;
    std::memset(&task, 0, sizeof task);
    // Defaults go over a zeroed record and the caller's texts come last, so the defaults cannot
    // replace them.
    QELInitTaskData(&task);
    Put(task.name, name);
    Put(task.program, program);
    return task;
}

JobQueueData NewQueue(std::string_view name) {
    JobQueueData queue;
    std::memset(&queue, 0, sizeof queue);
    QELInitJobQueueData(&queue);
    Put(queue.name, name);
    return queue;
}

// No library defaults here: everything except the name and type letter stays zero.
EventData NewEvent(std::string_view name, char type) {
    EventData event;
    std::memset(&event, 0, sizeof event);
    Put(event.name, name);
    event.typeLetter = type;
    return event;
}

HolidayData NewHoliday(std::string_view date, std::string_view name) {
    HolidayData holiday{};
    Put(holiday.date, date);
    Put(holiday.name, name);
    return holiday;
}

TaskEventLinkData NewLink(std::string_view task, std::string_view event) {
    TaskEventLinkData link{};
    Put(link.taskName, task);
    Put(link.eventName, event);
    return link;
}

// Inserting at the head makes the entry added last the first in the queue. The second is narrowed
// to eight bits, so keep it within 0 to 59.
QueuedTaskNode* AddWaiting(JobQueueNode* queue, TaskNode* task, int32_t second) {
    QueuedTaskNode* entry = NewNode<QueuedTaskNode>();
    entry->rec.jobQueueId = queue->rec.id;
    entry->rec.taskId = task->rec.id;
    entry->rec.queuedAt.seconds = static_cast<uint8_t>(second);
    std::memcpy(entry->rec.name, task->rec.name, sizeof entry->rec.name);
    entry->task = task;
    AddQueuedTaskAtHead(queue, entry);
    return entry;
}

}  // namespace requests_test
