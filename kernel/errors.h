// Errors: every failure raises a numbered error through one routine that
// never returns. C++ code that can reach it keeps only trivially destructible
// locals and allocates nothing.
#pragma once
#include <cstdint>

#include "kernel/error_numbers.h"

namespace kalvo {


// Reports the error and restarts quit on a fresh system stack.
[[noreturn]] void raise_error(int number);

// Entered from the exception entry, on thread 0's system stack: processor
// exception n becomes error n + 2.
[[noreturn]] void on_processor_exception();

}  // namespace kalvo
