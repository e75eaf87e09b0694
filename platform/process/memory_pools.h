// The extender's two memory pools: low memory (below 1 MB, reachable by the
// DOS and BIOS services) and high memory (extended memory). Each is a bump
// allocator over a fixed region; nothing is ever freed.
#pragma once
#include <cstdint>

namespace kalvo::platform {

enum class Pool { low, high };

// Sets both pools to their whole regions, the low pool starting at low_base
// (the program segment prefix and environment lie below it).
void pools_init(uint32_t low_base);

// The start of a new block of size bytes, or 0 when the pool has not enough
// room. Blocks start on 16-byte boundaries, as DOS paragraphs do.
uint32_t pool_allocate(Pool pool, uint32_t size);

// The same for a block that must start at address (a multiple of 16): the
// room below it is skipped. 0 when address lies below the pool's current
// base or the block does not fit.
uint32_t pool_allocate_at(Pool pool, uint32_t address, uint32_t size);

// Free bytes: top - current base.
uint32_t pool_free(Pool pool);

}  // namespace kalvo::platform
