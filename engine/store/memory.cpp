// The heap functions through which every node and record block is allocated and released, and
// the arena of the task nodes: chunks of 2 MiB on a 2 MiB boundary, so that one huge page holds
// each; blocks are handed out from the newest chunk's unused end and, once given back, from a
// list threaded through the free blocks themselves. Chunks are kept for the life of the
// process: a scheduler that held many tasks once is likely to hold them again.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "engine/log/report_box.h"
#include "engine/store/lists.h"

void TraceMemory(char /*operation*/, size_t /*size*/, uintptr_t /*address*/) {}

void* AllocMemory(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    TraceMemory('A', size, reinterpret_cast<uintptr_t>(block));
    if (!block) ReportErrorNoCode(10015, "QELMEM", __LINE__);
    return block;
}

void FreeMemory(void* block) {
    if (!block) return;
    TraceMemory('F', 0, reinterpret_cast<uintptr_t>(block));
    std::free(block);
}

namespace {

constexpr std::size_t kChunkSize = std::size_t{2} << 20;
constexpr std::size_t kBlockAlign = 16;

std::mutex gArenaLock;
std::unordered_set<uintptr_t> gChunks;   // the start of every chunk
struct FreeBlock {
    FreeBlock* next;
};
FreeBlock* gFreeBlocks = nullptr;
uint8_t* gUnused = nullptr;             // the newest chunk's blocks not handed out yet
uint8_t* gUnusedEnd = nullptr;

std::size_t gBlockSize = 0;              // every block of the arena has the task node's size

std::size_t BlockSize(std::size_t size) { return (size + kBlockAlign - 1) / kBlockAlign * kBlockAlign; }

// Under AddressSanitizer a block given back is marked unusable until it is handed out again, so
// that a use after free of a task node is caught as it would be on the heap.
void MarkGivenBack([[maybe_unused]] void* block) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(block, gBlockSize);
#endif
}

void MarkHandedOut([[maybe_unused]] void* block) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, gBlockSize);
#endif
}

// Maps twice the chunk size and keeps the aligned chunk inside it.
uint8_t* MapChunk() {
    void* mapped = mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t chunk = (start + kChunkSize - 1) & ~(kChunkSize - 1);
    // Giving back the parts outside the chunk cannot fail for a mapping of our own.
    if (chunk > start) (void)munmap(mapped, chunk - start);
    const uintptr_t end = start + 2 * kChunkSize;
    if (end > chunk + kChunkSize) (void)munmap(reinterpret_cast<void*>(chunk + kChunkSize), end - chunk - kChunkSize);
    // Only a hint: a kernel without huge pages leaves the chunk as it is.
    (void)madvise(reinterpret_cast<void*>(chunk), kChunkSize, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(chunk);
}

}  // namespace

void* AllocTaskNodeBlock(size_t size) {
    const std::size_t blockSize = BlockSize(size);
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> hold(gArenaLock);
        gBlockSize = blockSize;
        if (gFreeBlocks != nullptr) {
            block = gFreeBlocks;
            MarkHandedOut(block);
            gFreeBlocks = gFreeBlocks->next;
        } else {
            if (gUnused == nullptr || static_cast<std::size_t>(gUnusedEnd - gUnused) < blockSize) {
                uint8_t* chunk = blockSize <= kChunkSize ? MapChunk() : nullptr;
                if (chunk != nullptr) {
                    gChunks.insert(reinterpret_cast<uintptr_t>(chunk));
                    gUnused = chunk;
                    gUnusedEnd = chunk + kChunkSize / blockSize * blockSize;
                }
            }
            if (gUnused != nullptr && static_cast<std::size_t>(gUnusedEnd - gUnused) >= blockSize) {
                block = gUnused;
                gUnused += blockSize;
            }
        }
    }
    if (block == nullptr) {
        ReportErrorNoCode(10015, "QELMEM", __LINE__);
        return nullptr;
    }
    TraceMemory('A', size, reinterpret_cast<uintptr_t>(block));
    return block;
}

void FreeTaskNodeBlock(void* block) {
    if (block == nullptr) return;
    const auto address = reinterpret_cast<uintptr_t>(block);
    {
        std::lock_guard<std::mutex> hold(gArenaLock);
        if (gChunks.count(address & ~(kChunkSize - 1)) != 0) {
            TraceMemory('F', 0, address);
            auto* freed = static_cast<FreeBlock*>(block);
            freed->next = gFreeBlocks;
            gFreeBlocks = freed;
            MarkGivenBack(freed);
            return;
        }
    }
    FreeMemory(block);
}
