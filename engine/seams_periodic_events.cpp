// Seam for the timer threads of the periodic events: none is started yet, so there is none to
// end or to wait for. Delete this file when the periodic-event threads are built.
#include "engine/seams.h"

void EndPeriodicEventThreads() {}

bool WaitForPeriodicEventThreads(int32_t /*boundMs*/) {
    return true;
}
