// The sender's side of the input queue, for the API library: test that the scheduler runs,
// connect to its queue, make the sealed shared block, send one element and wait for the answer.
// Results are the library's result codes, so the library can return them as they are.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/input_queue.h"
#include "platform/named_sem.h"
#include "platform/shared_block.h"

// The result word is looked at this often while the connection stays open.
inline constexpr int kAnswerPollMs = 25;

class RequestChannel {
public:
    RequestChannel() = default;
    ~RequestChannel();  // closes
    RequestChannel(const RequestChannel&) = delete;
    RequestChannel& operator=(const RequestChannel&) = delete;

    // Tests that the scheduler runs (its semaphore exists; nothing is taken), connects to the
    // input queue and makes a zero-filled block. 0, RC_NOT_ACTIVE, RC_RUNNING_TEST_FAILED,
    // RC_QUEUE_OPEN_FAILED, RC_ALLOC_MEMORY_FAILED or RC_GIVE_MEMORY_FAILED (the block could
    // not be sealed for handing over).
    [[nodiscard]] int open(std::string_view semName = kMainSemName, std::string_view queueName = kInputQueueName);

    // The block to fill between open() and sendAndWait(); nullptr before a successful open.
    RequestBlock* block() { return block_.block(); }

    // Presets the result word to RC_PENDING, writes the element with the priority and polls the
    // result word every 25 ms, keeping the connection open. When the scheduler hangs up, the
    // word is read once more: an answer there is returned, else RC_NOT_ACTIVE. 0 with *result
    // set; RC_QUEUE_WRITE_FAILED (also for a priority outside 0 to 15); RC_NOT_ACTIVE; or
    // IPC_TIMEOUT when timeoutMs (negative: no limit) passes first.
    [[nodiscard]] int sendAndWait(int32_t priority, int32_t* result, int timeoutMs = -1);

    // Hangs up and releases the block: 0, or RC_QUEUE_CLOSE_FAILED.
    int close();

private:
    int socket_ = -1;
    SharedRequestBlock block_;
};
