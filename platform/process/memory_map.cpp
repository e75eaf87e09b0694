#include "platform/process/memory_map.h"

#include <sys/mman.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/process/stack_arena.h"

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace kalvo::platform {
namespace {

bool map_at(uint32_t base, uint32_t size, const char* what) {
    void* want = reinterpret_cast<void*>(uintptr_t(base));
    void* got = mmap(want, size, PROT_READ | PROT_WRITE | PROT_EXEC,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == want) return true;
    if (got != MAP_FAILED) munmap(got, size);  // an old kernel ignored the hint
    std::fprintf(stderr, "kalvo: cannot map the %s at 0x%08X: %s\n", what, base,
                 got == MAP_FAILED ? std::strerror(errno) : "address taken");
    return false;
}

bool mapped = false;

}  // namespace

bool map_fixed_memory() {
    if (mapped) return true;
    // Low memory, graphics and text memory form one contiguous run below
    // 1 MB; the ROM area above 0xC0000 is never touched and stays unmapped.
    mapped = map_at(low_pool_base, text_screen_base + text_screen_size - low_pool_base,
                    "memory below 1 MB") &&
             map_at(high_pool_base, high_pool_size, "high memory pool") && map_stack_arena();
    return mapped;
}

}  // namespace kalvo::platform
