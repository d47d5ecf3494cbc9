// errno to OS/2 error numbers, for the file, path, directory-entry and profile functions.
#include "platform/file_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

int Os2ErrorFromErrno(int err, ErrnoSource source) {
    switch (err) {
    case 0: return ERROR_GEN_FAILURE;   // a failure without an errno is still a failure
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ENXIO:    // a FIFO without a reader, a device that is not there: no file to open
    case ENODEV: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EAGAIN:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return source == ErrnoSource::Path ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER;
    case EILSEQ: return ERROR_INVALID_NAME;
    default: return ERROR_GEN_FAILURE;
    }
}

int PathErrorFromErrno(int err, const char* path) {
    if (err != ENOENT || path == nullptr || *path == '\0') return Os2ErrorFromErrno(err, ErrnoSource::Path);
    // Which directory should hold the file: everything before the last '/' (trailing ones
    // ignored), or the current directory for a bare name.
    std::string dir(path);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
    dir.resize(slash == 0 ? 1 : slash);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

bool IsInvalidNameError(int rc) {
    int code = rc < 0 ? -rc : rc;
    return code == ERROR_INVALID_NAME || code == ERROR_FILENAME_EXCED_RANGE;
}

const char* FileErrorText(int rc) {
    switch (rc < 0 ? -rc : rc) {
    case 0: return "no error";
    case ERROR_FILE_NOT_FOUND: return "file not found";
    case ERROR_PATH_NOT_FOUND: return "path not found";
    case ERROR_TOO_MANY_OPEN_FILES: return "too many open files";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "invalid handle";
    case ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
    case ERROR_NO_MORE_FILES: return "no more files";
    case ERROR_SHARING_VIOLATION: return "sharing violation: the file is in use";
    case ERROR_HANDLE_EOF: return "end of file reached";
    case ERROR_FILE_EXISTS: return "file exists";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_DISK_FULL: return "disk full";
    case ERROR_INVALID_NAME: return "invalid file name";
    case ERROR_NEGATIVE_SEEK: return "seek before the start of the file";
    case ERROR_FILENAME_EXCED_RANGE: return "file name too long";
    default: return "system failure";
    }
}
