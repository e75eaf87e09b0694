/*
 * Reserves one inaccessible address range for the stacks of all threads, then opens the middle
 * page of each three-page slot. The same slot arithmetic serves both ways: thread and kind give a
 * stack's top, and a faulting address gives back the thread, the kind and the side overrun.
 */
#include "platform/process/stack_arena.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace kalvo::platform {
namespace {

uint32_t slot_base(int thread, StackKind kind) {
    return stack_arena_base + uint32_t(thread * stack_kind_count + int(kind)) * arena_slot_size;
}

}  // namespace

bool map_stack_arena() {
    void* want = reinterpret_cast<void*>(uintptr_t(stack_arena_base));
    void* got = mmap(want, stack_arena_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got != want) {
        if (got != MAP_FAILED) munmap(got, stack_arena_size);  // an old kernel ignored the hint
        std::fprintf(stderr, "kalvo: cannot map the stacks at 0x%08X: %s\n", stack_arena_base,
                     got == MAP_FAILED ? std::strerror(errno) : "address taken");
        return false;
    }
    for (int t = 0; t < arena_threads; ++t)
        for (int k = 0; k < stack_kind_count; ++k) {
            void* page = reinterpret_cast<void*>(uintptr_t(slot_base(t, StackKind(k)) + arena_page));
            if (mprotect(page, arena_page, PROT_READ | PROT_WRITE) != 0) return false;
        }
    return true;
}

uint32_t arena_stack_top(int thread, StackKind kind, uint32_t size) {
    uint32_t page = slot_base(thread, kind) + arena_page;
    // A machine stack ignores size and starts at its page's end; the others have exactly size
    // bytes between their top and the guard below.
    return kind == StackKind::machine ? page + arena_page : page + size;
}

GuardHit stack_guard_hit(uint32_t address) {
    if (address < stack_arena_base || address - stack_arena_base >= stack_arena_size) return {GuardSide::none, {}, 0};
    uint32_t offset = address - stack_arena_base;
    uint32_t slot = offset / arena_slot_size;
    // Offset 0x5000 is slot 1, page 2: the guard above thread 0's second stack.
    uint32_t page = offset % arena_slot_size / arena_page;
    // With side none, kind and thread are mere zero fillers, so test side first.
    if (page == 1) return {GuardSide::none, {}, 0};
    return {page == 0 ? GuardSide::below : GuardSide::above, StackKind(slot % stack_kind_count),
            int(slot / stack_kind_count)};
}

}  // namespace kalvo::platform
