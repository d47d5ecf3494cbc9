// The sub-allocating pool: a first-fit list of free pieces in each block, kept in address order
// so that neighbours join again when they are given back.
#include "engine/store/memory_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/log/log.h"
#include "engine/log/report_box.h"
#include "platform/file_error.h"

namespace {

constexpr const char kModule[] = "QELMEM";
constexpr uint32_t kGrain = 8;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// A free piece: its total size and the offset of the next free piece (kNone for the last).
struct FreePiece {
    uint32_t size;
    uint32_t next;
};

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

void ReportPoolError(int messageNumber, int code, int line) {
    char report[kLogLineSize];
    FormatErrorReport(report, sizeof report, messageNumber, code, kModule, line);
    LogAndShowReport(report, true);
}

}  // namespace

// The control record of one block. Pieces are offsets from `area`; the area starts 4 bytes
// past an 8-aligned address, so that the address behind each piece's 4-byte total is 8-aligned.
struct MemoryPool::Block {
    uint8_t* base;          // the whole block as it was taken
    uint8_t* area;          // where the pieces are
    uint32_t size;          // bytes of the area
    uint32_t freeBytes;
    int32_t allocations;
    uint32_t firstFree;     // offset of the first free piece, kNone for none
    Block* next;

    FreePiece* At(uint32_t offset) { return reinterpret_cast<FreePiece*>(area + offset); }
};

static_assert(sizeof(FreePiece) == kGrain);

MemoryPool::~MemoryPool() { Destroy(); }

MemoryPool::Block* MemoryPool::AddBlock(size_t size) {
    const size_t blockSize = RoundUp(size, kBlockUnit);
    auto* base = static_cast<uint8_t*>(std::aligned_alloc(kGrain, blockSize));
    if (!base) {
        ReportPoolError(10016, ERROR_NOT_ENOUGH_MEMORY, __LINE__);
        return nullptr;
    }
    // Every block keeps its control record at its start; the first block, the head of the
    // chain, keeps 1024 bytes for control records.
    const size_t reserved = first_ ? kBlockReserve : kControlArea + kBlockReserve;
    if (blockSize <= reserved + sizeof(Block) + kGrain) {
        std::free(base);
        ReportPoolError(10050, ERROR_INVALID_PARAMETER, __LINE__);
        return nullptr;
    }
    auto* block = new (base) Block{};
    block->base = base;
    block->area = base + RoundUp(sizeof(Block), kGrain) + (first_ ? 0 : kControlArea) + 4;
    const size_t areaSize = (blockSize - kBlockReserve) - static_cast<size_t>(block->area - base);
    block->size = static_cast<uint32_t>(areaSize / kGrain * kGrain);
    block->freeBytes = block->size;
    block->firstFree = 0;
    *block->At(0) = FreePiece{block->size, kNone};
    block->next = nullptr;
    if (!first_) {
        first_ = block;
    } else {
        Block* last = first_;
        while (last->next) last = last->next;
        last->next = block;
    }
    return block;
}

int32_t MemoryPool::Create(size_t size) {
    if (first_) {
        ReportPoolError(10050, ERROR_INVALID_PARAMETER, __LINE__);
        return -ERROR_INVALID_PARAMETER;
    }
    return AddBlock(size + kControlArea + kBlockReserve) ? 0 : -ERROR_NOT_ENOUGH_MEMORY;
}

void* MemoryPool::Alloc(size_t size) {
    if (size > 0xFFFF0000u) {
        ReportPoolError(10015, ERROR_INVALID_PARAMETER, __LINE__);
        return nullptr;
    }
    const auto total = static_cast<uint32_t>(RoundUp(size + 4, kGrain));
    Block* block = first_;
    for (; block; block = block->next) {
        if (block->freeBytes < total) continue;
        uint32_t* link = &block->firstFree;
        while (*link != kNone && block->At(*link)->size < total) link = &block->At(*link)->next;
        if (*link != kNone) break;
    }
    if (!block) {
        const size_t wanted = RoundUp(total + sizeof(Block) + kBlockReserve + 2 * kGrain, kBlockUnit);
        char line[kLogLineSize];
        std::snprintf(line, sizeof line, "Allocating additional memory block. Size=%zu", wanted);
        WriteLogLine(line);
        if (!first_) {
            if (Create(wanted) != 0) return nullptr;
            block = first_;
        } else {
            block = AddBlock(wanted);
        }
        if (!block) return nullptr;
    }
    uint32_t* link = &block->firstFree;
    while (block->At(*link)->size < total) link = &block->At(*link)->next;
    const uint32_t offset = *link;
    FreePiece* piece = block->At(offset);
    if (piece->size - total >= kGrain) {
        const uint32_t rest = offset + total;
        *block->At(rest) = FreePiece{piece->size - total, piece->next};
        *link = rest;
    } else {
        *link = piece->next;
    }
    const uint32_t taken = piece->size - total >= kGrain ? total : piece->size;
    std::memcpy(block->area + offset, &taken, 4);
    block->freeBytes -= taken;
    ++block->allocations;
    return block->area + offset + 4;
}

int32_t MemoryPool::Free(void* piece) {
    auto* p = static_cast<uint8_t*>(piece);
    for (Block* block = first_; block; block = block->next) {
        if (p < block->area + 4 || p >= block->area + block->size) continue;
        const auto offset = static_cast<uint32_t>(p - 4 - block->area);
        uint32_t total = 0;
        std::memcpy(&total, block->area + offset, 4);
        bool sound = offset % kGrain == 0 && total >= kGrain && total % kGrain == 0 &&
                     static_cast<uint64_t>(offset) + total <= block->size;
        // The free pieces are in address order: find the neighbours, refusing any overlap
        // (a piece given back twice).
        uint32_t before = kNone;
        uint32_t after = block->firstFree;
        while (sound && after != kNone && after < offset) {
            before = after;
            after = block->At(after)->next;
        }
        if (sound && before != kNone && before + block->At(before)->size > offset) sound = false;
        if (sound && after != kNone && offset + total > after) sound = false;
        if (!sound) break;

        block->freeBytes += total;
        --block->allocations;
        uint32_t start = offset;
        uint32_t size = total;
        uint32_t next = after;
        if (after != kNone && offset + total == after) {
            size += block->At(after)->size;
            next = block->At(after)->next;
        }
        if (before != kNone && before + block->At(before)->size == offset) {
            start = before;
            size += block->At(before)->size;
        }
        *block->At(start) = FreePiece{size, next};
        if (start != before) {
            if (before == kNone) block->firstFree = start;
            else block->At(before)->next = start;
        }
        return 0;
    }
    ReportPoolError(10053, ERROR_INVALID_PARAMETER, __LINE__);
    return -ERROR_INVALID_PARAMETER;
}

void MemoryPool::Destroy() {
    Block* block = first_;
    first_ = nullptr;
    while (block) {
        Block* next = block->next;
        std::free(block->base);
        block = next;
    }
}

int32_t MemoryPool::BlockCount() const {
    int32_t n = 0;
    for (const Block* b = first_; b; b = b->next) ++n;
    return n;
}

size_t MemoryPool::FreeBytes() const {
    size_t n = 0;
    for (const Block* b = first_; b; b = b->next) n += b->freeBytes;
    return n;
}

int32_t MemoryPool::Allocations() const {
    int32_t n = 0;
    for (const Block* b = first_; b; b = b->next) n += b->allocations;
    return n;
}
