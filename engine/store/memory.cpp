// The heap functions through which every node and record block is allocated and released.
#include <cstdlib>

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
