// The migration of a version 2 data file: reads QEL.DAT and writes QEL.D3T of version 3,
// logging each step into QELMIG.LOG.
#pragma once
#include <cstdint>
#include <string>

namespace qelmig {

// Exit codes of the migration besides 0 (complete) and the bytes read before a failed read.
constexpr int32_t kExitLogNotOpened = -3;
constexpr int32_t kExitDataFileNotOpened = -7;
constexpr int32_t kExitBadHeader = -10;
constexpr int32_t kExitFailure = 1;  // a failed write, move or close, or a record it cannot read

// Works on QEL.DAT, QEL.D3T and QELMIG.LOG in `directory`; returns the exit code.
int32_t RunMigration(const std::string& directory);

}  // namespace qelmig
