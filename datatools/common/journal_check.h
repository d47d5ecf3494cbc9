// The rollback journal beside a data file (QEL.JNL): the scheduler keeps in it the old bytes of
// the change it is writing, and its next start puts them back when the change was cut short
// (a crash, a failing disk). A tool that read QEL.DAT meanwhile could copy a half-written
// record, so both tools leave such a file alone until the scheduler has put it right.
#pragma once
#include <string>

namespace qeltools {

// Whether the journal in directory holds a change to that directory's QEL.DAT (the same file,
// by device and inode) that was not finished. A missing, cleared, torn journal, or one of
// another file, holds none.
bool JournalHoldsUnfinishedChange(const std::string& directory);

// The tools' message for such a file.
inline constexpr const char kUnfinishedChangeMessage[] =
    "QEL.JNL holds a change to QEL.DAT that was cut short. Start qel once in this directory: it puts "
    "the records back as they were. Then run this program again.";

}  // namespace qeltools
