// The Reports menu: the report file is chosen on the main thread (no other thread may show a
// dialog), then the report is written on the object window thread with the chosen path.
#pragma once
#include <string>

// Asks for the report file in the file dialog, starting from *path (the default name in the
// current directory), until the user gives a name that is no directory: an existing file is
// replaced only when the user says Yes. Returns 1 with the chosen name in *path, or 0 when
// the user gave up. Main thread.
int SelectReportFile(std::string* path);

// Command 506, 504, 515 or 528: UM_REPORT_HOLIDAYS, UM_REPORT_EVENTS, UM_REPORT_TASKS or
// UM_REPORT_JOB_QUEUES. Chooses the file and hands the report to the object window.
void RequestReport(unsigned reportMessage);
