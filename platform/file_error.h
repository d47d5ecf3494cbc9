// Error numbers of the file layer. The system's logic and its log lines speak in OS/2 error
// numbers ("Error Opening Log File. RC: 32"), so the file, path, directory-entry and profile
// functions turn every errno into the OS/2 number of the same meaning and return it negated:
// 0 is success, -ERROR_SHARING_VIOLATION (-32) a file another holder has locked. A report
// line shows the positive number (-rc).
#pragma once

// The OS/2 numbers this layer gives. Those the system tests for by name:
//   ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_NO_MORE_FILES  the path test's table
//   ERROR_ACCESS_DENIED                                               a file that may not be written
//   ERROR_INVALID_HANDLE                                              a close of nothing is no error
//   ERROR_SHARING_VIOLATION                                           the file is in use (locked)
//   ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE                    "not a valid file name"
// The others only travel into report lines.
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_INVALID_HANDLE = 6;
inline constexpr int ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr int ERROR_NO_MORE_FILES = 18;
inline constexpr int ERROR_GEN_FAILURE = 31;
inline constexpr int ERROR_SHARING_VIOLATION = 32;
inline constexpr int ERROR_HANDLE_EOF = 38;        // a read that ended before the bytes asked for
inline constexpr int ERROR_FILE_EXISTS = 80;       // a create that must not replace a file
inline constexpr int ERROR_INVALID_PARAMETER = 87;
inline constexpr int ERROR_DISK_FULL = 112;
inline constexpr int ERROR_INVALID_NAME = 123;
inline constexpr int ERROR_NEGATIVE_SEEK = 131;
inline constexpr int ERROR_FILENAME_EXCED_RANGE = 206;

// How an errno came about: a call that named a path (open, stat, unlink) or one on an open
// descriptor (read, write, seek). EINVAL means a bad name in the first, a bad argument in the
// second.
enum class ErrnoSource { Path, Descriptor };

// The OS/2 number (positive) for an errno. ENOENT is "file not found"; the callers that can
// tell a missing directory on the way use PathErrorFromErrno instead.
int Os2ErrorFromErrno(int err, ErrnoSource source);

// The OS/2 number (positive) for an errno of a call that named path: ENOENT becomes "path not
// found" when the directory that should hold the file is missing, else "file not found".
int PathErrorFromErrno(int err, const char* path);

// Whether a result is one of the two "not a valid file name" errors (negated or not).
bool IsInvalidNameError(int rc);

// A short English text for an OS/2 number (positive or negated), for the tools' messages.
const char* FileErrorText(int rc);
