// The routine of a dual-mode word: in execute state it checks its
// parameters and does its operation in machine code; in compile state
// (State 0xFF) it calls its compile side in C++, which emits the word's
// inline code, and returns.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

using ExecuteGen = void (*)(SystemAsm& a);  // the execute part; ends with its own return
using CompileSide = void (*)();

void emit_dual_mode_routine(SystemAsm& a, ExecuteGen execute, CompileSide compile);

// Execute state: a call of ?Stack<cells>Param (error 97 unless the
// parameter stack holds `cells` cells), cells 1..8.
void emit_param_check(SystemAsm& a, uint32_t cells);

}  // namespace kalvo
