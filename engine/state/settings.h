// The scheduler's settings (QEL.INI, application "QEL") and command-line options, read by
// LoadSettings at start and changed by the System Configuration pages while it runs.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// PARMS bits.
constexpr uint8_t PARMS_ALARM = 0x01;
constexpr uint8_t PARMS_WARN_ON_EDIT = 0x02;
constexpr uint8_t PARMS_WARN_ON_DELETE = 0x04;
constexpr uint8_t PARMS_TRUNCATE_LOG = 0x08;
constexpr uint8_t PARMS_LOG_CONSOLE_OPEN = 0x20;
constexpr uint8_t PARMS_STATUS_CONSOLE_OPEN = 0x40;
constexpr uint8_t PARMS_RUNNING_CONSOLE_OPEN = 0x80;

// PARMS 2 bits.
constexpr uint8_t PARMS2_NO_SENTREX_WARNING = 0x01;
constexpr uint8_t PARMS2_NO_ONLINE_LOG = 0x02;
constexpr uint8_t PARMS2_NO_LOGGING = 0x04;
constexpr uint8_t PARMS2_REPLACE_SNAPSHOTS = 0x10;

// RESTART bits, and the blocked-queue option in bits 6 and 7.
constexpr uint8_t RESTART_SAVE_FILE_STATISTICS = 0x02;
constexpr uint8_t RESTART_SAVE_DEPENDENCY_STATE = 0x04;
constexpr uint8_t RESTART_REQUEUE_INTERRUPTED = 0x08;
constexpr uint8_t RESTART_SAVE_ENVIRONMENT = 0x10;
constexpr uint8_t RESTART_SAVE_JOB_QUEUES = 0x20;
constexpr uint8_t BLOCKED_QUEUE_MASK = 0xC0;
constexpr uint8_t BLOCKED_QUEUE_IGNORE_NO_RESET = 0x40;
constexpr uint8_t BLOCKED_QUEUE_IGNORE_RESET = 0x80;
constexpr uint8_t BLOCKED_QUEUE_ADD = 0xC0;   // a stored 0x00 acts as this

constexpr int kIntervalCount = 20;          // interval indexes 0..19: (index + 1) x 30 seconds
constexpr int kMaxLogSize = 63;             // LOG SIZE 0..63: (LOG SIZE + 1) KB on-line log
constexpr int kFileNameSize = 260;
constexpr int kFontDlgSize = 168;

extern const char* const CHECK_INTERVAL_TEXTS[kIntervalCount];   // "0:30" .. "10:00"

// Who may touch which setting. The texts (the log and snapshot file names), the console
// coordinates and FONTDLG are read and written under the engine lock, or before the worker
// threads start. The flag bytes (PARMS, PARMS 2, RESTART, BUS DAYS), the three check intervals
// and LOG SIZE are read by worker threads while the main thread's pages change them: they are
// atomic, each read and write whole; a flag change of one bit is one atomic |= or &=.
extern char gLogFileName[kFileNameSize];
extern char gSnapshotLogFileName[kFileNameSize];
extern char gSnapshotStatusFileName[kFileNameSize];
extern std::atomic<uint32_t> gIndSessCheck;
extern std::atomic<uint32_t> gFileCheck;
extern std::atomic<uint32_t> gClockCheck;
extern std::atomic<uint32_t> gLogSize;
extern int32_t gConsoleCoordinates[16];     // x, y, cx, cy: main window, Log, Status, Running
extern std::atomic<uint8_t> gParms;
extern std::atomic<uint8_t> gParms2;
extern std::atomic<uint8_t> gRestart;
extern std::atomic<uint8_t> gBusDays;       // bit n = weekday n (0 Sunday) is a business day
extern uint8_t gFontDlg[kFontDlgSize];
static_assert(std::atomic<uint8_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

// Defaults of the keys that have one of their own.
constexpr uint32_t kDefaultIntervalIndex = 1;   // IND SESS CHECK, FILE CHECK, CLOCK CHECK: 1:00
constexpr uint32_t kDefaultLogSize = 3;         // 4 KB on-line log
constexpr uint8_t kDefaultParms = 0x07;
constexpr uint8_t kDefaultParms2 = 0x00;
constexpr uint8_t kDefaultRestart = 0xD4;
constexpr uint8_t kDefaultBusDays = 0x3E;       // Monday to Friday

// Command-line options (memory only).
extern bool gNoRestart;
extern bool gNoRequeue;
extern bool gStartMinimized;
extern bool gIntlDates;

class Profile;

// The open profile QEL.INI of the current directory (opened at the start), or nullptr.
extern Profile* gHini;

// Reads every key of QEL.INI into the settings, writing missing keys with their defaults. An
// interval index above 19 or a LOG SIZE above 63 found in the profile is taken as the key's
// default. Returns the result of the last profile call (0 or a negative code).
int LoadSettings();

// Write one setting of gAppName's section to QEL.INI (nothing when it is not open), as the
// configuration pages, the consoles, the main window, the log-file switch and the shutdown do.
// A write that fails is not reported: the setting holds for this run all the same, and QEL.INI
// keeps the value it had, which the next start reads. A QEL.INI that could not be read at the
// start refuses every write, so that it is never overwritten with the defaults.
void WriteSettingData(const char* key, const void* data, size_t size);
void WriteSettingString(const char* key, const char* value);

// Every setting at its default, as a first run without QEL.INI has them, the command-line
// options off and no open profile.
void DefaultAllSettings();

// The options that the command line gave, and whether a word that is no option was met.
struct CommandLineOptions {
    bool unknownWord = false;
};

// Reads the command-line options: each argument after the program name is turned to upper
// case in place and compared as a whole word with NORESTART, NOREQUEUE, MIN, NOSX and INTL.
// NOSX sets PARMS2_NO_SENTREX_WARNING in memory only.
CommandLineOptions ReadCommandLineOptions(int argc, char** argv);

// The text of an interval index for status lines and sliders ("0:30" .. "10:00"); an index out
// of range gives the text of the default index.
const char* IntervalText(uint32_t index);
