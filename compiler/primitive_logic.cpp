// The dual-mode logic words: and, or, xor on the two top cells, invert
// (not) on the top one, all bitwise; and the flag constants false (off) and
// true (on).
#include "compiler/primitive_logic.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "compiler/dual_mode.h"
#include "compiler/literal_folding.h"
#include "compiler/tier_hooks.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

// The values index alu_of, so both lists must keep the same order.
enum Logic : int { logic_and, logic_or, logic_xor };

constexpr x86::Alu alu_of[] = {x86::Alu::and_, x86::Alu::or_, x86::Alu::xor_};

// Computes at compile time what the emitted instruction would leave: literals 12 and 10 give 8 for
// and, 14 for or, 6 for xor.
int32_t apply(Logic op, int32_t a, int32_t b) {
    switch (op) {
        case logic_and: return a & b;
        case logic_or: return a | b;
        case logic_xor: return a ^ b;
    }
    return 0;
}

template <Logic Op>
void execute_logic(SystemAsm& a) {
    using namespace Xbyak::util;
    emit_param_check(a, 2);
    // lodsd takes the top cell into EAX and moves the stack pointer up one cell, so the operation
    // below writes its result straight into the deeper operand's cell.
    a.lodsd();
    if constexpr (Op == logic_and) a.and_(dword[a.psp], eax);
    else if constexpr (Op == logic_or) a.or_(dword[a.psp], eax);
    else a.xor_(dword[a.psp], eax);
    a.ret();
}

template <Logic Op>
void compile_logic() {
    int32_t literal[2];
    switch (take_literal_operands(2, literal)) {
        case 2:
            // literal[0] was the top cell and literal[1] the one beneath, hence the swapped
            // arguments that restore the order a b.
            compile_folded_literal(apply(Op, literal[1], literal[0]));
            return;
        case 1:
            // The folded literal never reaches the stack, so only one cell has to be there at run
            // time.
            compile_safe_prefix(1);
            // A hook that returns true ends the work here; otherwise the plain instruction with an
            // immediate operand is emitted.
            if (tier::hooks.top_logic && tier::hooks.top_logic(alu_of[Op], literal[0])) return;
            x86::alu(alu_of[Op], x86::dword_at(x86::psp), literal[0]);
            return;
        default:
            compile_safe_prefix(2);
            tier::combine_top_two(alu_of[Op]);
            return;
    }
}

template <Logic Op>
void gen_logic(SystemAsm& a) {
    emit_dual_mode_routine(a, execute_logic<Op>, compile_logic<Op>);
}

void execute_invert(SystemAsm& a) {
    using namespace Xbyak::util;
    emit_param_check(a, 1);
    a.not_(dword[a.psp]);
    a.ret();
}

void compile_invert() {
    int32_t literal[2];
    if (take_literal_operands(1, literal) == 1) {
        // A literal 0 becomes -1 and -1 becomes 0, so inverting a constant flag costs no run-time
        // instruction.
        compile_folded_literal(~literal[0]);
        return;
    }
    compile_safe_prefix(1);
    x86::not_(x86::dword_at(x86::psp));
}

// A flag pushed: compiled, the literal push, which a following word may
// fold like any other literal.
template <int32_t Flag>
void execute_flag(SystemAsm& a) {
    a.push_param(Flag);
    // The check follows the push, so it sees the stack pointer with the new cell included.
    a.call_routine(system_routines().stack_overflow);
    a.ret();
}

template <int32_t Flag>
void compile_flag() {
    compile_literal(Flag);
    compile_overflow_check();
}

}  // namespace

void gen_and(SystemAsm& a) { gen_logic<logic_and>(a); }
void gen_or(SystemAsm& a) { gen_logic<logic_or>(a); }
void gen_xor(SystemAsm& a) { gen_logic<logic_xor>(a); }
void gen_invert(SystemAsm& a) { emit_dual_mode_routine(a, execute_invert, compile_invert); }
void gen_false(SystemAsm& a) { emit_dual_mode_routine(a, execute_flag<0>, compile_flag<0>); }
void gen_true(SystemAsm& a) { emit_dual_mode_routine(a, execute_flag<-1>, compile_flag<-1>); }

}  // namespace kalvo
