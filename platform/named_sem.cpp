// Cross-process event semaphores as lock files held with an OFD write lock on byte 0.
#include "platform/named_sem.h"

#include <utility>

#include <unistd.h>

#include "platform/ipc_codes.h"
#include "platform/lock_file.h"

namespace {
// Existence is nothing but the lock: create() opens the lock file, tries for byte 0 and keeps the
// descriptor in fd_, close() lets it go, and the query tests the same byte for any name. An fd_ of
// -1 means that the handle holds nothing.
constexpr off_t kExistenceByte = 0;
}

NamedEventSem::~NamedEventSem() {
    close();
}

NamedEventSem::NamedEventSem(NamedEventSem&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

NamedEventSem& NamedEventSem::operator=(NamedEventSem&& other) noexcept {
    if (this != &other) {
        // Whatever this handle held is given up first; overwriting fd_ would leak the descriptor
        // and keep its lock.
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

int NamedEventSem::create(std::string_view os2Name, std::string* why) {
    if (fd_ >= 0) return IPC_BAD_ARGUMENT;
    std::string path;
    int fd = OpenLockFile(os2Name, path, why);
    if (fd < 0) return fd;
    int rc = TryLockByte(fd, kExistenceByte);
    // Until the lock is obtained no member is touched, so a failed create() leaves the handle
    // empty and ready for another try.
    if (rc != 0) {
        ::close(fd);
        if (rc == ERROR_DUPLICATE_NAME && why)
            *why = "The semaphore " + std::string(os2Name) + " exists already.";
        return rc;
    }
    fd_ = fd;
    path_ = std::move(path);
    return 0;
}

int NamedEventSem::close() {
    if (fd_ < 0) return IPC_NOT_HELD;
    // Closing the only descriptor of the open file description drops its lock.
    ::close(std::exchange(fd_, -1));
    return 0;
}

int QueryNamedEventSem(std::string_view os2Name, std::string* why) {
    return QueryLockByte(os2Name, kExistenceByte, why);
}
