// The functions of other parts of the engine that the start and the stop call. Each one that
// is not built yet stands in a file engine/seams_<name>.cpp that does the least that keeps the
// start and the stop honest; whoever builds the real function deletes that file (and its
// declaration here when the real header declares it).
#pragma once
#include <cstdint>

#include "include/record_nodes.h"

class StopSignal;

// Asks the Status console, when it is open, to repaint. Any thread.
void RepaintStatusConsole();

// Asks the Running Tasks console, when it is open, to repaint. Any thread.
void RepaintRunningConsole();

// The object window thread, which ends when its stop is asked for.
void ObjectWindowThread(StopSignal& stop);
