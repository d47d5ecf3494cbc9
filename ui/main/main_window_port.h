// The windows of the resident program as the engine's start and stop see them
// (engine/main_window_port.h). No Qt here, so the program's entry and the tests can include it.
#pragma once
#include <memory>

#include "engine/main_window_port.h"

// The Qt windows behind the port. It uses an application that exists already (a test's) and
// otherwise makes its own.
std::unique_ptr<MainWindowPort> MakeQtMainWindowPort();
