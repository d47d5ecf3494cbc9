// The six pages of the System Configuration notebook: Timers, Preferences I, Preferences II,
// Restart, Business Days and Snapshot. Each shows the live settings when it is turned to
// (UM_INIT), keeps the user's changes pending with a changed flag, and answers the commands
// Undo (535: the live settings again), Default (563: the defaults, pending) and Save (534:
// the pending values made live, written to QEL.INI and logged). The pages are made by the
// page table's "dialog procedures" below; their controls are known by these ids.
#pragma once
#include <cstdint>

class NotebookPage;

// Page dialogs.
inline constexpr uint32_t DLG_TIMERS = 325;
inline constexpr uint32_t DLG_PREFERENCES_1 = 312;
inline constexpr uint32_t DLG_PREFERENCES_2 = 327;
inline constexpr uint32_t DLG_RESTART = 313;
inline constexpr uint32_t DLG_BUSINESS_DAYS = 326;
inline constexpr uint32_t DLG_SNAPSHOT = 328;

// Timers: the read-only interval fields and their sliders (20 positions, (i + 1) x 30 s).
inline constexpr int ID_CLOCK_CHECK_FIELD = 351;
inline constexpr int ID_CLOCK_CHECK_SLIDER = 651;
inline constexpr int ID_FILE_CHECK_FIELD = 350;
inline constexpr int ID_FILE_CHECK_SLIDER = 650;
inline constexpr int ID_IND_SESS_FIELD = 371;
inline constexpr int ID_IND_SESS_SLIDER = 696;

// Preferences I: one check box per PARMS or PARMS 2 bit.
inline constexpr int ID_SUPPRESS_SENTREX_WARNING = 277;
inline constexpr int ID_SUPPRESS_ONLINE_LOGGING = 279;
inline constexpr int ID_SUPPRESS_ALL_LOGGING = 278;
inline constexpr int ID_WARN_ON_EDIT = 273;
inline constexpr int ID_WARN_ON_DELETE = 274;
inline constexpr int ID_SOUND = 275;
inline constexpr int ID_TRUNCATE_LOG = 276;

// Preferences II: the blocked-queue option and the on-line log size (64 positions, p + 1 KB).
inline constexpr int ID_IGNORE_NO_RESET = 599;
inline constexpr int ID_IGNORE_RESET = 600;
inline constexpr int ID_ADD_TO_JOB_QUEUE = 601;
inline constexpr int ID_LOG_SIZE_FIELD = 364;
inline constexpr int ID_LOG_SIZE_SLIDER = 695;

// Restart: one check box per RESTART bit.
inline constexpr int ID_SAVE_ENVIRONMENT = 285;
inline constexpr int ID_SAVE_FILE_STATISTICS = 282;
inline constexpr int ID_SAVE_DEPENDENCY_STATE = 283;
inline constexpr int ID_REQUEUE_INTERRUPTED = 284;
inline constexpr int ID_SAVE_JOB_QUEUES = 286;

// Business Days: box ID_SUNDAY + n stands for weekday n (0 Sunday .. 6 Saturday).
inline constexpr int ID_SUNDAY = 611;

// Snapshot: the file names, their Find... buttons and Replace / Append.
inline constexpr int ID_LOG_SNAPSHOT_FIELD = 356;
inline constexpr int ID_STATUS_SNAPSHOT_FIELD = 355;
inline constexpr int ID_FIND_LOG_SNAPSHOT = 566;
inline constexpr int ID_FIND_STATUS_SNAPSHOT = 567;
inline constexpr int ID_REPLACE_SNAPSHOTS = 624;
inline constexpr int ID_APPEND_SNAPSHOTS = 625;

// The dialog procedures of the page table: each makes its page.
NotebookPage* TimersPageDlgProc();
NotebookPage* Preferences1PageDlgProc();
NotebookPage* Preferences2PageDlgProc();
NotebookPage* RestartPageDlgProc();
NotebookPage* BusinessDaysPageDlgProc();
NotebookPage* SnapshotPageDlgProc();
