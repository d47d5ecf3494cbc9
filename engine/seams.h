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

// The run-state save of the stop sequence.
int SaveStateOnShutdown();

// The worker threads, each ending when it finds gShuttingDown set after a wake-up (the object
// window thread when its stop is asked for).
void ObjectWindowThread(StopSignal& stop);
void TerminationQueueThread(StopSignal& stop);
void ClockCheckThread(StopSignal& stop);
void FileCheckThread(StopSignal& stop);
void RequestServerThread(StopSignal& stop);

// Starts the PeriodicEventThread of a periodic event and keeps its id in the event's timer
// thread id. 0 when the thread runs or none was needed, a negative code when it could not be
// started (the event then keeps NO_TIMER_THREAD).
int32_t StartPeriodicEventThread(EventNode* event);

// The timer threads of the periodic events: asks every one to end, then waits for them (each
// within the bound). Returns true when all ended.
void EndPeriodicEventThreads();
bool WaitForPeriodicEventThreads(int32_t boundMs);
