// The directory entry of a watched file, as the scheduler's load takes it: the file
// specification is looked up (first match of a wildcard, relative names from the directory the
// tool works in) and its entry filled; all zero when no file matches.
#pragma once
#include <cstddef>
#include <string>

#include "include/dir_entry.h"

namespace qeltools {

// `spec` is a fixed-width field of `width` bytes, terminated or not.
FILEFINDBUF3 SnapshotOfFile(const std::string& directory, const char* spec, size_t width);

}  // namespace qeltools
