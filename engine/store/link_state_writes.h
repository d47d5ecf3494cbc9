// The state of a task/event link is written to QEL.DAT when it changes (a signal or reset, an
// event that happens, a reset when the task runs): a worker queues each state it changes and
// flushes them all with one sync once its unit of work is done (a tick, a dispatch pass, the
// end of a session, a file check); the signal and reset requests flush before they answer.
// The writer (data_file.cpp) does the writing: a state is one byte, which no crash can tear.
#pragma once
#include <cstdint>

#include "include/record_nodes.h"

// A stored link's state, changed in memory, goes to the file with the next flush (or ahead of
// the next record write); a link never stored is passed over.
void QueueLinkStateWrite(const LinkNode& link);

// Writes every state queued since the last flush, with one sync: 0, or the failure (reported;
// the states stay as memory has them and are dropped from the queue).
[[nodiscard]] int32_t FlushLinkStates();
