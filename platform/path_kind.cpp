// What a path names: file, directory, missing, or not a valid name.
#include "platform/path_kind.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include "platform/file_error.h"

// Strips trailing slashes from a copy, refuses names that stat() could not take as they are, and
// lets stat() or its errno decide the rest, with one code driving both results.
PathType QueryPathType(const std::string& path, int* os2Code) {
    int code = 0;
    PathType type;
    // The root keeps its slash: "/tmp//" becomes "/tmp", but "//" ends as "/" and not as an empty,
    // invalid name.
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();

    struct stat st {};
    // An embedded NUL would end the C string early, and stat() would answer for a shorter path.
    if (name.empty() || name.find('\0') != std::string::npos) {
        code = ERROR_INVALID_NAME;
        type = PathType::InvalidName;
    } else if (name.size() >= PATH_MAX) {
        code = ERROR_FILENAME_EXCED_RANGE;
        type = PathType::InvalidName;
    } else if (stat(name.c_str(), &st) == 0) {
        type = S_ISDIR(st.st_mode) ? PathType::Directory : PathType::File;
    } else {
        code = PathErrorFromErrno(errno, name.c_str());
        switch (code) {
        case ERROR_FILE_NOT_FOUND: type = PathType::FileNotFound; break;
        case ERROR_PATH_NOT_FOUND: type = PathType::PathNotFound; break;
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE: type = PathType::InvalidName; break;
        default: type = PathType::CheckFailed; break;
        }
    }
    if (os2Code) *os2Code = code;
    return type;
}
