// The sub-allocating pool: what each piece takes, the blocks it adds, pieces joining again
// when they are given back, and the addresses it refuses.
#include <cstring>
#include <string>
#include <vector>

#include "engine/store/memory_pool.h"
#include "resources/string_table.h"
#include "tests/engine_datafile/engine_fixture.h"

namespace datafile_test {
namespace {

using MemoryPoolTest = EngineTest;

uint32_t TotalInFront(const void* piece) {
    uint32_t total = 0;
    std::memcpy(&total, static_cast<const uint8_t*>(piece) - 4, 4);
    return total;
}

TEST_F(MemoryPoolTest, EachPieceTakesItsLengthPlusFourKeptInFrontOfIt) {
    MemoryPool pool;
    ASSERT_EQ(pool.Create(1000), 0);
    const size_t empty = pool.FreeBytes();
    EXPECT_LE(empty, MemoryPool::kBlockUnit - MemoryPool::kControlArea - MemoryPool::kBlockReserve);
    struct Case {
        size_t length;
        uint32_t total;
    };
    for (const Case c : {Case{1, 8}, Case{4, 8}, Case{5, 16}, Case{12, 16}, Case{100, 104}}) {
        void* p = pool.Alloc(c.length);
        ASSERT_NE(p, nullptr) << c.length;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << c.length;
        EXPECT_EQ(TotalInFront(p), c.total) << c.length;
        std::memset(p, 0xAB, c.length);
    }
    EXPECT_EQ(pool.Allocations(), 5);
    EXPECT_EQ(pool.FreeBytes(), empty - (8 + 8 + 16 + 16 + 104));
}

TEST_F(MemoryPoolTest, AFullChainGetsABlockAndGivenBackPiecesJoinAgain) {
    MemoryPool pool;
    ASSERT_EQ(pool.Create(1), 0);
    const size_t empty = pool.FreeBytes();
    std::vector<void*> pieces;
    for (int i = 0; i < 100; ++i) {
        pieces.push_back(pool.Alloc(1000));
        ASSERT_NE(pieces.back(), nullptr);
    }
    EXPECT_EQ(pool.BlockCount(), 2);
    EXPECT_TRUE(Logged("Allocating additional memory block. Size=65536"));

    // Given back in an order that joins pieces on both sides.
    for (size_t i = 0; i < pieces.size(); i += 2) ASSERT_EQ(pool.Free(pieces[i]), 0);
    for (size_t i = 1; i < pieces.size(); i += 2) ASSERT_EQ(pool.Free(pieces[i]), 0);
    EXPECT_EQ(pool.Allocations(), 0);
    // One piece as large as the whole first block fits again without a new block.
    void* whole = pool.Alloc(empty - 4);
    EXPECT_NE(whole, nullptr);
    EXPECT_EQ(pool.BlockCount(), 2);
}

TEST_F(MemoryPoolTest, AnAddressNoBlockHandedOutOrOneGivenBackTwiceIsRefused) {
    MemoryPool pool;
    ASSERT_EQ(pool.Create(1), 0);
    void* p = pool.Alloc(40);
    void* q = pool.Alloc(40);
    ASSERT_NE(q, nullptr);
    int outside = 0;
    EXPECT_LT(pool.Free(&outside), 0);
    ASSERT_EQ(pool.Free(p), 0);
    EXPECT_LT(pool.Free(p), 0);
    EXPECT_LT(pool.Free(static_cast<uint8_t*>(q) + 8), 0);   // not the start of a piece
    EXPECT_EQ(pool.Allocations(), 1);
    const std::string report = QelString(10053) + " 87 (QELMEM line: ";
    int refused = 0;
    for (const std::string& t : LogTexts()) refused += t.rfind(report, 0) == 0 ? 1 : 0;
    EXPECT_EQ(refused, 3);
}

}  // namespace
}  // namespace datafile_test
