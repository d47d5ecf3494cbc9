// Cross-process mutex semaphores as lock files: byte 0 for existence, byte 1 for ownership.
#include "platform/lock_mutex.h"

#include <chrono>
#include <thread>
#include <utility>

#include <unistd.h>

#include "platform/ipc_codes.h"
#include "platform/lock_file.h"

namespace {
// A handle keeps the existence byte locked for as long as it is open and the owner byte only while
// it owns the mutex, so a mutex can exist unowned. Both locks hang on the one descriptor.
constexpr off_t kExistenceByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr auto kRequestPollStep = std::chrono::milliseconds(5);
}  // namespace

NamedMutexSem::~NamedMutexSem() {
    close();
}

// The source is left with -1 and 0, so its destructor does not close the descriptor that moved.
NamedMutexSem::NamedMutexSem(NamedMutexSem&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), ownCount_(std::exchange(other.ownCount_, 0)) {}

NamedMutexSem& NamedMutexSem::operator=(NamedMutexSem&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        ownCount_ = std::exchange(other.ownCount_, 0);
    }
    return *this;
}

int NamedMutexSem::create(std::string_view os2Name, bool owned, std::string* why) {
    if (fd_ >= 0) return IPC_BAD_ARGUMENT;
    std::string path;
    int fd = OpenLockFile(os2Name, path, why);
    if (fd < 0) return fd;
    int rc = TryLockByte(fd, kExistenceByte);
    if (rc == 0 && owned) rc = TryLockByte(fd, kOwnerByte);
    // Closing the descriptor also drops an existence lock already taken, so a failed create leaves
    // no half-made mutex and this handle unchanged.
    if (rc != 0) {
        ::close(fd);
        if (rc == ERROR_DUPLICATE_NAME && why)
            *why = "The mutex " + std::string(os2Name) + " exists already.";
        return rc;
    }
    fd_ = fd;
    ownCount_ = owned ? 1 : 0;
    return 0;
}

int NamedMutexSem::request(int timeoutMs) {
    if (fd_ < 0) return IPC_NOT_HELD;
    if (timeoutMs < 0) return IPC_BAD_ARGUMENT;
    // Ownership belongs to the handle, so a nested request only raises the count: two requests
    // need two releases before the byte is unlocked.
    if (ownCount_ > 0) {
        ++ownCount_;
        return 0;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int rc = TryLockByte(fd_, kOwnerByte);
        if (rc == 0) {
            ownCount_ = 1;
            return 0;
        }
        if (rc != ERROR_DUPLICATE_NAME) return rc;
        // The deadline is tested after a failed try, so a timeout of 0 still tries once. With 12
        // ms the tries fall at about 0, 5, 10 and 15 ms.
        if (std::chrono::steady_clock::now() >= deadline) return IPC_TIMEOUT;
        std::this_thread::sleep_for(kRequestPollStep);
    }
}

int NamedMutexSem::release() {
    if (ownCount_ == 0) return IPC_NOT_OWNER;
    if (--ownCount_ > 0) return 0;
    int rc = UnlockByte(fd_, kOwnerByte);
    if (rc != 0) ownCount_ = 1;  // still locked: ownership stays with this handle
    return rc;
}

// Closing gives up ownership as well, whatever the count, because both byte locks go with the
// descriptor.
int NamedMutexSem::close() {
    if (fd_ < 0) return IPC_NOT_HELD;
    ::close(std::exchange(fd_, -1));
    ownCount_ = 0;
    return 0;
}

// The two bytes are asked one after the other, so the answers may come from different moments. The
// outputs are written only when both queries succeed.
int QueryNamedMutexSem(std::string_view os2Name, bool* exists, bool* owned, std::string* why) {
    int held = QueryLockByte(os2Name, kExistenceByte, why);
    if (held < 0) return held;
    int own = QueryLockByte(os2Name, kOwnerByte, why);
    if (own < 0) return own;
    if (exists) *exists = held == 1;
    if (owned) *owned = own == 1;
    return 0;
}
