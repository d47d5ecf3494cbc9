// Seam for the object window thread (snapshots and reports): it only waits for its stop.
// Delete this file when the object window thread is built.
#include "engine/seams.h"
#include "platform/stop_signal.h"

#include <chrono>

void ObjectWindowThread(StopSignal& stop) {
    while (stop.sleepFor(std::chrono::hours(24))) {
    }
}
