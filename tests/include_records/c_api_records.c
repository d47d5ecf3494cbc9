/* Builds requests from C, as the C library's callers do, so that the request headers are
   proven to compile as C and to give C the same layout as C++. */
#include <string.h>

#include "include/api_records.h"

void CBuildHolidayRequest(ApiRequest* request) {
    memset(request, 0, sizeof *request);
    request->requestCode = REQ_ADD_HOLIDAY;
    request->dataLength = (uint16_t)sizeof(HolidayData);
    strcpy(request->data.holiday.date, "12/25/2026");
    strcpy(request->data.holiday.name, "Christmas");
    request->result = RC_PENDING;
}

void CBuildSignalRequest(ApiRequest* request) {
    memset(request, 0, sizeof *request);
    request->requestCode = REQ_SIGNAL;
    request->dataLength = (uint16_t)sizeof(SignalData);
    request->data.signal.kind = SIGNAL_TASK_EVENT;
    strcpy(request->data.signal.firstName, "Task1");
    strcpy(request->data.signal.secondName, "Event1");
    request->result = RC_PENDING;
}

size_t CRecordSize(int which) {
    switch (which) {
    case 0: return sizeof(ApiRequest);
    case 1: return sizeof(TaskData);
    case 2: return sizeof(JobQueueData);
    case 3: return sizeof(EventData);
    case 4: return sizeof(RunCalendarText);
    default: return 0;
    }
}
