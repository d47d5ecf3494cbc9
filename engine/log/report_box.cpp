// Logging and showing one error report from whichever thread found the failure.
#include "engine/log/report_box.h"

#include "engine/log/log.h"
#include "platform/pm/user_message.h"

void LogAndShowReport(const char* report, bool isError) {
    WriteLogLine(report);
    if (IsWindowThread()) ShowMessageBox(isError ? MSG_ERROR : MSG_WARNING, report, MB_OK);
    else PostShowMessage(report, isError);
}

void ReportErrorNoCode(int messageNumber, const char* module, int line) {
    char report[kLogLineSize];
    FormatErrorReportNoCode(report, sizeof report, messageNumber, module, line);
    LogAndShowReport(report, true);
}
