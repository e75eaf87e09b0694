// The bump pools' placement at a given address, which an application's
// start-up uses to put its code and data block where it was compiled.
#include <gtest/gtest.h>

#include "platform/process/memory_map.h"
#include "platform/process/memory_pools.h"
#include "platform/process/process.h"

namespace {

using namespace kalvo::platform;

TEST(MemoryPools, AllocateAtSkipsTheRoomBelowAndRefusesWhatCannotBeThere) {
    pools_init(process_area_end);
    uint32_t first = pool_allocate(Pool::high, 1000);
    ASSERT_EQ(first, high_pool_base);
    uint32_t next = high_pool_base + 1008;  // 1000 rounded to a paragraph
    EXPECT_EQ(pool_allocate_at(Pool::high, next - 16, 16), 0u) << "below the pool's next free address";
    EXPECT_EQ(pool_allocate_at(Pool::high, next + 8, 16), 0u) << "not on a paragraph";
    EXPECT_EQ(pool_allocate_at(Pool::high, high_pool_base + high_pool_size - 16, 32), 0u) << "past the top";
    uint32_t at = next + 0x40000;
    EXPECT_EQ(pool_allocate_at(Pool::high, at, 4096), at);
    EXPECT_EQ(pool_free(Pool::high), high_pool_base + high_pool_size - at - 4096);
    EXPECT_EQ(pool_allocate(Pool::high, 16), at + 4096) << "the pool goes on above the block";
    pools_init(process_area_end);
}

}  // namespace
