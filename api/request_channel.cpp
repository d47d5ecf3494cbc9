// The library's side of a request: the platform's queue client, with the library's results.
#include "api/request_channel.h"

#include "include/result_codes.h"
#include "platform/input_queue.h"

int32_t OpenRequestChannel(RequestChannel& channel) {
    return channel.open();
}

int32_t SendRequestAndWait(RequestChannel& channel, int32_t priority, int32_t* result) {
    int32_t answer = RC_PENDING;
    int rc = channel.sendAndWait(priority, &answer);
    channel.close();
    if (rc != 0) return rc;
    *result = answer;
    return 0;
}

bool IsQueuePriority(int32_t priority) {
    return priority >= 0 && priority <= static_cast<int32_t>(kHighestQueuePriority);
}
