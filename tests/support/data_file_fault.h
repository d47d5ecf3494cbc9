// The data-file fault of the tests: writes to QEL.DAT fail as on a full disk; or the process
// is killed right after its next write to QEL.DAT, as a crash in the middle of a change; or a
// write reaches the file in part (its first half) before it fails with an I/O error, once
// (Short: the next write to QEL.DAT only) or every time (Torn); or a write reaches the file in
// part and the process is killed at once (Cut), as a crash in the middle of a write.
//
// In a test program that links qeltestfault, the test sets the fault itself with
// SetDataFileFault (each call with Short arms it again). A real qel gets it with
// LD_PRELOAD=kDataFileFaultLibrary and QEL_DATA_FILE_FAULT=<control file>: the fault follows
// the control file's first word, "fail", "kill", "short", "torn" or "cut", read at every write; no
// file (or another word) means no fault. A "short" fault fires once for each different text
// of the control file ("short 1", "short 2", ...).
#pragma once

namespace qeltest {

enum class DataFileFault { None = 0, Fail = 1, Kill = 2, Short = 3, Torn = 4, Cut = 5 };

// The fault of this process from now on.
void SetDataFileFault(DataFileFault fault);

// The fault of this process once the next `writes` writes to QEL.DAT have gone through, to
// strike a later write of a group.
void SetDataFileFaultAfter(DataFileFault fault, int writes);

// The library to preload into a real qel and the variable naming its control file.
extern const char* const kDataFileFaultLibrary;
inline constexpr const char kDataFileFaultVariable[] = "QEL_DATA_FILE_FAULT";

}  // namespace qeltest
