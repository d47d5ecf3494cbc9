// Seam for the timer threads of the periodic events: none is started yet (a loaded periodic
// event keeps NO_TIMER_THREAD, and since nothing failed nothing is logged), so there is none to
// end or to wait for. Delete this file when the periodic-event threads are built.
#include "engine/seams.h"

int32_t StartPeriodicEventThread(EventNode* /*event*/) {
    return 0;
}

void EndPeriodicEventThreads() {}

bool WaitForPeriodicEventThreads(int32_t /*boundMs*/) {
    return true;
}
