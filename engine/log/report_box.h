// Error reports that the engine's own modules log and show: as a box on the main thread, or
// posted to the main window from any other thread (which may show no box of its own).
#pragma once

// Writes the report to the log and shows it (isError: error box, else warning box).
void LogAndShowReport(const char* report, bool isError);

// Builds "%s (%s line: %ld)" of string messageNumber, logs it and shows it as an error.
void ReportErrorNoCode(int messageNumber, const char* module, int line);
