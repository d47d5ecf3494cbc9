// The shared state of the scheduler process (engine/state/engine_state.h).
#include "engine/state/engine_state.h"

#include <system_error>
#include <thread>

std::recursive_mutex gEngineLock;

bool EngineLockFreeForOtherThreads() {
    // A recursive mutex cannot say who holds it, but another thread's try_lock fails while
    // anyone does. A thread that cannot be made counts as "not free", the careful answer.
    bool free = false;
    try {
        std::thread probe([&free] {
            if (gEngineLock.try_lock()) {
                free = true;
                gEngineLock.unlock();
            }
        });
        probe.join();
    } catch (const std::system_error&) {
        return false;
    }
    return free;
}
std::atomic<bool> gShuttingDown{false};
char gStatusLines[kStatusLineCount][kStatusLineSize] = {};
DATETIME gStartTime{};
DATETIME gCurrentClockReading{};
DATETIME gPreviousClockReading{};
bool gCheckWindowSpansMidnight = false;

EventSem* gCheckJobQSem = nullptr;
EventSem* gClockSem = nullptr;
EventSem* gClockDelaySem = nullptr;
EventSem* gFileSem = nullptr;
EventSem* gFileDelaySem = nullptr;

std::atomic<InputQueue*> gInputQueue{nullptr};
TerminationQueue* gTerminationQueue = nullptr;

MutexSem gClockMutex;
MutexSem gCheckFileMutex;
MutexSem gQueueMutex;
MutexSem gExamineQueuesMutex;
MutexSem gTermQueueMutex;

char gAppName[kAppNameSize] = "QEL";
char gVersionText[kVersionTextSize] = "03.01";
char gMainTitle[kMainTitleSize] = "QEL for OS/2 - Version 3";

int16_t gScreenCx = 0;
int16_t gScreenCy = 0;
int32_t gProcessId = 0;
