// The resident scheduler's life: the start in its fixed order, the message loop, the stop
// sequence that ends it (run once however it is asked for), and the close steps after the
// loop. The windows are reached through MainWindowPort, so this code needs no Qt.
#pragma once
#include <chrono>
#include <cstdint>

#include "engine/main_window_port.h"
#include "engine/state/scheduler_files.h"

// Exit codes of the start (the process exits with the low 8 bits: -1 arrives as 255).
constexpr int QEL_EXIT_OK = 0;
constexpr int QEL_EXIT_ALREADY_ACTIVE = -1;
constexpr int QEL_EXIT_SEMAPHORES = -2;
constexpr int QEL_EXIT_LOG_OPEN = -3;
constexpr int QEL_EXIT_LOG_POSITION = -4;
constexpr int QEL_EXIT_MUTEXES = -5;
constexpr int QEL_EXIT_CUSTOM_CONTROLS = -6;
constexpr int QEL_EXIT_DATA_FILE = -7;
constexpr int QEL_EXIT_QUEUES = -8;


// How long the stop sequence waits for each worker thread before it logs it and goes on.
constexpr std::chrono::milliseconds kThreadStopBound{5000};

// Runs the scheduler: every start step, the message loop and the close steps. Returns the exit
// code (0 after a normal stop, else the code of the failed step).
int QelMain(int argc, char** argv, MainWindowPort& window);

// The status of the process for an exit code: its low 8 bits, but never 0 for a failure whose
// code is a multiple of 256.
int ProcessExitStatus(int code);

// The exit-list routine: registered first at start; it only ends exit-list processing for
// itself.
void MainExitRoutine();

// How a stop was asked for.
enum class StopRequest {
    Exit,          // the Exit command, confirmed by the user
    StopRequest,   // UM_STOP from the request server (REQ_STOP)
};

// The stop sequence, on the main thread. The first call runs it (Exit: on-line log off,
// StopWorkerThreads, SaveStateOnShutdown, FreeAllData, end of the loop; StopRequest: the same
// without the on-line log switch and FreeAllData); every later call returns false at once, so
// the run state is never saved twice. Returns true when this call ran it.
bool RunStopSequence(StopRequest how);

// Whether a stop sequence has started.
bool StopSequenceStarted();

// Sets gShuttingDown, wakes every worker thread through the object it waits on and joins
// them, each within kThreadStopBound. Returns true when every thread ended (a thread that did
// not is logged).
bool StopWorkerThreads();

// Closes what a finished QelMain keeps for the rest of the process (the single-instance
// semaphore, the stop-sequence flag, the semaphores and queues it made), so that the same
// process may run the scheduler again, as the tests do.
void ForgetFinishedRun();

// Releases every in-memory record and the on-line log buffer.
void FreeAllData();

// Fills the status lines 0 to 2 (start time, latest clock and file check) and 3 to 7 (the
// intervals, the on-line log size and the log file name).
void FillStartStatusLines();
void FillSettingStatusLines();
