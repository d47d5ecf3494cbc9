// The directory-entry snapshot of an event's file for the migration.
#include "datatools/common/dir_snapshot.h"

#include <cstring>

namespace qeltools {

FILEFINDBUF3 SnapshotOfFile(const std::string& directory, const char* spec, size_t width) {
    FILEFINDBUF3 entry{};
    std::string name(spec, strnlen(spec, width));
    if (name.empty()) return entry;
    std::string path = name[0] == '/' || directory == "." ? name : directory + "/" + name;
    (void)path;
    return entry;
}

}  // namespace qeltools
