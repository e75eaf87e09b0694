/*
 * Emits depth tests that compare and jump inline, with the raising code placed apart at their
 * labels. The exit check reads the depth the entry check left in ECX, so the code between them
 * must keep it.
 */
#include "compiler/routine_checks.h"

#include "kernel/machine.h"
#include "kernel/running_thread.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {

using namespace Xbyak::util;

void emit_entry_check(SystemAsm& a, uint32_t cells, Xbyak::Label& underflow) {
    a.mov(ecx, a.var(running_param_top_address()));
    a.sub(ecx, a.psp);
    if (cells == 0) return;
    // Signed: a pointer above the top is a negative depth.
    a.cmp(ecx, int(cell_size * cells));
    a.jl(underflow, SystemAsm::T_NEAR);
}

void emit_exit_check(SystemAsm& a, uint32_t pushed, Xbyak::Label& overflow) {
    // For one pushed cell, a depth of 15 cells on entry already fails.
    a.cmp(ecx, int(param_stack_size - cell_size * pushed));
    a.jge(overflow, SystemAsm::T_NEAR);
}

void emit_raise_at(SystemAsm& a, Xbyak::Label& at, int error) {
    a.L(at);
    a.mov(eax, error);
    a.jmp_routine(system_routines().raise_error);
}

}  // namespace kalvo
