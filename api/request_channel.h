// The transport under every request function: the running test, the connection to the input
// queue with its zero-filled shared block, writing the element and waiting for the answer.
#pragma once
#include <cstdint>

#include "platform/queue_client.h"

// Tests that the scheduler runs and opens the channel with a zero-filled block to fill:
// 0, RC_NOT_ACTIVE, RC_RUNNING_TEST_FAILED, RC_QUEUE_OPEN_FAILED, RC_ALLOC_MEMORY_FAILED or
// RC_GIVE_MEMORY_FAILED.
int32_t OpenRequestChannel(RequestChannel& channel);

// Writes the filled block with the priority and waits until the scheduler answers or hangs up,
// then closes the channel. 0 with *result set to the answer; RC_QUEUE_WRITE_FAILED; or
// RC_NOT_ACTIVE when the scheduler stopped or died without answering. An answer is returned
// even when closing the channel afterwards fails: the request was carried out.
int32_t SendRequestAndWait(RequestChannel& channel, int32_t priority, int32_t* result);

// Whether a queue priority is one the queue accepts (0 to 15).
bool IsQueuePriority(int32_t priority);
