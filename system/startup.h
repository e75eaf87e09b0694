// Start-up: from the extender's entry to quit.
#pragma once

namespace kalvo {

// Runs the start-up sequence up to, not including, the entry into quit.
void start_system();

// The whole entry: start_system, then quit on thread 0's system stack.
[[noreturn]] void system_entry();

}  // namespace kalvo
