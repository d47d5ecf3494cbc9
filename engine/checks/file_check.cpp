// The file check thread, the change test of a watched file and the test that it is free.
#include "engine/checks/file_check.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/calendar/date_text.h"
#include "engine/checks/check_timer.h"
#include "engine/log/console_lines.h"
#include "engine/state/engine_state.h"
#include "engine/state/settings.h"
#include "engine/store/data_file.h"
#include "engine/store/lists.h"
#include "include/stored_records.h"
#include "platform/clock.h"
#include "platform/dir_entry.h"
#include "platform/pm/alarm.h"

namespace {

constexpr int kFileStatusLine = 2;
constexpr int kFileStatusColumn = 19;
constexpr int kAlarmHertz = 1380;
constexpr int kAlarmMs = 250;
constexpr uint8_t kLinkSet = 1;

uint32_t LastWriteStamp(const FILEFINDBUF3& entry) {
    // A FAT date holds the year above the month above the day, and a FAT time the hours above
    // the minutes above the seconds, so the packed pair compares in calendar order.
    return (static_cast<uint32_t>(entry.u16(FILEFINDBUF3::kLastWriteDate)) << 16) |
           entry.u16(FILEFINDBUF3::kLastWriteTime);
}

void SetEventLinks(EventNode& event) {
    if ((gParms & PARMS_ALARM) != 0) {
        SoundTone(kAlarmHertz, kAlarmMs);
    }
    for (LinkNode* link = event.firstLink; link != nullptr; link = link->nextInEvent) {
        link->rec.state = kLinkSet;
        QueueLinkStateWrite(*link);
    }
}

void CheckModifiedFile(EventNode& event) {
    const std::string spec(event.rec.fileSpec, strnlen(event.rec.fileSpec, sizeof event.rec.fileSpec));
    FILEFINDBUF3 entry;
    std::string found;
    if (FindFirstMatch(spec, FindWhat::Files, &entry, &found) != 0) {
        // A missing file counts as changed as soon as it is there again.
        FILEFINDBUF3& snapshot = event.rec.snapshot;
        snapshot.setU32(FILEFINDBUF3::kFileSize, 0);
        snapshot.setU16(FILEFINDBUF3::kLastWriteDate, 0);
        snapshot.setU16(FILEFINDBUF3::kLastWriteTime, 0);
        return;
    }
    // A change that is still being written is found again on a later check.
    if (!FileEntryChanged(entry, event.rec.snapshot) || !FileIsFree(found)) {
        return;
    }
    event.rec.snapshot = entry;
    SetEventLinks(event);
}

void CheckMissingFile(EventNode& event) {
    const std::string spec(event.rec.fileSpec, strnlen(event.rec.fileSpec, sizeof event.rec.fileSpec));
    FILEFINDBUF3 entry;
    if (FindFirstMatch(spec, FindWhat::Files, &entry) != 0) {
        SetEventLinks(event);
    }
}

void IgnoreSignal(int) {}

// A lease break sends SIGIO, whose default action ends the process. The scheduler takes leases
// only for an instant, but a writer opening the file in that instant must not end it. A
// handler (not SIG_IGN) keeps the disposition from being inherited by the programs started.
void IgnoreLeaseBreaks() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = IgnoreSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGIO, &action, nullptr);
    });
}

}  // namespace

bool FileEntryChanged(const FILEFINDBUF3& entry, const FILEFINDBUF3& snapshot) {
    if (entry.u32(FILEFINDBUF3::kFileSize) != snapshot.u32(FILEFINDBUF3::kFileSize)) return true;
    return LastWriteStamp(entry) > LastWriteStamp(snapshot);
}

bool FileIsFree(const std::string& path) {
    IgnoreLeaseBreaks();
    // Opened for reading (a read-only file is watched like any other) and without waiting on a
    // lease that another process holds.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    // The kernel grants a read lease only while no process has the file open for writing.
    bool free = true;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (errno == EAGAIN || errno == EBUSY) {
        free = false;
    }
    // Any other refusal (a file of another owner, a file system without leases) leaves no way
    // to tell; the file then counts as free.
    close(fd);
    return free;
}

void RunFileCheck() {
    std::lock_guard<std::recursive_mutex> hold(gEngineLock);
    // Reading the clock has no failure, so there is nothing to check.
    const DATETIME now = QueryDateTime();
    char stamp[kStampBufferSize];
    if (FormatDateTime(now, stamp, sizeof stamp, DATE_MODE_LONG_YEAR, gIntlDates) != 0) {
        stamp[0] = '\0';
    }
    std::snprintf(gStatusLines[kFileStatusLine] + kFileStatusColumn, kStatusLineSize - kFileStatusColumn, "%s",
                  stamp);
    for (EventNode* event = gEventList; event != nullptr; event = event->next) {
        if (event->firstLink == nullptr) continue;
        if (event->rec.type == EVENT_FILE_MODIFICATION) {
            CheckModifiedFile(*event);
        } else if (event->rec.type == EVENT_FILE_MISSING) {
            CheckMissingFile(*event);
        }
    }
    // The links the check set are in the file before it ends; a failure was reported.
    AfterReportedWriteFailure(FlushLinkStates());
    RepaintStatusConsole();
}

void FileCheckThread(StopSignal& /*stop*/) {
    CheckCycle cycle;
    cycle.own = gFileSem;
    cycle.delay = gFileDelaySem;
    cycle.intervalIndex = &gFileCheck;
    cycle.mutex = &gCheckFileMutex;
    cycle.resetDelayBeforeStart = false;
    cycle.startLine = 260;
    cycle.waitLine = 273;
    cycle.work = RunFileCheck;
    RunCheckCycle(cycle);
}
