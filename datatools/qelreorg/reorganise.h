// The reorganisation of the data file: copies QEL.DAT to QEL.DA2 without its free records,
// tracing every record and printing the totals.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace qelreorg {

// Works on QEL.DAT and QEL.DA2 in `directory`, printing to `out`. Returns 0 when the copy is
// complete, 1 when a failure (printed) ended it; QEL.DA2 then holds the records copied so far.
// The files stay open for CloseReorgFiles.
int32_t RunReorganisation(const std::string& directory, std::FILE* out);

// Closes QEL.DAT and QEL.DA2 if they are open; the exit-list routine of the tool. Returns 0,
// or 1 when a close failed (printed).
int32_t CloseReorgFiles();

}  // namespace qelreorg
