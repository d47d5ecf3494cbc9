// Whole reads and writes and OFD share locks for the data-file tools.
#include "datatools/common/tool_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qeltools {
namespace {

int32_t LockWholeFile(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of the file, however far it grows
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) return -errno;
    return 0;
}

int32_t OpenLocked(const std::string& path, int flags, short lockType, int* fd) {
    int opened = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (opened < 0) return -errno;
    int32_t rc = LockWholeFile(opened, lockType);
    if (rc != 0) {
        ::close(opened);
        return rc;
    }
    *fd = opened;
    return 0;
}

}  // namespace

ToolFile::~ToolFile() { Close(); }

int32_t ToolFile::OpenExistingForReading(const std::string& path) {
    if (fd_ >= 0) return -EBUSY;
    return OpenLocked(path, O_RDONLY, F_RDLCK, &fd_);
}

int32_t ToolFile::CreateNew(const std::string& path) {
    if (fd_ >= 0) return -EBUSY;
    return OpenLocked(path, O_WRONLY | O_CREAT | O_EXCL | O_DSYNC, F_WRLCK, &fd_);
}

int32_t ToolFile::Replace(const std::string& path) {
    if (fd_ >= 0) return -EBUSY;
    int32_t rc = OpenLocked(path, O_WRONLY | O_CREAT | O_DSYNC, F_WRLCK, &fd_);
    if (rc != 0) return rc;
    if (::ftruncate(fd_, 0) != 0) {
        rc = -errno;
        Close();
    }
    return rc;
}

int32_t ToolFile::Read(void* buffer, size_t length, size_t* transferred) {
    *transferred = 0;
    if (fd_ < 0) return -EBADF;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (*transferred < length) {
        ssize_t got = ::read(fd_, bytes + *transferred, length - *transferred);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (got == 0) break;  // end of file
        *transferred += static_cast<size_t>(got);
    }
    return 0;
}

int32_t ToolFile::Write(const void* buffer, size_t length) {
    if (fd_ < 0) return -EBADF;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t put = ::write(fd_, bytes + done, length - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (put == 0) return -EIO;
        done += static_cast<size_t>(put);
    }
    return 0;
}

int32_t ToolFile::SeekTo(int64_t offset) {
    if (fd_ < 0) return -EBADF;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return -errno;
    return 0;
}

int64_t ToolFile::Size() const {
    if (fd_ < 0) return -EBADF;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -errno;
    return static_cast<int64_t>(st.st_size);
}

int32_t ToolFile::Close() {
    if (fd_ < 0) return 0;
    int fd = fd_;
    fd_ = -1;
    // The descriptor is released even when close reports an error; retrying could close a
    // descriptor that another part of the process has opened since.
    if (::close(fd) != 0 && errno != EINTR) return -errno;
    return 0;
}

}  // namespace qeltools
