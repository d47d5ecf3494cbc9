// The log, the one message box, and the common error-report form used by every module.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

constexpr int MSG_WARNING = 98;
constexpr int MSG_ERROR = 99;

constexpr int PATH_IS_FILE = 1;
constexpr int PATH_IS_DIRECTORY = 2;
constexpr int PATH_NOT_FOUND = 3;
constexpr int PATH_CHECK_FAILED = 99;

// Message-box style bits and results (the values the dialogs pass and test).
constexpr int MB_OK = 0x0000;
constexpr int MB_OKCANCEL = 0x0001;
constexpr int MB_YESNOCANCEL = 0x0003;
constexpr int MB_YESNO = 0x0004;
constexpr int MB_ICONQUESTION = 0x0010;
constexpr int MB_DEFBUTTON2 = 0x0100;
constexpr int MB_DEFBUTTON3 = 0x0200;
constexpr int MBID_OK = 1;
constexpr int MBID_CANCEL = 2;
constexpr int MBID_YES = 6;
constexpr int MBID_NO = 7;

// The modules that error reports name, by what they hold.
constexpr const char* MODULE_QEL = "QEL";            // start-up, settings
constexpr const char* MODULE_QELIO = "QELIO";        // data file
constexpr const char* MODULE_QELMEM = "QELMEM";      // memory
constexpr const char* MODULE_QELOBJ = "QELOBJ";      // object window, snapshots, WriteTextLine
constexpr const char* MODULE_QELQUEUE = "QELQUEUE";  // request server, run-calendar check and packing
constexpr const char* MODULE_QELRPT = "QELRPT";      // reports
constexpr const char* MODULE_QELTASK = "QELTASK";    // eligibility, job queues, session start
constexpr const char* MODULE_QELTHRD = "QELTHRD";    // worker threads
constexpr const char* MODULE_QELUTIL1 = "QELUTIL1";  // log, path test, lists, replacement variables, window helpers
constexpr const char* MODULE_QELUTIL2 = "QELUTIL2";  // list fillers, dates, special days, run-state save, font, expiry, stop
constexpr const char* MODULE_QELDLG8 = "QELDLG8";    // events dialog

constexpr int kLogLineSize = 260;           // a log line, stamp and text, with its terminator
constexpr int kLogTextMax = 244;            // the longest text that fits behind the stamp

// The log lock guards the log file handle, the writes to it and the on-line log with its
// counters. It is held only around one line's write and copy, never while a box is shown, and
// it is never taken while the engine lock is wanted (the engine lock may be held around it).
extern std::mutex gLogLock;

// The open log file (a descriptor), or -1 while none is open.
extern int gLogFile;

// The on-line log: one block of (LOG SIZE + 1) x 1024 bytes holding OnlineLogEntry records
// packed one after the other (int32_t length, then that many bytes of the line: stamp, blank
// and text, no CR LF, no terminating zero). nullptr while it is not allocated. Read and
// written under gLogLock.
extern uint8_t* gOnlineLog;
extern uint8_t* gOnlineLogNext;             // behind the last entry
extern uint32_t gOnlineLogUsed;             // bytes used, entry headers included
extern uint32_t gOnlineLogLines;            // entries
extern uint32_t gOnlineLogSize;             // size of the block while it is allocated

// The lines of the on-line log in order, copied under the log lock (Log console, snapshot).
std::vector<std::string> OnlineLogLines();

// Releases the on-line log (Clear Window, a change of LOG SIZE, FreeAllData); the next logged
// line allocates it again at the size LOG SIZE asks for then.
void ReleaseOnlineLog();

// Called (outside the log lock) after every line that reached the on-line log, so that an
// open Log console can scroll to it; nullptr for none. Any thread.
using LogLineListener = void (*)();
void SetLogLineListener(LogLineListener listener);

// Whether a name leads to one of the scheduler's own files in its working directory (QEL.DAT,
// QEL.INI, the start-up copy), by device and inode or by name, which no log may ever be.
bool IsSchedulerFile(const char* name);

// Opens a file as the log file is opened: write-only, deny-write, close-on-exec, in append
// mode, created when missing, replaced when truncate is set, positioned at its end. Lines are
// made durable in groups (WriteLogLine), not by a write-through file.
// Returns the descriptor, or a negated system error code; one of the scheduler's own files is
// refused, untouched, as no valid log name (-ERROR_INVALID_NAME).
[[nodiscard]] int OpenLogFile(const char* name, bool truncate);

// Makes fd the log file (under the log lock) and returns the descriptor it replaces (-1 for
// none), with every line written to it made durable; the caller closes that one. While a log
// file is open a thread of the log makes its lines durable; -1 ends that thread.
[[nodiscard]] int SwapLogFile(int fd);

// Closes the log file, with every line written made durable first: 0, or the negated system
// error code of the failed close. Closing when none is open is no error.
[[nodiscard]] int CloseLogFile();

// Writes one time-stamped line to the log file and the on-line log. Any thread. A text too long
// for the line is cut to fit. A line that cannot be written to the file is shown as an error
// box ("Error Writing To Log File. RC:") and still added to the on-line log; the next line
// tries the file again, so a caller has nothing left to do about it.
// Each line reaches the file whole, in one write, or not at all (a write cut short by a full
// disk is cut back to the line's start). The lines are written at once but made durable in
// groups: one fdatasync at most 100 ms after the first line of a burst, and at the calls below.
void WriteLogLine(const char* text);

// WriteLogLine for a caller whose answer depends on the line: 0 when it reached the log file
// (or logging is switched off), else the negated system error code (-ERROR_INVALID_HANDLE when
// no log file is open); a failed write was shown as WriteLogLine shows it.
[[nodiscard]] int WriteLogLineChecked(const char* text);

// The lines written to log files since the process started, and how many of them are durable
// (made so by an fdatasync): for the tests and the benchmarks.
struct LogDurability {
    uint64_t written;
    uint64_t durable;
};
LogDurability QueryLogDurability();

// Makes durable every line the calling thread has written (the request server, before it
// answers a request that logged): 0, or the negated system error code of the failed sync,
// which was shown.
[[nodiscard]] int MakeOwnLogLinesDurable();

// Writes a text (and CR LF when asked) to an open file; reports a failure with the
// string-table text messageNumber and returns the system error code, else 0.
[[nodiscard]] int WriteTextLine(int fd, const char* text, bool addCrLf, int messageNumber);

// Writes a whole file's text (a snapshot, a report) at the end of an open file in one write and
// makes it durable with one sync. A failed write leaves the file as it was before the call; a
// failure of either is reported as WriteTextLine reports one (logged, and shown or posted with
// messageNumber) and its system error code returned, else 0.
[[nodiscard]] int WriteTextBlock(int fd, const std::string& text, int messageNumber);

// The one warning/error box; returns the button pressed (MBID_*). On a thread without a
// window it shows nothing and returns at once: worker threads use PostShowMessage. A box with
// only OK asked for inside the message loop while the engine lock is held (a dialog writing
// the data file, say) is posted as UM_SHOW_MESSAGE instead and answers OK at once, so that no
// worker thread waits on the user for the lock; the box appears once the caller's unit of
// work has ended.
int ShowMessageBox(int kind, const char* text, int style);

// Shows the box at once, whatever the caller holds: the main window's UM_SHOW_MESSAGE.
int ShowPostedMessageBox(int kind, const char* text);

// UM_SHOW_MESSAGE: asks the main window to show the text in an error box (isError) or a
// warning box; the text is copied. Returns 0, or kNoSuchWindow when there is no main window
// (the text then went to standard error, so a caller that only wants it seen may drop this).
int PostShowMessage(const char* text, bool isError);

// The error-report forms, built into out (at most outSize bytes, always terminated):
//   "%s %ld (%s line: %ld)"  text of string messageNumber, code, module, line
//   "%s (%s line: %ld)"      without a code
//   "%s %s (%s line: %ld)"   with a name in place of the code
void FormatErrorReport(char* out, size_t outSize, int messageNumber, long code, const char* module, int line);
void FormatErrorReportNoCode(char* out, size_t outSize, int messageNumber, const char* module, int line);
void FormatErrorReportName(char* out, size_t outSize, int messageNumber, const char* name, const char* module,
                           int line);

// Convenience: build the report, log it, and show it as an error box (main thread) or post it
// (worker threads). Returns nothing; the caller returns its own code.
void ReportError(int messageNumber, long code, const char* module, int line, bool log = true, bool box = true);

// Switches to another log file (menu File, Log File...). Main thread.
void ChangeLogFile();

// The steps of ChangeLogFile after the file dialog, for a name already chosen: checks it,
// asks about truncating an existing file, switches, logs and writes LOG FILE. Returns 0 when
// the log was switched, kLogSwitchCancelled when the user cancelled, or the negated OS/2
// number of the failure, which was shown already.
inline constexpr int kLogSwitchCancelled = -1;
[[nodiscard]] int SwitchLogFile(const char* newName);

// Whether a path names a file or a directory (PATH_*).
[[nodiscard]] int QueryPathKind(char* path, bool wantDirectory);
