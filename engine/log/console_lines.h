// The text lines the three consoles show and the snapshot files keep: the status lines with
// every definition, the running tasks, and the on-line log; the Clear Window step; and the
// requests for a repaint that any thread may make of the Status and Running Tasks consoles.
// No Qt here: the console windows draw these lines, the object window thread writes them.
#pragma once
#include <string>
#include <vector>

// Which use a status line is built for: the console keeps an empty line for a waiting task
// whose task is gone (so the count of lines stays), the snapshot writes no line for it.
enum class StatusLinesFor { Console, Snapshot };

// The Status console's lines in order: the eight status lines, the holidays, each job queue
// followed by its waiting tasks, the events, each task followed by its link count and links.
// Takes the engine lock.
std::vector<std::string> BuildStatusLines(StatusLinesFor use);

// One line per running task, oldest first. Takes the engine lock.
std::vector<std::string> BuildRunningTaskLines();

// Clear Window of the Log console: empties and releases the on-line log under the log lock,
// then logs "On-line log cleared.", which starts a new one.
void ClearOnlineLog();

// A console that is open registers how it wants to hear of changes; nullptr for none. The hook
// is called from any thread and must only post (never touch a window there).
enum class ConsoleKind { Log = 0, Status = 1, Running = 2 };
using ConsoleRepaintHook = void (*)(ConsoleKind console);
void SetConsoleRepaintHook(ConsoleRepaintHook hook);

// Asks the Running Tasks console, when it is open, to repaint. Any thread.
void RepaintRunningConsole();

// Asks the Status console, when it is open, to repaint. Any thread.
void RepaintStatusConsole();
