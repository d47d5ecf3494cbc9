// Seam for the run-state save of the stop sequence: nothing is saved yet. Delete this file when
// the run-state save brings SaveStateOnShutdown.
#include "engine/seams.h"

int SaveStateOnShutdown() {
    return 0;
}
