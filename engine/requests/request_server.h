// The request server: the worker thread that reads \QUEUES\QEL\SHARED\INPUT, serves one
// request at a time under \SEM32\QEL\MTX\Q and the engine lock, and answers in the block.
#pragma once
#include <cstdint>

#include "include/api_records.h"

class StopSignal;

// Serves one request block, the server's own copy: converts its international texts (INTL),
// serves it by its request code under the engine lock, sounds the alarm when ALARM is set, and
// stores the result in the block (never RC_PENDING). Returns the result. A block whose result
// word already holds an answer is served all the same; the answer replaces it.
int32_t ServeRequestBlock(ApiRequest& request);

// The thread body: reads elements (highest priority first) until the scheduler stops. An
// element read after the stop began is not served; the queue is then closed, so that every
// sender still waiting is released.
void RequestServerThread(StopSignal& stop);
