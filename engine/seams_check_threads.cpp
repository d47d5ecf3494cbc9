// Seam for the clock check and file check threads: each waits on its semaphore and ends when
// it finds gShuttingDown set after a wake-up; a tick does nothing yet. Delete this file when
// the check threads are built.
#include "engine/engine_state.h"
#include "engine/seams.h"

namespace {

void WaitUntilShutdown(EventSem* sem) {
    while (sem != nullptr && sem->wait() == SEM_WAIT_OK) {
        sem->reset();
        if (gShuttingDown) {
            return;
        }
    }
}

}  // namespace

void ClockCheckThread(StopSignal& /*stop*/) {
    WaitUntilShutdown(gClockSem);
}

void FileCheckThread(StopSignal& /*stop*/) {
    WaitUntilShutdown(gFileSem);
}
