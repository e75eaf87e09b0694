// The dual-mode stack words. In execute state each checks its operands and,
// when it leaves more cells than it took, the stack's room after the push;
// compiled, it is the inline code below, with those checks only while ?safe
// is on.
#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/compiled_checks.h"
#include "compiler/dual_mode.h"
#include "compiler/primitives.h"
#include "compiler/tier_hooks.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// Pushes EAX and checks the room; the end of every pushing word.
void push_eax_and_return(SystemAsm& a) {
    a.push_param(eax);
    // The room is checked after the store, so the new cell is already on the stack when an error
    // is raised.
    a.call_routine(system_routines().stack_overflow);
    a.ret();
}

void execute_drop(SystemAsm& a) {
    emit_param_check(a, 1);
    a.add(a.psp, 4);
    a.ret();
}

void execute_ddrop(SystemAsm& a) {
    emit_param_check(a, 2);
    a.add(a.psp, 8);
    a.ret();
}

void execute_dup(SystemAsm& a) {
    emit_param_check(a, 1);
    a.mov(eax, dword[a.psp]);
    push_eax_and_return(a);
}

void execute_swap(SystemAsm& a) {
    emit_param_check(a, 2);
    a.mov(eax, dword[a.psp]);
    a.mov(edx, dword[a.psp + 4]);
    a.mov(dword[a.psp + 4], eax);
    a.mov(dword[a.psp], edx);
    a.ret();
}

void execute_over(SystemAsm& a) {
    emit_param_check(a, 2);
    a.mov(eax, dword[a.psp + 4]);
    push_eax_and_return(a);
}

void execute_above(SystemAsm& a) {
    emit_param_check(a, 3);
    a.mov(eax, dword[a.psp + 8]);
    push_eax_and_return(a);
}

void execute_under(SystemAsm& a) {
    emit_param_check(a, 2);
    // The load takes b and moves the stack pointer up one cell, so the store below lands on a.
    a.lodsd();
    a.mov(dword[a.psp], eax);
    a.ret();
}

void execute_below(SystemAsm& a) {
    emit_param_check(a, 3);
    // Read b before the load moves the pointer. With 1 2 3, EBX = 2 and EAX = 3; the pointer then
    // stands at the cell of 2, which becomes 3, and the cell of 1 becomes 2, leaving 2 3.
    a.mov(ebx, dword[a.psp + 4]);
    a.lodsd();
    a.mov(dword[a.psp], eax);
    a.mov(dword[a.psp + 4], ebx);
    a.ret();
}

}  // namespace

void gen_drop(SystemAsm& a) { emit_dual_mode_routine(a, execute_drop, compile_drop); }
void gen_ddrop(SystemAsm& a) { emit_dual_mode_routine(a, execute_ddrop, compile_ddrop); }
void gen_dup(SystemAsm& a) { emit_dual_mode_routine(a, execute_dup, compile_dup); }
void gen_swap(SystemAsm& a) { emit_dual_mode_routine(a, execute_swap, compile_swap); }
void gen_over(SystemAsm& a) { emit_dual_mode_routine(a, execute_over, compile_over); }
void gen_above(SystemAsm& a) { emit_dual_mode_routine(a, execute_above, compile_above); }
void gen_under(SystemAsm& a) { emit_dual_mode_routine(a, execute_under, compile_under); }
void gen_below(SystemAsm& a) { emit_dual_mode_routine(a, execute_below, compile_below); }

void compile_drop() {
    compile_safe_prefix(1);
    x86::lodsd();
}

void compile_ddrop() {
    compile_safe_prefix(2);
    x86::add(x86::psp, 8);
}

namespace {

// The cell `depth` places below the top, pushed: dup, over, above.
void compile_copy_of(uint32_t depth) {
    using namespace x86;
    compile_safe_prefix(depth + 1);
    // Taken after the prefix, so the address given to the hook is that of the load and not of the
    // checks.
    uint32_t start = code_here_address();
    // The offset counts from the pointer before it moves, so the load comes before the
    // subtraction: 8 for above.
    tier::load_cell(int32_t(4 * depth));
    sub(psp, 4);
    // Here the check stands between the pointer's move and the store, so a failure leaves the new
    // cell unwritten; EAX must survive it.
    compile_overflow_check();
    mov(dword_at(psp), eax);
    if (tier::hooks.copy_pushed) tier::hooks.copy_pushed(start, depth);
}

}  // namespace

void compile_dup() { compile_copy_of(0); }
void compile_over() { compile_copy_of(1); }
void compile_above() { compile_copy_of(2); }

void compile_swap() {
    using namespace x86;
    // A hook that returns true has dealt with the swap, and nothing is emitted here, not even the
    // check.
    if (tier::hooks.swap && tier::hooks.swap()) return;
    compile_safe_prefix(2);
    mov(eax, dword_at(psp));
    // EAX holds b: the exchange puts b in the cell of a and brings a back, so EDX is not needed as
    // in execute_swap.
    xchg(dword_at(psp, 4), eax);
    mov(dword_at(psp), eax);
}

void compile_under() {
    using namespace x86;
    compile_safe_prefix(2);
    lodsd();
    mov(dword_at(psp), eax);
}

void compile_below() {
    using namespace x86;
    compile_safe_prefix(3);
    mov(ebx, dword_at(psp, 4));
    lodsd();
    mov(dword_at(psp), eax);
    mov(dword_at(psp, 4), ebx);
}

}  // namespace kalvo
