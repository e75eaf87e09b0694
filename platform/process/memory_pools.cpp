/*
 * Each pool is a base climbing towards a fixed top; pools_init must come before the allocations,
 * since it puts both bases back.
 */
#include "platform/process/memory_pools.h"

#include "platform/process/memory_map.h"

namespace kalvo::platform {
namespace {

struct BumpPool {
    uint32_t base;
    uint32_t top;
};

BumpPool low_pool{low_pool_base, low_pool_top};
BumpPool high_pool{high_pool_base, high_pool_base + high_pool_size};

BumpPool& pool_of(Pool pool) { return pool == Pool::low ? low_pool : high_pool; }

constexpr uint32_t paragraph = 16;

}  // namespace

void pools_init(uint32_t low_base) {
    // Rounded up to a paragraph: 0x10101 becomes 0x10110.
    low_pool = {(low_base + paragraph - 1) & ~(paragraph - 1), low_pool_top};
    high_pool = {high_pool_base, high_pool_base + high_pool_size};
}

uint32_t pool_allocate(Pool pool, uint32_t size) {
    BumpPool& p = pool_of(pool);
    // Comparing with the room left cannot overflow, as base + size could; size 0 returns the base
    // and leaves it unmoved.
    if (size > p.top - p.base) return 0;
    uint32_t start = p.base;
    uint32_t rounded = (size + paragraph - 1) & ~(paragraph - 1);
    p.base = rounded > p.top - start ? p.top : start + rounded;
    return start;
}

uint32_t pool_allocate_at(Pool pool, uint32_t address, uint32_t size) {
    BumpPool& p = pool_of(pool);
    if (address % paragraph != 0 || address < p.base || address > p.top) return 0;
    if (size > p.top - address) return 0;
    // The room skipped here is lost until pools_init; the checks above ensure that the block fits.
    p.base = address;
    return pool_allocate(pool, size);
}

uint32_t pool_free(Pool pool) {
    const BumpPool& p = pool_of(pool);
    return p.top - p.base;
}

}  // namespace kalvo::platform
