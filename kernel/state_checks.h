// The interpreter's state (State: execute or compile) and the checks of the
// words that are legal in one state only (errors 26 and 27).
#pragma once
#include <cstdint>

#include "kernel/system_vars.h"

namespace kalvo {

constexpr uint8_t state_execute = 0;
constexpr uint8_t state_compile = 0xFF;

inline bool compiling() { return sys.State == state_compile; }

void require_compile_state();
void require_execute_state();

}  // namespace kalvo
