// Opening lock files and taking, dropping and probing OFD write locks on single bytes.
#include "platform/lock_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc_codes.h"
#include "platform/runtime_dir.h"

namespace {

// Describes one byte at an absolute offset for setting, clearing and querying alike. Locks on
// different bytes of one file do not conflict, and the byte need not exist, so the file can stay
// empty.
struct flock ByteLock(short type, off_t byte) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    lock.l_pid = 0;  // must be 0 for OFD locks
    return lock;
}

// Checks the open descriptor rather than the path, so the file tested is the one that gets locked.
// On failure the descriptor stays open and the caller closes it.
int CheckRegular(int fd, const std::string& path, std::string* why) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return -errno;
    if (!S_ISREG(st.st_mode)) {
        if (why) *why = "The lock file " + path + " is not a regular file.";
        return IPC_NAME_INVALID;
    }
    return 0;
}

}  // namespace

int OpenLockFile(std::string_view os2Name, std::string& path, std::string* why) {
    int rc = ObjectPath(os2Name, path, why, true);
    if (rc != 0) return rc;
    // A write lock needs a descriptor open for writing, and O_NOFOLLOW makes a symbolic link at
    // the final name fail.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        int err = errno;
        if (why) *why = "The lock file " + path + " cannot be opened: " + strerrordesc_np(err);
        return -err;
    }
    rc = CheckRegular(fd, path, why);
    if (rc != 0) {
        ::close(fd);
        return rc;
    }
    return fd;
}

// Locking a byte that this same description already holds succeeds again, so callers must count
// nested locks themselves.
int TryLockByte(int fd, off_t byte) {
    struct flock lock = ByteLock(F_WRLCK, byte);
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno == EAGAIN || errno == EACCES) return ERROR_DUPLICATE_NAME;
    return -errno;
}

int UnlockByte(int fd, off_t byte) {
    struct flock lock = ByteLock(F_UNLCK, byte);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : -errno;
}

int QueryLockByte(std::string_view os2Name, off_t byte, std::string* why) {
    std::string path;
    int rc = ObjectPath(os2Name, path, why, false);
    if (rc == -ENOENT) return 0;  // no runtime directory: nothing can exist in it
    if (rc != 0) return rc;
    // Without O_CREAT a query leaves no file behind. O_NONBLOCK keeps a FIFO at this path from
    // stalling the open before CheckRegular refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) return 0;
        if (why) *why = "The lock file " + path + " cannot be opened: " + strerrordesc_np(err);
        return -err;
    }
    rc = CheckRegular(fd, path, why);
    if (rc == 0) {
        struct flock lock = ByteLock(F_WRLCK, byte);
        // The kernel overwrites lock: the type becomes F_UNLCK if the byte could be locked,
        // otherwise it describes the conflicting lock. This description is new, so locks held
        // elsewhere in the same process count too.
        if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
            rc = -errno;
        else
            rc = lock.l_type == F_UNLCK ? 0 : 1;
    }
    ::close(fd);
    return rc;
}
