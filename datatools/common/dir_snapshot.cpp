// The directory-entry snapshot of an event's file for the migration, from the OS layer's
// first-match lookup, so that it has the bytes the scheduler's own lookup gives.
#include "datatools/common/dir_snapshot.h"

#include <cstring>

#include "platform/dir_entry.h"

namespace qeltools {

FILEFINDBUF3 SnapshotOfFile(const std::string& directory, const char* spec, size_t width) {
    FILEFINDBUF3 entry{};
    const std::string name(spec, strnlen(spec, width));
    if (name.empty()) return entry;
    const std::string path = name[0] == '/' || directory == "." ? name : directory + "/" + name;
    if (FindFirstMatch(path, FindWhat::Files, &entry) != 0) entry = FILEFINDBUF3{};
    return entry;
}

}  // namespace qeltools
