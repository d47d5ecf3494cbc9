// Seam for the job-queue dispatch thread: it waits on the job-queue check semaphore and ends
// when it finds gShuttingDown set after a wake-up; a pass starts nothing yet. Delete this file
// when the dispatch thread is built.
#include "engine/engine_state.h"
#include "engine/seams.h"

void JobQueueDispatchThread(StopSignal& /*stop*/) {
    while (gCheckJobQSem != nullptr && gCheckJobQSem->wait() == SEM_WAIT_OK) {
        gCheckJobQSem->reset();
        if (gShuttingDown) {
            return;
        }
    }
}
