// The checks and traps that compiled code carries as the compiler switches
// say: the safe prefix (?Stack1Param ... ?Stack3Param) and the overflow
// check (?StackOverflow) while ?safe is on, the overflow trap while
// ?iarithoverflow is on. The switches are read when the code is generated.
#pragma once
#include <cstdint>

#include "kernel/builtin_variables.h"

namespace kalvo {

// Run-time addresses of the stack checks, for compiled calls.
uint32_t stack_overflow_routine();
uint32_t stack_params_routine(uint32_t cells);  // ?Stack1Param ... ?Stack8Param, cells 1..8

// With ?safe on: a call of ?Stack<cells>Param.
void compile_safe_prefix(uint32_t cells);
// With ?safe on: a call of ?StackOverflow.
void compile_overflow_check();
// With ?iarithoverflow on: into.
void compile_overflow_trap();

}  // namespace kalvo
