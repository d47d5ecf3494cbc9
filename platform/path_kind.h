// What a path names, as the dialogs' path test needs it: a file, a directory, nothing (and
// whether the directory that should hold it is missing too), or a name that is no valid path.
// The path is taken as it is: no case is changed and no wildcard is expanded.
#pragma once
#include <string>

enum class PathType {
    File,           // exists and is no directory (a regular file, a device, a FIFO...)
    Directory,      // exists and is a directory (a symbolic link is followed)
    FileNotFound,   // missing, but the directory that would hold it exists
    PathNotFound,   // a directory on the way is missing or is no directory
    InvalidName,    // empty, too long, or otherwise refused by the system as a name
    CheckFailed,    // the system could not tell (access denied on the way, I/O error...)
};

// The type of path. *os2Code (when given) receives the OS/2 number that matches the answer:
// 0 for File and Directory, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME or
// ERROR_FILENAME_EXCED_RANGE, or the number of the failure. A trailing '/' is allowed
// and asks the same question of the path without it.
PathType QueryPathType(const std::string& path, int* os2Code = nullptr);
