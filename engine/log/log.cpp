// The log file and the on-line log, the one warning and error box, and the error-report forms.
#include "engine/log/log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/calendar/date_text.h"
#include "engine/state/engine_state.h"
#include "engine/state/scheduler_files.h"
#include "engine/state/settings.h"
#include "include/fixed_text.h"
#include "platform/append_mode.h"
#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/file_io.h"
#include "platform/pm/alarm.h"
#include "platform/pm/message_box.h"
#include "platform/pm/user_message.h"
#include "resources/string_table.h"

std::mutex gLogLock;
int gLogFile = -1;
uint8_t* gOnlineLog = nullptr;
uint8_t* gOnlineLogNext = nullptr;
uint32_t gOnlineLogUsed = 0;
uint32_t gOnlineLogLines = 0;
uint32_t gOnlineLogSize = 0;

namespace {

constexpr const char* kModuleWrite = MODULE_QELOBJ;
constexpr int kMsgErrorWritingLog = 10019;

std::atomic<LogLineListener> gLogLineListener{nullptr};

// The scheduler's own files in its working directory.
constexpr const char* kSchedulerFiles[] = {kDataFileName, kProfileName, kStartupCopyName};

// Builds "stamp text" into line (kLogLineSize bytes), cutting a text that does not fit. Texts
// reach the log from requests and records too; a line break or other control character in one
// is written as a blank, so that every text stays one line and none can pass for a line of
// its own.
void BuildLogLine(const char* text, char* line) {
    char stamp[kStampBufferSize];
    if (FormatDateTime(QueryDateTime(), stamp, sizeof stamp, DATE_MODE_NO_YEAR, gIntlDates) != 0) {
        stamp[0] = '\0';
    }
    std::snprintf(line, kLogLineSize, "%s %s", stamp, text != nullptr ? text : "");
    for (char* at = line; *at != '\0'; ++at) {
        *at = BlankIfControl(*at);
    }
}

// Allocates the on-line log when it is missing and wanted. Under gLogLock.
void EnsureOnlineLogLocked() {
    if (gOnlineLog != nullptr || (gParms2 & PARMS2_NO_ONLINE_LOG) != 0) {
        return;
    }
    const uint32_t size = gLogSize;
    const uint32_t kilobytes = (size <= static_cast<uint32_t>(kMaxLogSize) ? size : kDefaultLogSize) + 1;
    gOnlineLog = new (std::nothrow) uint8_t[kilobytes * 1024];
    if (gOnlineLog == nullptr) {
        return;   // lines go to the file only until a later line gets the block
    }
    gOnlineLogSize = kilobytes * 1024;
    gOnlineLogNext = gOnlineLog;
    gOnlineLogUsed = 0;
    gOnlineLogLines = 0;
}

// Appends one entry, emptying the whole block first when it does not fit. Under gLogLock.
bool AppendOnlineLogLocked(const char* line, size_t length) {
    if (gOnlineLog == nullptr || (gParms2 & PARMS2_NO_ONLINE_LOG) != 0) {
        return false;
    }
    const size_t entry = length + sizeof(int32_t);
    if (entry > gOnlineLogSize) {
        return false;
    }
    if (gOnlineLogUsed + entry > gOnlineLogSize) {
        gOnlineLogNext = gOnlineLog;
        gOnlineLogUsed = 0;
        gOnlineLogLines = 0;
    }
    const int32_t stored = static_cast<int32_t>(length);
    std::memcpy(gOnlineLogNext, &stored, sizeof stored);
    std::memcpy(gOnlineLogNext + sizeof stored, line, length);
    gOnlineLogNext += entry;
    gOnlineLogUsed += static_cast<uint32_t>(entry);
    gOnlineLogLines += 1;
    return true;
}

// Writes the text and, when asked, CR LF, in one write, so that a reader never sees a line
// without its end: 0 or the positive system error code.
int WriteTextRaw(int fd, const char* text, bool addCrLf) {
    std::string line(text);
    if (addCrLf) {
        line += "\r\n";
    }
    const int rc = WriteFile(fd, line.data(), line.size());
    return rc < 0 ? -rc : 0;
}

// The box with the alarm that PARMS_ALARM asks for, shown at once.
int ShowBoxNow(int kind, const char* text, int style) {
    const bool isError = kind != MSG_WARNING;
    if (IsWindowThread() && (gParms & PARMS_ALARM) != 0) {
        SoundAlarm(isError ? AlarmKind::Error : AlarmKind::Warning);
    }
    return ShowWarningOrErrorBox(isError, text, style);
}

// Shows an error box on the window thread, or asks the main window for one from any other.
void ShowOrPostError(const char* text) {
    if (IsWindowThread()) {
        ShowMessageBox(MSG_ERROR, text, MB_OK);
    } else {
        PostShowMessage(text, true);
    }
}

void ReportWriteFailure(int messageNumber, int code, int line, bool log) {
    char report[kLogLineSize];
    FormatErrorReport(report, sizeof report, messageNumber, code, kModuleWrite, line);
    if (log) {
        WriteLogLine(report);
    }
    ShowOrPostError(report);
}

}  // namespace

void WriteLogLine(const char* text) {
    if ((gParms2 & PARMS2_NO_LOGGING) != 0) {
        return;
    }
    int writeError = 0;
    bool appended = false;
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        EnsureOnlineLogLocked();
        char line[kLogLineSize];
        BuildLogLine(text, line);
        if (gLogFile >= 0) {
            writeError = WriteTextRaw(gLogFile, line, true);
        }
        appended = AppendOnlineLogLocked(line, std::strlen(line));
    }
    // A failed write to the log itself is shown, not logged again; the box waits outside the
    // lock so that other threads go on logging.
    if (writeError != 0) {
        ReportWriteFailure(kMsgErrorWritingLog, writeError, __LINE__, false);
    }
    LogLineListener listener = gLogLineListener.load();
    if (appended && listener != nullptr) {
        listener();
    }
}

int WriteTextLine(int fd, const char* text, bool addCrLf, int messageNumber) {
    const int rc = WriteTextRaw(fd, text != nullptr ? text : "", addCrLf);
    if (rc != 0) {
        bool isLogFile;
        {
            std::lock_guard<std::mutex> hold(gLogLock);
            isLogFile = fd == gLogFile;
        }
        ReportWriteFailure(messageNumber, rc, __LINE__, !isLogFile);
    }
    return rc;
}

std::vector<std::string> OnlineLogLines() {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> hold(gLogLock);
    const uint8_t* at = gOnlineLog;
    while (at != nullptr && at < gOnlineLogNext) {
        int32_t length;
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
        lines.emplace_back(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
        at += length;
    }
    return lines;
}

void ReleaseOnlineLog() {
    std::lock_guard<std::mutex> hold(gLogLock);
    delete[] gOnlineLog;
    gOnlineLog = nullptr;
    gOnlineLogNext = nullptr;
    gOnlineLogUsed = 0;
    gOnlineLogLines = 0;
    gOnlineLogSize = 0;
}

void SetLogLineListener(LogLineListener listener) {
    gLogLineListener.store(listener);
}

bool IsSchedulerFile(const char* name) {
    const std::string path = name != nullptr ? name : "";
    for (const char* own : kSchedulerFiles) {
        if (NamesSameFile(path, own)) {
            return true;
        }
    }
    return false;
}

int OpenLogFile(const char* name, bool truncate) {
    if (IsSchedulerFile(name)) {
        return -ERROR_INVALID_NAME;
    }
    FileOpenMode mode;
    mode.access = FileAccess::Write;
    mode.action = truncate ? FileOpenAction::Replace : FileOpenAction::OpenOrCreate;
    mode.share = FileShare::DenyWrite;
    mode.writeThrough = true;
    const int fd = OpenFile(name != nullptr ? name : "", mode);
    if (fd < 0) {
        return fd;
    }
    const int rc = SetAppendMode(fd);
    if (rc != 0) {
        CloseFile(fd);
        return rc;
    }
    return fd;
}

int SwapLogFile(int fd) {
    std::lock_guard<std::mutex> hold(gLogLock);
    const int old = gLogFile;
    gLogFile = fd;
    return old;
}

int CloseLogFile() {
    const int fd = SwapLogFile(-1);
    if (fd < 0) {
        return 0;
    }
    const int rc = CloseFile(fd);
    return rc < 0 && rc != -ERROR_INVALID_HANDLE ? rc : 0;
}

int ShowMessageBox(int kind, const char* text, int style) {
    const bool isError = kind != MSG_WARNING;
    // Only a box whose answer is known may be deferred; outside the message loop (the start)
    // a posted box might never be handled, so it is shown at once there.
    if (style == MB_OK && IsWindowThread() && InMessageLoop() && MainWindowHandle() != 0 &&
        !EngineLockFreeForOtherThreads() && PostShowMessage(text, isError) == 0) {
        return MBID_OK;
    }
    return ShowBoxNow(kind, text, style);
}

int ShowPostedMessageBox(int kind, const char* text) {
    return ShowBoxNow(kind, text, MB_OK);
}

int PostShowMessage(const char* text, bool isError) {
    return PostMessageBoxRequest(text, isError);
}

void FormatErrorReport(char* out, size_t outSize, int messageNumber, long code, const char* module, int line) {
    if (out == nullptr || outSize == 0) {
        return;
    }
    std::snprintf(out, outSize, "%s %ld (%s line: %d)", QelString(messageNumber).c_str(), code,
                  module != nullptr ? module : "", line);
}

void FormatErrorReportNoCode(char* out, size_t outSize, int messageNumber, const char* module, int line) {
    if (out == nullptr || outSize == 0) {
        return;
    }
    std::snprintf(out, outSize, "%s (%s line: %d)", QelString(messageNumber).c_str(),
                  module != nullptr ? module : "", line);
}

void FormatErrorReportName(char* out, size_t outSize, int messageNumber, const char* name, const char* module,
                           int line) {
    if (out == nullptr || outSize == 0) {
        return;
    }
    std::snprintf(out, outSize, "%s %s (%s line: %d)", QelString(messageNumber).c_str(), name != nullptr ? name : "",
                  module != nullptr ? module : "", line);
}

void ReportError(int messageNumber, long code, const char* module, int line, bool log, bool box) {
    char report[kLogLineSize];
    FormatErrorReport(report, sizeof report, messageNumber, code, module, line);
    if (log) {
        WriteLogLine(report);
    }
    if (box) {
        ShowOrPostError(report);
    }
}
