// Fuzz target of the request decoding: any bytes become one request block (its code picked
// from the served codes or taken as given, its length, data and result word from the input)
// and are served through the server's function against a data file and a log of its own. A
// block must never be read or written outside its fields, whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <unistd.h>

#include "engine/checks/periodic_events.h"
#include "engine/log/log.h"
#include "engine/requests/request_server.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/request_codes.h"
#include "platform/file_io.h"

namespace {

constexpr uint16_t kCodes[] = {
    REQ_ADD_TO_LOG,          REQ_SIGNAL,         REQ_RESET,         REQ_ADD_HOLIDAY,
    REQ_ADD_EVENT,           REQ_ADD_TASK,       REQ_ADD_JOB_QUEUE, REQ_ADD_TASK_EVENT_LINK,
    REQ_REMOVE_HOLIDAY,      REQ_REMOVE_EVENT,   REQ_REMOVE_TASK,   REQ_REMOVE_JOB_QUEUE,
    REQ_REMOVE_TASK_EVENT_LINK, REQ_BLOCK_JOB_QUEUE, REQ_FLUSH_QUEUE, REQ_FLUSH_TASK,
    REQ_RESTART_PERIODIC_EVENT, REQ_MODIFY_TASK, REQ_MODIFY_JOB_QUEUE, REQ_IS_BUSINESS_DAY,
    REQ_ACTIVE_TASK_COUNT,   REQ_STOP,
};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
constexpr int kInputsPerFile = 512;

std::string gDir;
int gInputs = 0;

// A fresh data file (and empty lists) every few hundred inputs, so memory and file stay small.
void FreshState() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    for (EventNode* event = gEventList; event != nullptr; event = event->next) StopPeriodicEventThread(event);
    FreeAllLists();
    gMaxTaskId = gMaxEventId = gMaxJobQueueId = 0;
    if (gDataFile >= 0) CloseFile(gDataFile);
    const std::string path = gDir + "/QEL.DAT";
    unlink(path.c_str());
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    gDataFile = OpenFile(path, mode);
    if (gDataFile < 0 || WriteDataFileHeader() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qel_request_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    gDir = pattern;
    const std::string log = gDir + "/QEL.LOG";
    // The log is replaced with each fresh state; it only has to accept lines.
    const int fd = OpenLogFile(log.c_str(), true);
    if (fd < 0) std::abort();
    if (const int previous = SwapLogFile(fd); previous >= 0) CloseFile(previous);
    FreshState();
    std::atexit([] {
        FreshState();
        // The log goes with the fuzzer's directory, removed next: a failed close changes nothing.
        (void)CloseLogFile();
        std::string command = "rm -rf '" + gDir + "'";
        if (std::system(command.c_str()) != 0) {
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (++gInputs % kInputsPerFile == 0) {
        FreshState();
        const int fd = OpenLogFile((gDir + "/QEL.LOG").c_str(), true);
        if (fd >= 0) {
            const int old = SwapLogFile(fd);
            if (old >= 0) close(old);
        }
    }
    ApiRequest request;
    std::memset(&request, 0, sizeof request);
    // Byte 0 picks a served code (its top bit: take the next two bytes as the code itself),
    // byte 1 the INTL option; the rest is the block from the length field on.
    if ((data[0] & 0x80) != 0 && size >= 3) {
        request.requestCode = static_cast<uint16_t>(data[1] | data[2] << 8);
    } else {
        request.requestCode = kCodes[data[0] % kCodeCount];
    }
    gIntlDates = (data[1] & 1) != 0;
    const size_t rest = size - 2 < sizeof request - 2 ? size - 2 : sizeof request - 2;
    std::memcpy(reinterpret_cast<uint8_t*>(&request) + 2, data + 2, rest);
    if (rest < sizeof request - 2) request.result = RC_PENDING;
    const int32_t result = ServeRequestBlock(request);
    if (result == RC_PENDING || request.result != result) std::abort();
    return 0;
}
