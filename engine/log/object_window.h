// The object window: a thread of its own that writes the snapshot files and the reports one
// request after another, so that the windows stay responsive while a file is
// written. It has no widgets: its boxes are posted to the main window (UM_SHOW_MESSAGE).
#pragma once
#include <cstdint>
#include <string>

class StopSignal;

constexpr int kObjectWindowNotRunning = -1;   // no object window thread serves requests

// Queues a request (UM_SNAPSHOT_STATUS, UM_SNAPSHOT_LOG, UM_REPORT_*) for the object window
// thread; a report carries the path of the file chosen for it. Any thread; never waits.
// Returns 0, or kObjectWindowNotRunning.
[[nodiscard]] int PostObjectWindowMessage(uint32_t msg, std::string path = {});

// Serves one request on the calling thread, as the object window does.
void ObjectWndProc(uint32_t msg, const std::string& path = {});

// The thread: serves the queued requests in the order they were posted until its stop is
// asked for; a request that is running then, and those queued before the stop, are finished.
void ObjectWindowThread(StopSignal& stop);

// The snapshot files, replaced or appended by PARMS2_REPLACE_SNAPSHOTS. 0, or a negative code
// after the failure was logged and posted as an error box.
[[nodiscard]] int WriteStatusSnapshot();
[[nodiscard]] int WriteLogSnapshot();
