// The data-file fault of the tests: writes to QEL.DAT fail as on a full disk, or the process
// is killed right after its next write to QEL.DAT, as a crash in the middle of a change.
//
// In a test program that links qeltestfault, the test sets the fault itself with
// SetDataFileFault. A real qel gets it with LD_PRELOAD=kDataFileFaultLibrary and
// QEL_DATA_FILE_FAULT=<control file>: the fault follows the control file's first word,
// "fail" or "kill", read at every write; no file (or another word) means no fault.
#pragma once

namespace qeltest {

enum class DataFileFault { None = 0, Fail = 1, Kill = 2 };

// The fault of this process from now on.
void SetDataFileFault(DataFileFault fault);

// The library to preload into a real qel and the variable naming its control file.
extern const char* const kDataFileFaultLibrary;
inline constexpr const char kDataFileFaultVariable[] = "QEL_DATA_FILE_FAULT";

}  // namespace qeltest
