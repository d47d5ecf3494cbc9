// The end of the user's session: on Linux it arrives as SIGTERM or SIGHUP. The handlers only
// write one byte to a close-on-exec self-pipe; the main thread's message loop watches the pipe
// and runs the scheduler's own reaction there, so no work is done inside a signal handler.
#pragma once
#include <functional>

// Installs the handlers of SIGTERM and SIGHUP, keeping the previous ones. A SIGHUP that the
// process was started to ignore (nohup) stays ignored, so that closing the terminal it came
// from does not stop it. A signal that arrives before the watch begins waits in the pipe. Returns 0, or a negated system error code (the
// handlers are then left as they were). Main thread.
[[nodiscard]] int InstallSessionEndSignals();

// Calls onEnd on the main thread, from the message loop, once for every burst of signals that
// arrived since the install (the application must exist). Returns 0, or -1 when nothing was
// installed.
[[nodiscard]] int WatchSessionEnd(std::function<void()> onEnd);

// Ends the watch and puts the previous handlers back. Main thread.
void RemoveSessionEndSignals();
