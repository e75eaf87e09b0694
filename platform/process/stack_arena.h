// The threads' stacks, each on a page of its own with an inaccessible page
// below and above it, so that a push past a stack's end or a pop past its
// top faults at once, before anything outside the stack is touched. The
// arena lies at a fixed address outside the two pools.
//
// The parameter and second stacks sit at the bottom of their page: the
// first push past the last cell hits the guard below. A return stack fills
// its page.
#pragma once
#include <cstdint>

namespace kalvo::platform {

enum class StackKind : uint8_t { parameter, second, machine };
constexpr int stack_kind_count = 3;
constexpr int arena_threads = 32;

constexpr uint32_t stack_arena_base = 0x30000000;
constexpr uint32_t arena_page = 4096;
constexpr uint32_t arena_slot_size = 3 * arena_page;  // guard, stack, guard
constexpr uint32_t stack_arena_size = arena_threads * stack_kind_count * arena_slot_size;

// Maps the arena; false, with a message on stderr, when its address is
// taken. Part of the fixed memory.
bool map_stack_arena();

// The top (the address just past the highest cell) of a stack of size
// bytes, at most a page.
uint32_t arena_stack_top(int thread, StackKind kind, uint32_t size);

// Which guard page holds address: none, or the page below (an overrun by
// pushes) or above (an overrun by pops) of a thread's stack.
enum class GuardSide : uint8_t { none, below, above };
struct GuardHit {
    GuardSide side;
    StackKind kind;
    int thread;
};
GuardHit stack_guard_hit(uint32_t address);

}  // namespace kalvo::platform
