// A sub-allocating memory pool: a chain of blocks, each taken at once as one piece of a
// multiple of 64 KB, handing out pieces of them. The first block keeps 1024 bytes for the
// control records of the chain; each allocation takes its length plus 4 bytes (rounded up to
// 8, so every address handed out is 8-aligned) and keeps that total in the 4 bytes in front of
// the address. A pool is used by one thread at a time; its owner keeps it apart.
#pragma once
#include <cstddef>
#include <cstdint>

class MemoryPool {
public:
    static constexpr size_t kBlockUnit = 64 * 1024;
    static constexpr size_t kControlArea = 1024;
    static constexpr size_t kBlockReserve = 64;   // bytes of a block that hold no allocation

    MemoryPool() = default;
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Takes the first block, of the multiple of 64 KB that holds size bytes. 0, or a negative
    // code after the failure was reported; a pool that exists already is refused.
    [[nodiscard]] int32_t Create(size_t size);

    // A piece of size bytes, not cleared, from the first block with room; when none has room a
    // block that holds it is added (and logged). nullptr after a reported failure.
    [[nodiscard]] void* Alloc(size_t size);

    // Gives a piece back to the block it came from. 0, or a negative code after the failure was
    // reported (an address no block handed out, or one given back twice).
    [[nodiscard]] int32_t Free(void* piece);

    // Releases every block; the pool can be created again.
    void Destroy();

    int32_t BlockCount() const;
    // The bytes still free in all blocks, and the pieces handed out and not given back.
    size_t FreeBytes() const;
    int32_t Allocations() const;

private:
    struct Block;
    Block* AddBlock(size_t size);
    Block* first_ = nullptr;
};
