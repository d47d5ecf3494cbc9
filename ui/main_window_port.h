// The windows of the resident program as the engine's start and stop see them
// (engine/main_window_port.h), and the commands of the main window by number. No Qt here, so
// the program's entry and the tests can include it.
#pragma once
#include <memory>

#include "engine/main_window_port.h"

// Commands of the main window.
constexpr int CMD_ABOUT = 500;
constexpr int CMD_EXIT = 518;
constexpr int CMD_HELP_FOR_HELP = 519;
constexpr int CMD_LOG_FILE = 521;
constexpr int CMD_DIALOG_ACCELERATOR = 551;   // Esc: leads to Exit

// The Qt windows behind the port. It uses an application that exists already (a test's) and
// otherwise makes its own.
std::unique_ptr<MainWindowPort> MakeQtMainWindowPort();

// Gives the main window a command as its menu or keys would, queued behind the messages
// waiting now. Main thread.
void PostMainWindowCommand(int command);
