// Time on the hosted PC, from the host's monotonic clock: the real-time
// clock's periodic interrupt count (IRQ 8 at 1024 per second).
//
// No timer signal runs: the count is computed from the clock when read, so
// it never stops; it goes on for as long as the program runs.
#pragma once
#include <cstdint>

namespace kalvo::platform {

constexpr uint32_t rtc_ticks_per_second = 1024;

// Microseconds of the monotonic clock since the program started.
uint64_t monotonic_us();

// The IRQ 8 count: 1024 per second since the program started, wrapping at
// 2^32 (after 48.5 days) as the 32-bit counter does. Runs the tick handler
// first.
uint32_t rtc_tick_count();

// What the BIOS does on the periodic interrupt (a PC counts its event wait
// down there); with no interrupt running, it runs on every read of the
// count. Null for none.
using RtcTickHandler = void (*)();
void rtc_set_tick_handler(RtcTickHandler handler);

}  // namespace kalvo::platform
