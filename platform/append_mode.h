// Append mode for a file that is already open: every write then lands at the end of the file,
// whatever the file pointer says, as the log file needs.
#pragma once

// Sets append mode on the descriptor: 0, or a negated OS/2 number (platform/file_error.h).
[[nodiscard]] int SetAppendMode(int fd);
