// The 21 request functions of the library: each opens the channel, cuts the caller's texts,
// copies its record into the block, sends it and returns the scheduler's answer.
#include <cstring>

#include "api/request_channel.h"
#include "api/text_cuts.h"
#include "include/qel_api.h"

namespace {

// Requests that copy a bare name send at most this many characters, without their NUL.
constexpr size_t kNameLength = NAME_MAX_LENGTH;
// A business-day date is MM/DD/YYYY.
constexpr size_t kDateLength = 10;
// A log text and its NUL fill at most the data bytes.
constexpr size_t kLogTextLength = API_DATA_SIZE - 1;

uint16_t LengthField(size_t length) {
    return length > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(length);
}

void CopyName(char* to, const char* name) {
    if (name) std::memcpy(to, name, strnlen(name, kNameLength));
}

// One request: fill runs only once the scheduler is known to run and the priority is good,
// so a call that sends nothing changes nothing in the caller's record.
template <class Fill>
int32_t SendRequest(uint16_t requestCode, uint16_t dataLength, int32_t priority, Fill fill) {
    try {
        RequestChannel channel;
        int32_t rc = OpenRequestChannel(channel);
        if (rc != 0) return rc;
        if (!IsQueuePriority(priority)) return RC_QUEUE_WRITE_FAILED;
        ApiRequest& block = *channel.block();
        block.requestCode = requestCode;
        block.dataLength = dataLength;
        block.result = RC_PENDING;
        fill(block.data);
        int32_t result = RC_PENDING;
        rc = SendRequestAndWait(channel, priority, &result);
        return rc != 0 ? rc : result;
    } catch (...) {
        // Only the allocations of opening the channel can throw.
        return RC_ALLOC_MEMORY_FAILED;
    }
}

// A request that carries a whole record of the caller, cut first.
template <class Record>
int32_t SendRecord(uint16_t requestCode, Record* record, int32_t priority,
                   void (*cut)(Record&)) {
    if (!record) return RC_INVALID_PARAMETER_VALUE;
    return SendRequest(requestCode, sizeof(Record), priority, [&](ApiRequestData& data) {
        cut(*record);
        std::memcpy(data.bytes, record, sizeof(Record));
    });
}

// A remove request that carries only a name, in the data length of the record it names.
int32_t SendName(uint16_t requestCode, uint16_t recordLength, char* name, int32_t priority) {
    if (!name) return RC_INVALID_PARAMETER_VALUE;
    return SendRequest(requestCode, recordLength, priority, [&](ApiRequestData& data) {
        CutText(name, kNameLength);
        CopyName(data.text, name);
    });
}

void FillSignal(ApiRequestData& data, int16_t kind, const char* name1, const char* name2) {
    data.signal.kind = kind;
    CopyName(data.signal.firstName, name1);
    CopyName(data.signal.secondName, name2);
}

}  // namespace

extern "C" {

int32_t QELRemoveTask(char* name, int32_t prio) {
    return SendName(REQ_REMOVE_TASK, sizeof(TaskData), name, prio);
}

int32_t QELSignalEvent(int16_t kind, const char* name1, const char* name2, int32_t prio) {
    if (!name1) return RC_INVALID_PARAMETER_VALUE;
    return SendRequest(REQ_SIGNAL, sizeof(SignalData), prio, [&](ApiRequestData& data) {
        FillSignal(data, kind, name1, name2);
    });
}

int32_t QELIsDateBusinessDay(char* date) {
    if (!date) return RC_INVALID_PARAMETER_VALUE;
    // The length field is the text's length before the cut; only the date travels, without
    // its NUL (the zero-filled block terminates it).
    uint16_t length = LengthField(std::strlen(date));
    return SendRequest(REQ_IS_BUSINESS_DAY, length, 0, [&](ApiRequestData& data) {
        CutText(date, kDateLength);
        std::memcpy(data.text, date, strnlen(date, kDateLength));
    });
}

int32_t QELRemoveEvent(char* name, int32_t prio) {
    return SendName(REQ_REMOVE_EVENT, sizeof(EventData), name, prio);
}

int32_t QELRemoveHoliday(HolidayData* holiday, int32_t prio) {
    return SendRecord(REQ_REMOVE_HOLIDAY, holiday, prio, CutHolidayTexts);
}

int32_t QELBlockJobQueue(BlockData* block, int32_t prio) {
    return SendRecord(REQ_BLOCK_JOB_QUEUE, block, prio, CutBlockTexts);
}

int32_t QELModifyJobQueue(JobQueueData* jobQueue, int32_t prio) {
    return SendRecord(REQ_MODIFY_JOB_QUEUE, jobQueue, prio, CutJobQueueTexts);
}

int32_t QELFlushQueue(FlushData* flush, int32_t prio) {
    return SendRecord(REQ_FLUSH_QUEUE, flush, prio, CutFlushTexts);
}

int32_t QELQueryActiveTaskCount(void) {
    return SendRequest(REQ_ACTIVE_TASK_COUNT, 0, 0, [](ApiRequestData&) {});
}

int32_t QELAddTask(TaskData* task, int32_t prio) {
    return SendRecord(REQ_ADD_TASK, task, prio, CutTaskTexts);
}

int32_t QELRemoveJobQueue(char* name, int32_t prio) {
    return SendName(REQ_REMOVE_JOB_QUEUE, sizeof(JobQueueData), name, prio);
}

int32_t QELAddHoliday(HolidayData* holiday, int32_t prio) {
    return SendRecord(REQ_ADD_HOLIDAY, holiday, prio, CutHolidayTexts);
}

int32_t QELAddTaskEventLink(TaskEventLinkData* link, int32_t prio) {
    return SendRecord(REQ_ADD_TASK_EVENT_LINK, link, prio, CutLinkTexts);
}

int32_t QELAddEvent(EventData* event, int32_t prio) {
    return SendRecord(REQ_ADD_EVENT, event, prio, CutEventTexts);
}

int32_t QELRemoveTaskEventLink(TaskEventLinkData* link, int32_t prio) {
    return SendRecord(REQ_REMOVE_TASK_EVENT_LINK, link, prio, CutLinkTexts);
}

int32_t QELFlushTask(FlushData* flush, int32_t prio) {
    return SendRecord(REQ_FLUSH_TASK, flush, prio, CutFlushTexts);
}

int32_t QELAddJobQueue(JobQueueData* jobQueue, int32_t prio) {
    return SendRecord(REQ_ADD_JOB_QUEUE, jobQueue, prio, CutJobQueueTexts);
}

int32_t QELStop(int32_t prio) {
    return SendRequest(REQ_STOP, 0, prio, [](ApiRequestData&) {});
}

int32_t QELAddToLog(const char* text, int32_t prio) {
    if (!text) return RC_INVALID_PARAMETER_VALUE;
    size_t length = strnlen(text, kLogTextLength);
    return SendRequest(REQ_ADD_TO_LOG, LengthField(length), prio, [&](ApiRequestData& data) {
        std::memcpy(data.text, text, length);
    });
}

int32_t QELModifyTask(TaskData* task, int32_t prio) {
    return SendRecord(REQ_MODIFY_TASK, task, prio, CutTaskTexts);
}

int32_t QELResetEvent(int16_t kind, char* name1, char* name2, int32_t prio) {
    if (!name1) return RC_INVALID_PARAMETER_VALUE;
    return SendRequest(REQ_RESET, sizeof(SignalData), prio, [&](ApiRequestData& data) {
        CutText(name1, kNameLength);
        if (name2) CutText(name2, kNameLength);
        FillSignal(data, kind, name1, name2);
    });
}

}  // extern "C"
