// Seam for the session termination thread: it reads the termination queue and ends at the
// stop's empty element (or when the queue closes); a notice changes nothing yet. Delete this
// file when the termination thread is built.
#include "engine/engine_state.h"
#include "engine/seams.h"
#include "platform/termination_queue.h"

void TerminationQueueThread(StopSignal& /*stop*/) {
    TerminationElement element;
    while (gTerminationQueue != nullptr && gTerminationQueue->read(element) == TQ_READ_OK) {
        if (gShuttingDown) {
            return;
        }
    }
}
