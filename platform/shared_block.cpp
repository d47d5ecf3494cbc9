// Sealed memfd request blocks: made and filled by a sender, checked and mapped by the server.
#include "platform/shared_block.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc_codes.h"

namespace {
// Carries one fixed-size request between processes in shared memory. The sender's create() sizes,
// seals and maps a new memfd; the receiver's adopt() checks the seals and size before it maps the
// same pages. The sender keeps its descriptor beside the mapping, while the receiver keeps the
// mapping alone. Each object owns what it holds, and release() may be called again without effect.
constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW;

RequestBlock* MapBlock(int fd) {
    // MAP_SHARED lets each side see what the other writes, the result word included.
    void* view = mmap(nullptr, kRequestBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<RequestBlock*>(view);
}

void Unmap(RequestBlock*& view) {
    if (view) munmap(std::exchange(view, nullptr), kRequestBlockSize);
}
}  // namespace

SharedRequestBlock::~SharedRequestBlock() {
    release();
}

int SharedRequestBlock::create() {
    release();
    int fd = memfd_create("qel-request", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -errno;
    if (ftruncate(fd, kRequestBlockSize) != 0) {
        // Saved first, because close() may change errno.
        int err = errno;
        ::close(fd);
        return -err;
    }
    // Sealing has to follow ftruncate: with F_SEAL_GROW set, the empty memfd could no longer grow
    // to 2056 bytes.
    if (fcntl(fd, F_ADD_SEALS, kRequiredSeals) != 0) {
        ::close(fd);
        return IPC_SEAL_FAILED;
    }
    RequestBlock* view = MapBlock(fd);
    if (!view) {
        int err = errno;
        ::close(fd);
        return -err;
    }
    fd_ = fd;
    block_ = view;  // a new memfd reads as zeros
    return 0;
}

void SharedRequestBlock::release() {
    Unmap(block_);
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

MappedRequestBlock::~MappedRequestBlock() {
    release();
}

MappedRequestBlock::MappedRequestBlock(MappedRequestBlock&& other) noexcept
    : view_(std::exchange(other.view_, nullptr)) {}

MappedRequestBlock& MappedRequestBlock::operator=(MappedRequestBlock&& other) noexcept {
    if (this != &other) {
        release();
        // The source is left empty, so the mapping is unmapped once.
        view_ = std::exchange(other.view_, nullptr);
    }
    return *this;
}

int MappedRequestBlock::adopt(int fd, std::string* why) {
    release();
    auto refuse = [&](const char* text) {
        if (why) *why = text;
        ::close(fd);
        return IPC_BAD_MESSAGE;
    };
    int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0) return refuse("the block is no sealable shared memory");
    // Further seals are accepted here, but a write seal makes the writable mapping below fail.
    if ((seals & kRequiredSeals) != kRequiredSeals)
        return refuse("the block is not sealed against shrinking and growing");
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse("the block cannot be examined");
    // With both seals confirmed the size can no longer change, so this check still holds when the
    // block is mapped.
    if (st.st_size != static_cast<off_t>(kRequestBlockSize))
        return refuse("the block is not 2056 bytes long");
    RequestBlock* view = MapBlock(fd);
    ::close(fd);  // the mapping keeps the memory
    if (!view) {
        if (why) *why = "the block cannot be mapped for reading and writing";
        return IPC_BAD_MESSAGE;
    }
    view_ = view;
    return 0;
}

void MappedRequestBlock::copyTo(RequestBlock& copy) const {
    if (view_) std::memcpy(&copy, view_, sizeof copy);
}

void MappedRequestBlock::storeResult(int32_t value) {
    if (view_) StoreResultWord(*view_, value);
}

void MappedRequestBlock::release() {
    Unmap(view_);
}
