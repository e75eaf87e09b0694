// The parameter-stack checks as machine-code routines that built-in words
// and compiled code call. A check that fails discards its own return
// address before it raises its error, so the report shows the calls as if
// the word that called the check had failed.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

// ?Stack1Param .. ?Stack8Param: error 97 unless cells cells are on the
// running thread's parameter stack (its depth in bytes, top - ESI, is
// compared with 4 * cells).
void emit_stack_params_check(SystemAsm& a, int cells, uint32_t raise_error);

// ?StackOverflow (also rt_stackoverflow?), after a push: error 98 once the
// depth has reached 16 cells (ESI at or below top - 64): 15 are usable.
void emit_stack_overflow_check(SystemAsm& a, uint32_t raise_error);

}  // namespace kalvo
