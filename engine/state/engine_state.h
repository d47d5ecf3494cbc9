// The scheduler's process-wide state that the start sets up and every thread shares: the
// engine lock, the stop flag, the status lines, the two clock readings, the named
// semaphores, queues and mutexes, and the texts loaded once from the string table.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "include/datetime.h"
#include "platform/event_sem.h"

class TerminationQueue;
class InputQueue;

// The engine lock guards the in-memory lists, their counts and highest ids, the running-task
// list, the status texts and the data-file writer. Every thread takes it around one unit of
// its work (a tick, a file check, one request, one dispatch pass, one termination notice, one
// dialog action) and never holds it while it waits: not on a queue, a semaphore, a timer, a
// child process or the main thread. It is recursive so that a unit of work may call helpers
// that take it too. The log has a lock of its own (gLogLock), taken inside this one.
extern std::recursive_mutex gEngineLock;

// Whether another thread could take the engine lock at this moment: false while the calling
// thread holds it (and also while some other thread does). The main thread asks before it
// shows a box, which must not keep the workers waiting on the user.
bool EngineLockFreeForOtherThreads();

// Set once by StopWorkerThreads; every worker thread returns when it finds it set after a
// wake-up.
extern std::atomic<bool> gShuttingDown;

constexpr int kStatusLineCount = 8;
constexpr int kStatusLineSize = 260;

// The status lines at the top of the Status console and in the status snapshot. Under the
// engine lock.
extern char gStatusLines[kStatusLineCount][kStatusLineSize];

// The clock reading taken once after the data file was opened, and the latest reading of the
// clock check (which starts as a copy of it).
extern DATETIME gStartTime;
extern DATETIME gCurrentClockReading;

// The clock reading of the tick before the latest one (all zero before the first tick), and
// whether the check window from it to gCurrentClockReading runs through midnight (the current
// time of day is earlier than the previous one). Written by the clock check on each tick.
extern DATETIME gPreviousClockReading;
extern bool gCheckWindowSpansMidnight;

// The in-process event semaphores (\SEM32\QEL\CHECK\JOBQ, \SEM32\QEL\CLOCK,
// \SEM32\QEL\CLOCK\DELAY, \SEM32\QEL\FILE, \SEM32\QEL\FILE\DELAY). nullptr until the start
// creates them and after the close steps.
extern EventSem* gCheckJobQSem;
extern EventSem* gClockSem;
extern EventSem* gClockDelaySem;
extern EventSem* gFileSem;
extern EventSem* gFileDelaySem;

// \QUEUES\QEL\SHARED\INPUT and \QUEUES\QEL\TERMINATION. nullptr until created. The input
// queue is published atomically: the periodic-event threads that the data-file load starts
// read it while the start is still creating it.
extern std::atomic<InputQueue*> gInputQueue;
extern TerminationQueue* gTerminationQueue;

// The in-process mutex semaphores, each held by one thread around its own unit of work.
// Taking or releasing one cannot fail.
extern MutexSem gClockMutex;         // \SEM32\QEL\MTX\CLOCK: ClockCheckThread, each tick
extern MutexSem gCheckFileMutex;     // \SEM32\QEL\MTX\CHECK\FILE: FileCheckThread, each check
extern MutexSem gQueueMutex;         // \SEM32\QEL\MTX\Q: RequestServerThread, each request
extern MutexSem gExamineQueuesMutex; // \SEM32\QEL\MTX\EXAMINE\Qs: nobody waits on it
extern MutexSem gTermQueueMutex;     // \SEM32\QEL\MTX\TERM\Q: TerminationQueueThread, each notice

constexpr int kAppNameSize = 4;      // the product word, 3 characters
constexpr int kVersionTextSize = 6;  // "03.01"
constexpr int kMainTitleSize = 64;

// Texts loaded once from the string table at start: the product word (the profile's
// application name and the data-file tag), the version text and the main window title.
extern char gAppName[kAppNameSize];
extern char gVersionText[kVersionTextSize];
extern char gMainTitle[kMainTitleSize];

// The screen size, read once at start.
extern int16_t gScreenCx;
extern int16_t gScreenCy;

// The scheduler's own process id.
extern int32_t gProcessId;
