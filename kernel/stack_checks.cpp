#include "kernel/stack_checks.h"

#include "kernel/error_numbers.h"
#include "kernel/machine.h"
#include "kernel/running_thread.h"
#include "kernel/system_asm.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// EAX = the running thread's parameter-stack top.
void emit_stack_top(SystemAsm& a) { a.mov(eax, a.var(running_param_top_address())); }

// The checks keep every register: compiled code holds values in EAX across
// them (dup with ?safe on). A failing check drops the saved EAX and its own
// return address, so the report starts at the word that called it.
void emit_fail(SystemAsm& a, Xbyak::Label& at, int error, uint32_t raise_error) {
    a.L(at);
    a.add(a.rsp, 8);
    a.mov(eax, error);
    a.jmp_routine(raise_error);
}

}  // namespace

void emit_stack_params_check(SystemAsm& a, int cells, uint32_t raise_error) {
    Xbyak::Label underflow;
    a.push(eax);
    emit_stack_top(a);
    a.sub(eax, a.psp);
    // Signed: a pointer above the top is a negative depth.
    a.cmp(eax, int(cell_size) * cells);
    a.jl(underflow);
    a.pop(eax);
    a.ret();
    emit_fail(a, underflow, err_stack_underflow, raise_error);
}

void emit_stack_overflow_check(SystemAsm& a, uint32_t raise_error) {
    Xbyak::Label overflow;
    a.push(eax);
    emit_stack_top(a);
    a.sub(eax, param_stack_size);
    a.cmp(a.psp, eax);
    a.jbe(overflow);
    a.pop(eax);
    a.ret();
    emit_fail(a, overflow, err_stack_overflow, raise_error);
}

}  // namespace kalvo
