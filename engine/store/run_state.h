// The run-state save of the stop sequence: what the RESTART setting asks to survive a restart
// (window places and the console font, waiting and running tasks, the file snapshots of the
// events, the states of the task/event links). The load of the data file puts it back.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

// A window's place as the profile keeps it: x and y of its lower left corner (y counted up
// from the bottom of the screen, or of the main client for a console), width and height.
struct WindowRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
};

// The consoles in the order of their rectangles in CONSOLE COORDINATES (after the main
// window's): Log, Status, Running Tasks.
constexpr int kSavedConsoleCount = 3;

// What the save of the environment reads of the windows.
struct WindowPlaces {
    bool mainWindowRestored = false;           // neither minimised nor maximised
    WindowRect mainWindow;
    bool consoleOpen[kSavedConsoleCount] = {};   // its item in the Console menu is checked
    WindowRect console[kSavedConsoleCount];
};

// Fills the places of the windows that exist; false when there is no main window. Main
// thread. The windows set it when the main window is made and clear it (an empty function)
// before it goes, so the engine needs no window code.
using WindowPlacesReader = std::function<bool(WindowPlaces* places)>;
void SetWindowPlacesReader(WindowPlacesReader reader);

// Runs once, on the main thread, after the worker threads were stopped and before the lists
// are released. Each step runs only when its RESTART bit is set: the window places and the
// console font into QEL.INI; every waiting task, queue by queue, as a 'W' record; every
// running task as an 'A' record; every event and every link rewritten in place. A record
// that cannot be written is reported by the writer and the save goes on. When the engine lock
// stays taken (a worker thread that did not end) for the bound, the record steps are left
// out with a log line. Returns 0.
int SaveStateOnShutdown();

// The bound of the wait for the engine lock: 5 seconds; tests shorten it.
void SetRunStateLockBoundForTesting(std::chrono::milliseconds bound);
