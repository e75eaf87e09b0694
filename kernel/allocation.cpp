/*
 * Serves memory requests from a low and a high pool, taking a zero address from a pool as failure.
 * A request that cannot be met goes to one shared report, which shows what both pools have left
 * and ends the program. Callers therefore need no check of the result.
 */
#include "kernel/allocation.h"

#include "kernel/bios_output.h"
#include "kernel/program_exit.h"
#include "platform/process/memory_pools.h"

namespace kalvo {
namespace {

using platform::Pool;

[[noreturn]] void report_failure(const char* message, uint32_t size, uint32_t mark) {
    bios_print(message);
    bios_print_hex8(size);
    bios_print(" \r\n Mark is : ");
    bios_print_hex8(mark);
    bios_print(" \r\n lo mem free is : ");
    bios_print_hex8(free_low_memory());
    bios_print(" \r\n hi mem free is : ");
    bios_print_hex8(free_high_memory());
    bios_print(" \r\n");
    leave_program(1);
}

}  // namespace

uint32_t free_low_memory() { return platform::pool_free(Pool::low); }
uint32_t free_high_memory() { return platform::pool_free(Pool::high); }

uint32_t allocate_any(uint32_t size, uint32_t mark) {
    uint32_t block = platform::pool_allocate(Pool::low, size);
    // The high pool is tried only after the low one refuses.
    if (!block) block = platform::pool_allocate(Pool::high, size);
    if (!block) report_failure("\r\nNot enought memory.\r\nAsked is : ", size, mark);
    return block;
}

uint32_t allocate_low(uint32_t size, uint32_t mark) {
    uint32_t block = platform::pool_allocate(Pool::low, size);
    if (!block) report_failure("\r\nNot low enought memory.\r\nAsked is : ", size, mark);
    return block;
}

const char high_failure[] = "\r\nNot hight enought memory.\r\nAsked is : ";

uint32_t allocate_high(uint32_t size, uint32_t mark) {
    uint32_t block = platform::pool_allocate(Pool::high, size);
    if (!block) report_failure(high_failure, size, mark);
    return block;
}

uint32_t allocate_high_at_least(uint32_t size, uint32_t minimum, uint32_t mark) {
    // Tested before the pool is asked: size 100 with minimum 200 fails even if the pool has room,
    // while size 200 goes on to allocate_high.
    if (size < minimum) report_failure(high_failure, size, mark);
    return allocate_high(size, mark);
}

}  // namespace kalvo
