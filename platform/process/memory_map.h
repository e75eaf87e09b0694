// The hosted PC's address space. Everything below 1 MB that the system touches
// is mapped at its real address, so a real-mode segment:offset and a 32-bit
// pointer name the same byte:
//
//   0x00000 .. 0x0FFFF  not mappable by a Linux process (mmap_min_addr); the
//                       BIOS data area at 0x400 is served by bios/bios_data.h
//   0x10000 .. 0x9FFFF  low pool ("conventional memory", 576 KB)
//   0xA0000 .. 0xAFFFF  graphics memory window
//   0xB8000 .. 0xBFFFF  colour text screen memory (8 pages of 4096 bytes)
//   high_pool_base ...  high pool ("extended memory"), high_pool_size bytes
//   stack_arena_base    the threads' stacks between guard pages (stack_arena.h)
//
// The high pool sits at a fixed address so that an application saved into an
// executable finds the code dictionary at the same address in every run.
#pragma once
#include <cstdint>

namespace kalvo::platform {

constexpr uint32_t low_pool_base = 0x10000;
constexpr uint32_t low_pool_top = 0xA0000;
constexpr uint32_t graphics_memory_base = 0xA0000;
constexpr uint32_t graphics_memory_size = 0x10000;
constexpr uint32_t text_screen_base = 0xB8000;
constexpr uint32_t text_screen_size = 0x8000;
constexpr uint32_t text_page_size = 4096;  // 80 x 25 x 2, rounded to 4 KB
constexpr uint32_t high_pool_base = 0x20000000;
constexpr uint32_t high_pool_size = 64u * 1024 * 1024;

// Whether the size bytes from address touch the graphics window, whose
// bytes go through the VGA's data path rather than plain memory.
constexpr bool touches_graphics_window(uint32_t address, uint32_t size) {
    return address < graphics_memory_base + graphics_memory_size &&
           uint64_t(address) + size > graphics_memory_base;
}

// Maps the fixed regions (low pool, graphics and text memory, high pool)
// read, write and execute, and the stack arena. Returns false, with a message on stderr, when an
// address is already taken. Called once, first thing in the entry.
bool map_fixed_memory();

}  // namespace kalvo::platform
