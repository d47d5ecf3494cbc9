// The log file and the on-line log, the one warning and error box, and the error-report forms.
#include "engine/log/log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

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
#include "platform/stop_signal.h"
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

// The log is made durable in groups. Every line is written at once with a plain write, so the
// system holds it as soon as WriteLogLine returns (a killed scheduler loses nothing); one
// fdatasync then puts the lines written so far on the disk: kSyncAfter after the first line of
// a burst (the flusher thread), which leaves the sync itself 20 ms to be done within 100 ms of
// that line, before a request that logged is answered, at a switch to another log file and at
// the close.
constexpr auto kSyncAfter = std::chrono::milliseconds(80);

// Held around one fdatasync of the log and around a switch of its descriptor, so that no sync
// meets a descriptor being closed. Taken before gLogLock, never while it is held.
std::mutex gLogSyncLock;

// Under gLogLock: the lines written to log files so far, how many of them are durable, and
// when the first line that is not yet durable was written.
uint64_t gLinesWritten = 0;
uint64_t gLinesDurable = 0;
std::chrono::steady_clock::time_point gBurstStart;

// The last line the calling thread wrote (its number among gLinesWritten).
thread_local uint64_t tOwnLastLine = 0;

// The flusher: a thread that sleeps without a time-out while every line is durable, and until
// kSyncAfter after the first line while a burst waits. It runs while a log file is open.
// Its state is under gLogLock; gFlusherControl serialises its start and its stop.
std::mutex gFlusherControl;
std::condition_variable gBurstBegun;
bool gFlusherStop = false;
bool gFlusherRunning = false;
std::thread gFlusher;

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

// Writes the text and, when asked, CR LF, in one write at the end of the file, whole or not at
// all, so that a reader never sees a line without its end and a full disk leaves no part of a
// line behind: 0 or the positive system error code.
int WriteTextRaw(int fd, const char* text, bool addCrLf) {
    std::string line(text);
    if (addCrLf) {
        line += "\r\n";
    }
    const int rc = AppendFileWhole(fd, line.data(), line.size());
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

// Makes the lines up to number upTo durable (those written since come along): 0, or the
// negated system error of the failed sync, which was shown. Lines of a failed sync count as
// done, so a disk that fails is not asked again and again for the same lines.
int SyncLogLinesUpTo(uint64_t upTo) {
    // Lines that are durable already wait for nothing, not even a sync that runs now.
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        if (gLinesDurable >= upTo || gLinesDurable >= gLinesWritten) {
            return 0;
        }
    }
    int fd;
    uint64_t written;
    std::unique_lock<std::mutex> syncing(gLogSyncLock);
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        if (gLinesDurable >= upTo || gLinesDurable >= gLinesWritten) {
            return 0;
        }
        fd = gLogFile;
        written = gLinesWritten;
    }
    // The lines of a file that is gone were made durable when it was switched away.
    const int rc = fd >= 0 ? FlushFile(fd) : 0;
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        if (written > gLinesDurable) {
            gLinesDurable = written;
        }
    }
    syncing.unlock();
    if (rc < 0) {
        ReportWriteFailure(kMsgErrorWritingLog, -rc, __LINE__, false);
    }
    return rc;
}

void FlushBursts() {
    NameThisThread("qel-log");
    std::unique_lock<std::mutex> hold(gLogLock);
    while (!gFlusherStop) {
        if (gLinesDurable >= gLinesWritten) {
            gBurstBegun.wait(hold);
            continue;
        }
        const auto due = gBurstStart + kSyncAfter;
        if (std::chrono::steady_clock::now() < due) {
            gBurstBegun.wait_until(hold, due);
            continue;
        }
        hold.unlock();
        (void)SyncLogLinesUpTo(UINT64_MAX);   // a failure was shown
        hold.lock();
    }
}

// Starts the flusher when it is not running. Without a thread (the system refused one) every
// line is made durable by its writer.
void StartFlusher() {
    std::lock_guard<std::mutex> control(gFlusherControl);
    if (gFlusher.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        gFlusherStop = false;
    }
    try {
        gFlusher = std::thread(FlushBursts);
    } catch (const std::system_error&) {
        return;
    }
    std::lock_guard<std::mutex> hold(gLogLock);
    gFlusherRunning = true;
}

void StopFlusher() {
    std::lock_guard<std::mutex> control(gFlusherControl);
    if (!gFlusher.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        gFlusherStop = true;
        gFlusherRunning = false;
    }
    gBurstBegun.notify_all();
    gFlusher.join();
}

// Ends the flusher with the process when the log was never closed (a start that failed), with
// every line written made durable first.
struct FlusherAtExit {
    ~FlusherAtExit() {
        (void)SyncLogLinesUpTo(UINT64_MAX);
        StopFlusher();
    }
} gFlusherAtExit;

}  // namespace

int WriteLogLineChecked(const char* text) {
    if ((gParms2 & PARMS2_NO_LOGGING) != 0) {
        return 0;
    }
    int writeError = 0;
    bool noFile = false;
    bool appended = false;
    bool burstBegun = false;
    bool syncNow = false;
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> hold(gLogLock);
        EnsureOnlineLogLocked();
        char line[kLogLineSize];
        BuildLogLine(text, line);
        noFile = gLogFile < 0;
        if (!noFile) {
            writeError = WriteTextRaw(gLogFile, line, true);
        }
        if (!noFile && writeError == 0) {
            number = ++gLinesWritten;
            tOwnLastLine = number;
            if (number == gLinesDurable + 1) {
                gBurstStart = std::chrono::steady_clock::now();
                burstBegun = gFlusherRunning;
            }
            syncNow = !gFlusherRunning;
        }
        appended = AppendOnlineLogLocked(line, std::strlen(line));
    }
    if (burstBegun) {
        gBurstBegun.notify_one();
    }
    if (syncNow) {
        (void)SyncLogLinesUpTo(number);   // a failure was shown
    }
    // A failed write to the log itself is shown, not logged again; the box waits outside the
    // lock so that other threads go on logging. Without a log file there is nothing to show.
    if (writeError != 0) {
        ReportWriteFailure(kMsgErrorWritingLog, writeError, __LINE__, false);
    }
    LogLineListener listener = gLogLineListener.load();
    if (appended && listener != nullptr) {
        listener();
    }
    if (noFile) {
        return -ERROR_INVALID_HANDLE;
    }
    return -writeError;
}

void WriteLogLine(const char* text) {
    // Its failure was shown by the write itself.
    (void)WriteLogLineChecked(text);
}

LogDurability QueryLogDurability() {
    std::lock_guard<std::mutex> hold(gLogLock);
    return {gLinesWritten, gLinesDurable};
}

int MakeOwnLogLinesDurable() {
    return SyncLogLinesUpTo(tOwnLastLine);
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

int WriteTextBlock(int fd, const std::string& text, int messageNumber) {
    int rc = AppendFileWhole(fd, text.data(), text.size());
    if (rc == 0) {
        rc = FlushFile(fd);
    }
    if (rc != 0) {
        ReportWriteFailure(messageNumber, -rc, __LINE__, true);
    }
    return -rc;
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
    int old;
    int rc = 0;
    {
        std::lock_guard<std::mutex> syncing(gLogSyncLock);
        uint64_t written;
        bool pending;
        {
            std::lock_guard<std::mutex> hold(gLogLock);
            old = gLogFile;
            gLogFile = fd;
            written = gLinesWritten;
            pending = gLinesDurable < gLinesWritten;
        }
        // The old file's lines are made durable before it is handed back to be closed.
        if (old >= 0 && pending) {
            rc = FlushFile(old);
        }
        std::lock_guard<std::mutex> hold(gLogLock);
        if (written > gLinesDurable) {
            gLinesDurable = written;
        }
    }
    if (rc < 0) {
        ReportWriteFailure(kMsgErrorWritingLog, -rc, __LINE__, false);
    }
    if (fd >= 0) {
        StartFlusher();
    } else {
        StopFlusher();
    }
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
