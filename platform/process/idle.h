// Giving the processor back while the system waits (what HLT does on a PC).
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Sleeps about a millisecond.
void cpu_idle();

// Sleeps up to ms milliseconds; a signal (an IRQ delivered asynchronously,
// the break key) ends the sleep early.
void cpu_sleep_ms(uint32_t ms);

}  // namespace kalvo::platform
