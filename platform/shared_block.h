// The request block as the transport carries it, and the "giveable shared memory" that holds it
// between processes: a memfd of exactly 2056 bytes, sealed against shrinking and growing, so
// the scheduler can map it without a client making it fault under the server's feet.
// The result word (the last 4 bytes) is written and polled as an atomic 32-bit value; the
// request server copies the whole block into its own memory and serves the copy.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "include/api_records.h"
#include "include/result_codes.h"

// The block is the system's ApiRequest; the transport reads nothing of it but the result word.
using RequestBlock = ApiRequest;
inline constexpr uint32_t kRequestBlockSize = sizeof(ApiRequest);
static_assert(kRequestBlockSize == 2056);
static_assert(offsetof(ApiRequest, result) == 2052);
static_assert(alignof(ApiRequest) >= alignof(int32_t));

inline int32_t LoadResultWord(const RequestBlock& block) {
    // The word is only ever read here; atomic_ref needs a non-const object.
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(block.result))
        .load(std::memory_order_acquire);
}
inline void StoreResultWord(RequestBlock& block, int32_t value) {
    std::atomic_ref<int32_t>(block.result).store(value, std::memory_order_release);
}

// The sender's side: a sealed memfd block mapped into this process.
class SharedRequestBlock {
public:
    SharedRequestBlock() = default;
    ~SharedRequestBlock();
    SharedRequestBlock(const SharedRequestBlock&) = delete;
    SharedRequestBlock& operator=(const SharedRequestBlock&) = delete;

    // Makes a zero-filled block. 0; -errno when the memory cannot be had (memfd, size, map);
    // IPC_SEAL_FAILED when the seals cannot be set.
    [[nodiscard]] int create();

    RequestBlock* block() { return block_; }
    int fd() const { return fd_; }
    void release();

private:
    int fd_ = -1;
    RequestBlock* block_ = nullptr;
};

// The server's side: a block received from another process, checked and mapped.
class MappedRequestBlock {
public:
    MappedRequestBlock() = default;
    ~MappedRequestBlock();
    MappedRequestBlock(MappedRequestBlock&& other) noexcept;
    MappedRequestBlock& operator=(MappedRequestBlock&& other) noexcept;
    MappedRequestBlock(const MappedRequestBlock&) = delete;
    MappedRequestBlock& operator=(const MappedRequestBlock&) = delete;

    // Takes the descriptor (closed on every path) and maps it when it is a memfd sealed against
    // shrinking and growing whose size is exactly kRequestBlockSize: 0, or IPC_BAD_MESSAGE with
    // the failed check in *why.
    [[nodiscard]] int adopt(int fd, std::string* why);

    // Copies the sender's block into memory of this process.
    void copyTo(RequestBlock& copy) const;
    // Writes the answer into the sender's block; the only write the server makes there.
    void storeResult(int32_t value);
    bool mapped() const { return view_ != nullptr; }
    void release();

private:
    RequestBlock* view_ = nullptr;
};
