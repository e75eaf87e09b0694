// Giving the processor back while the system waits (what HLT does on a PC).
#pragma once

namespace kalvo::platform {

// Sleeps about a millisecond.
void cpu_idle();

}  // namespace kalvo::platform
