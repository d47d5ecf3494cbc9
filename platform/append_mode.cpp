// Append mode through the descriptor's status flags.
#include "platform/append_mode.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/file_error.h"

int SetAppendMode(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_APPEND) < 0) {
        return -Os2ErrorFromErrno(errno, ErrnoSource::Descriptor);
    }
    return 0;
}
