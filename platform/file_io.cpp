// Opening, reading, writing, copying and removing files, with share modes as OFD locks.
#include "platform/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_error.h"

namespace {

// Reads errno, so it must run straight after the call that failed, before a close() can change it.
// errno is passed on by value, so the stat() inside PathErrorFromErrno does no harm.
int PathFailure(const std::string& path) { return -PathErrorFromErrno(errno, path.c_str()); }
int DescriptorFailure() { return -Os2ErrorFromErrno(errno, ErrnoSource::Descriptor); }

// A name the system could never open: empty, with a NUL inside, or longer than a path can be.
int CheckName(const std::string& path) {
    // c_str() ends at the first NUL, so a name with one inside would open a different, shorter
    // path.
    if (path.empty() || path.find('\0') != std::string::npos) return -ERROR_INVALID_NAME;
    // PATH_MAX counts the closing NUL, so a name of exactly PATH_MAX bytes is already too long.
    if (path.size() >= PATH_MAX) return -ERROR_FILENAME_EXCED_RANGE;
    return 0;
}

// Locks the whole file for the life of this open file description, without waiting.
int LockWhole(int fd, bool writable) {
    struct flock fl {};
    // The lock type has to match the descriptor: a write lock needs one open for writing, a read
    // lock one open for reading.
    fl.l_type = writable ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // Length 0 means up to the end of the file however far it grows, so bytes appended later are
    // covered too.
    fl.l_len = 0;
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return -ERROR_SHARING_VIOLATION;
        return DescriptorFailure();
    }
    return 0;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened or
// joined with a name.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path that ends in '/' gives an empty text, which NamesSameFile tests for.
std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The order matters: check the name, open, make sure it is a regular file, lock, and only then
// empty it. *created turns true only at the very end, so it stays false after any failure.
int OpenFile(const std::string& path, const FileOpenMode& mode, bool* created) {
    if (created) *created = false;
    if (int rc = CheckName(path); rc != 0) return rc;

    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end. O_TRUNC is left out on
    // purpose: it would empty the file before the lock is asked for.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode.access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
    }
    if (mode.writeThrough) flags |= O_DSYNC;
    const bool writable = mode.access != FileAccess::Read;

    // Open an existing file first and create only when it is missing, so the caller learns
    // whether the file is new (a new data file gets its header, an empty old one is refused).
    int fd = -1;
    bool made = false;
    // A file may appear or vanish between the two opens, so a lost race goes round again, at most
    // 8 times. CreateNew skips the first open and is settled in one round.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        if (mode.action != FileOpenAction::CreateNew) {
            fd = open(path.c_str(), flags);
            if (fd >= 0) break;
            if (errno != ENOENT || mode.action == FileOpenAction::OpenExisting) return PathFailure(path);
        }
        // With O_EXCL a success proves that this call made the file, which is what made records.
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(mode.createMode));
        if (fd >= 0) {
            made = true;
            break;
        }
        if (errno != EEXIST || mode.action == FileOpenAction::CreateNew) return PathFailure(path);
        // Another process created it between the two opens: open it as existing.
    }
    if (fd < 0) return -ERROR_SHARING_VIOLATION;

    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int rc = DescriptorFailure();
        close(fd);
        return rc;
    }
    // The test is on the open descriptor, not the path, so it judges the very file that was
    // opened. A directory opens without error for reading and is refused here.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return -ERROR_ACCESS_DENIED;
    }
    // Back to blocking reads and writes now that no open can wait on a FIFO any more.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    // Both Deny modes lock alike; only the access decides between a read and a write lock.
    // DenyNone does not ask at all, so it also opens a file that another holder has locked.
    if (mode.share != FileShare::DenyNone) {
        if (int rc = LockWhole(fd, writable); rc != 0) {
            close(fd);
            if (made) unlink(path.c_str());
            return rc;
        }
    }
    if (mode.action == FileOpenAction::Replace && !made && st.st_size != 0) {
        if (ftruncate(fd, 0) != 0) {
            int rc = DescriptorFailure();
            close(fd);
            return rc;
        }
    }
    if (created) *created = made;
    return fd;
}

// One read() may give less than asked, so it repeats until size is reached or read() gives 0. With
// 7 bytes left and size 10 the result is 7. An error after some bytes returns only the error,
// though the file pointer has moved.
int64_t ReadFile(int fd, void* buffer, size_t size) {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        ssize_t n = read(fd, out + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DescriptorFailure();
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int ReadFileExactly(int fd, void* buffer, size_t size) {
    int64_t n = ReadFile(fd, buffer, size);
    if (n < 0) return static_cast<int>(n);
    return static_cast<size_t>(n) == size ? 0 : -ERROR_HANDLE_EOF;
}

int WriteFile(int fd, const void* data, size_t size) {
    size_t written = 0;
    return WriteFileCounted(fd, data, size, &written);
}

// If 100 bytes are asked for and the disk fills after 60, *written is 60 and the result -112.
int WriteFileCounted(int fd, const void* data, size_t size, size_t* written) {
    size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    int rc = 0;
    while (done < size) {
        ssize_t n = write(fd, in + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            rc = DescriptorFailure();
            break;
        }
        // No progress and no errno: without this exit the loop would never end.
        if (n == 0) {
            rc = -ERROR_DISK_FULL;
            break;
        }
        done += static_cast<size_t>(n);
    }
    *written = done;
    return rc;
}

// The old end is noted before the write. If 200 bytes are added to a file of 1000 and the write
// stops after 50, the file is cut back to 1000. The next append seeks to the end afresh, so the
// pointer left past it does not matter.
int AppendFileWhole(int fd, const void* data, size_t size) {
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) return DescriptorFailure();
    const int rc = WriteFile(fd, data, size);
    if (rc != 0 && ftruncate(fd, end) != 0) {
        // The cut failed as well: the part written stays, and the write's own failure is told.
    }
    return rc;
}

int64_t SeekFile(int fd, int64_t offset, int whence) {
    off_t at = lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        // lseek gives EINVAL both for an unknown whence and for a position before the start;
        // checking whence tells them apart. Offset -5 from SEEK_SET is a negative seek.
        if (errno == EINVAL && whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
            return -ERROR_INVALID_PARAMETER;
        return errno == EINVAL ? -ERROR_NEGATIVE_SEEK : DescriptorFailure();
    }
    return static_cast<int64_t>(at);
}

int64_t FileSize(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return DescriptorFailure();
    return static_cast<int64_t>(st.st_size);
}

int TruncateFile(int fd, int64_t size) {
    // Caught here because ftruncate would answer EINVAL, which becomes "invalid parameter" instead
    // of a negative seek.
    if (size < 0) return -ERROR_NEGATIVE_SEEK;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) return DescriptorFailure();
    return 0;
}

int FlushFile(int fd) {
    if (fdatasync(fd) != 0) return DescriptorFailure();
    return 0;
}

int FileIdentity(int fd, uint64_t* device, uint64_t* inode) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return DescriptorFailure();
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return 0;
}

int PathIdentity(const std::string& path, uint64_t* device, uint64_t* inode) {
    struct stat st{};
    // Maps the errno directly, not through PathFailure, so a missing directory on the way is also
    // "file not found".
    if (stat(path.c_str(), &st) != 0) return -Os2ErrorFromErrno(errno, ErrnoSource::Path);
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return 0;
}

std::string PathOfOpenFile(int fd) {
    char target[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no closing NUL, so the text is built from the count. The kernel makes the link
    // text at the time of the call: a file renamed since its open shows its present name.
    const ssize_t n = readlink(link.c_str(), target, PATH_MAX);
    if (n <= 0) return std::string();
    return std::string(target, static_cast<size_t>(n));
}

int FlushDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -Os2ErrorFromErrno(errno, ErrnoSource::Path);
    // The result is fixed before close(), which could change errno.
    const int rc = fsync(fd) != 0 ? DescriptorFailure() : 0;
    close(fd);
    return rc;
}

int CloseFile(int fd) {
    // Lets a caller pass on the negative result of a failed OpenFile without reaching close().
    if (fd < 0) return -ERROR_INVALID_HANDLE;
    // Linux releases the descriptor even when close reports EINTR, so that is no failure.
    if (close(fd) != 0 && errno != EINTR) return DescriptorFailure();
    return 0;
}

// Copies into a temporary file, sets its mode, flushes it and then moves it to the target's name.
// The source is opened with DenyNone, so a locked file can be copied as well.
int CopyFile(const std::string& source, const std::string& target, bool replace) {
    if (int rc = CheckName(target); rc != 0) return rc;
    FileOpenMode readMode;
    int in = OpenFile(source, readMode);
    if (in < 0) return in;

    // The copy's mode: 0600 as mkostemp makes it, or the mode of the target it replaces.
    struct stat st {};
    // lstat, not stat: a symbolic link counts as the target itself, even when it leads nowhere. It
    // is replaced rather than followed, and its mode is not kept.
    const bool targetThere = lstat(target.c_str(), &st) == 0;
    if (targetThere && !replace) {
        close(in);
        return -ERROR_FILE_EXISTS;
    }
    const bool keepMode = targetThere && S_ISREG(st.st_mode);

    // For "data/x" this is "data/.x.XXXXXX". It lies in the target's directory because a rename
    // cannot cross file systems. mkostemp writes the final letters into the buffer, hence the
    // writable copy.
    std::string temp = DirectoryOf(target) + "/." + BaseOf(target) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        int rc = PathFailure(target);
        close(in);
        return rc;
    }
    temp.assign(name.data());

    int rc = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        int64_t n = ReadFile(in, buffer.data(), buffer.size());
        if (n < 0) {
            rc = static_cast<int>(n);
            break;
        }
        if (n == 0) break;
        rc = WriteFile(out, buffer.data(), static_cast<size_t>(n));
        if (rc != 0) break;
    }
    close(in);
    if (rc == 0 && keepMode && fchmod(out, st.st_mode & 07777) != 0) rc = DescriptorFailure();
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (rc == 0 && fsync(out) != 0) rc = DescriptorFailure();
    // close() comes first in the condition so that it runs in every case; an earlier error is
    // kept.
    if (close(out) != 0 && rc == 0 && errno != EINTR) rc = DescriptorFailure();

    if (rc == 0) {
        // The lstat above was only a first look. Without replace, the final step itself must fail
        // if a target has appeared during the copy.
        if (replace) {
            if (rename(temp.c_str(), target.c_str()) != 0) rc = PathFailure(target);
        } else if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EINVAL || errno == ENOSYS) {
                // A file system without the no-replace rename: a hard link fails just the same
                // when the target exists.
                if (link(temp.c_str(), target.c_str()) != 0) rc = PathFailure(target);
            } else {
                rc = PathFailure(target);
            }
        }
    }
    // Runs on every path: it removes the temporary file after a failure and the second name after
    // a hard link. After a rename the name is already gone and the error is ignored.
    unlink(temp.c_str());
    return rc;
}

namespace {

// Inode numbers are unique only within one device, so both must match.
bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool NamesSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && SameNode(a, b)) return true;
    // Reached when a file is missing or the nodes differ. The directories are compared by node, so
    // "a/x" and "./a/x" match before x exists.
    const std::string base = BaseOf(first);
    return !base.empty() && base == BaseOf(second) && stat(DirectoryOf(first).c_str(), &a) == 0 &&
           stat(DirectoryOf(second).c_str(), &b) == 0 && SameNode(a, b);
}

bool IsFileAt(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && SameNode(opened, named);
}

int DeleteFile(const std::string& path) {
    if (int rc = CheckName(path); rc != 0) return rc;
    if (unlink(path.c_str()) != 0) return PathFailure(path);
    return 0;
}

int HoldDirectory(const std::string& path) {
    if (int rc = CheckName(path); rc != 0) return rc;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return PathFailure(path);
    // flock, not a record lock: only flock takes an exclusive lock on a directory, which
    // cannot be opened for writing. It belongs to this open file description alone.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int rc = errno == EWOULDBLOCK ? -ERROR_SHARING_VIOLATION : DescriptorFailure();
        close(fd);
        return rc;
    }
    return fd;
}

int QueryFileLocked(const std::string& path) {
    if (int rc = CheckName(path); rc != 0) return rc;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A file this user may write but not read can still be asked through a write-only descriptor.
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return PathFailure(path);
    struct flock fl {};
    fl.l_type = F_WRLCK;   // conflicts with any lock: read or write
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc;
    // F_OFD_GETLK takes no lock. It sets l_type to F_UNLCK when the write lock could be had, else
    // describes the lock in the way.
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        rc = DescriptorFailure();
    else
        rc = fl.l_type == F_UNLCK ? 0 : 1;
    close(fd);
    return rc;
}

// ReadWrite access makes OpenFile take a write lock, which conflicts with read locks too. It is
// held for a moment, so another opener may be refused meanwhile, and the answer holds only for
// that moment.
int CheckFileIsFree(const std::string& path) {
    FileOpenMode mode;
    mode.access = FileAccess::ReadWrite;
    mode.action = FileOpenAction::OpenExisting;
    mode.share = FileShare::DenyReadWrite;
    int fd = OpenFile(path, mode);
    if (fd < 0) return fd;
    close(fd);
    return 0;
}
