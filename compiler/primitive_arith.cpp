// The dual-mode arithmetic words: negate + - * / min max umin umax. In
// execute state they are signed 32-bit operations on the stack, and + - *
// end with the overflow trap whatever ?iarithoverflow says (error 6). In
// compile state they fold the literal pushes they follow while ?optimize is
// on: two literals become one push of the result, computed here with the
// word's own semantics wrapped to 32 bits and never trapped; one literal
// becomes an immediate operand.
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/compiled_checks.h"
#include "compiler/dual_mode.h"
#include "compiler/literal_folding.h"
#include "compiler/primitives.h"
#include "compiler/tier_hooks.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/system_asm.h"

namespace kalvo {
namespace {

using x86::Alu;
using x86::Cond;

// ---- Execute state --------------------------------------------------------

void execute_negate(SystemAsm& a) {
    using namespace Xbyak::util;
    emit_param_check(a, 1);
    a.neg(dword[a.psp]);
    a.ret();
}

enum class Trapped { plus, minus, star };

// + - *: the top cell taken into the one beneath it, then the trap.
void execute_trapped(SystemAsm& a, Trapped op) {
    using namespace Xbyak::util;
    emit_param_check(a, 2);
    a.lodsd();
    switch (op) {
        case Trapped::plus: a.add(dword[a.psp], eax); break;
        case Trapped::minus: a.sub(dword[a.psp], eax); break;
        case Trapped::star:
            a.imul(dword[a.psp]);
            a.mov(dword[a.psp], eax);
            break;
    }
    a.into();
    a.ret();
}

void execute_plus(SystemAsm& a) { execute_trapped(a, Trapped::plus); }
void execute_minus(SystemAsm& a) { execute_trapped(a, Trapped::minus); }
void execute_star(SystemAsm& a) { execute_trapped(a, Trapped::star); }

// The divide fault (error 2) strikes with both operands still on the stack.
void execute_slash(SystemAsm& a) {
    using namespace Xbyak::util;
    emit_param_check(a, 2);
    a.mov(ecx, dword[a.psp]);
    a.mov(eax, dword[a.psp + 4]);
    a.cdq();
    a.idiv(ecx);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], eax);
    a.ret();
}

// min max umin umax: the deeper cell stays when `keep` holds between it and
// the top one, else the top one replaces it.
template <Cond keep>
void execute_choice(SystemAsm& a) {
    using namespace Xbyak::util;
    Xbyak::Label done;
    emit_param_check(a, 2);
    a.lodsd();
    a.cmp(dword[a.psp], eax);
    if constexpr (keep == Cond::l) a.jl(done);
    else if constexpr (keep == Cond::g) a.jg(done);
    else if constexpr (keep == Cond::b) a.jb(done);
    else a.ja(done);
    a.mov(dword[a.psp], eax);
    a.L(done);
    a.ret();
}

// ---- Compile state --------------------------------------------------------

// A word with a general, a one-literal and a two-literal form.
struct FoldingWord {
    int32_t (*fold)(int32_t a, int32_t b);  // the result of two literals a b
    void (*with_literal)(int32_t top);      // after ?Stack1Param: the top operand known
    void (*general)();                      // after ?Stack2Param
    bool trap;                              // ends with the overflow trap (V)
};

void compile_folding(const FoldingWord& w) {
    int32_t literal[2] = {0, 0};
    int taken = take_literal_operands(2, literal);
    int32_t top = literal[0], beneath = literal[1];
    switch (taken) {
        case 2:
            compile_folded_literal(w.fold(beneath, top));
            return;
        case 1:
            compile_safe_prefix(1);
            w.with_literal(top);
            break;
        default:
            compile_safe_prefix(2);
            w.general();
            break;
    }
    if (w.trap) compile_overflow_trap();
}

int32_t wrapped_sum(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t wrapped_difference(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t wrapped_product(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// The processor's signed division, here at compile time: truncated toward
// zero, and error 2 for a zero divisor or a quotient beyond 32 bits.
int32_t quotient(int32_t a, int32_t b) {
    if (b == 0 || (a == INT32_MIN && b == -1)) raise_error(err_division);
    return a / b;
}

// L = 1 and L = -1 take inc and dec (2 bytes, the same flags for the trap).
void add_to_top(int32_t value) {
    using namespace x86;
    if (tier::hooks.top_added && tier::hooks.top_added(value, false)) return;
    if (value == 1) inc(dword_at(psp));
    else if (value == -1) dec(dword_at(psp));
    else alu(Alu::add, dword_at(psp), value);
}

void subtract_from_top(int32_t value) {
    using namespace x86;
    if (tier::hooks.top_added && tier::hooks.top_added(value, true)) return;
    if (value == -1) inc(dword_at(psp));
    else if (value == 1) dec(dword_at(psp));
    else alu(Alu::sub, dword_at(psp), value);
}

// The two-bit shift sets no defined overflow flag, so while the trap is
// compiled 4 takes the multiply, whose flag is exact.
void multiply_top_by(int32_t factor) {
    using namespace x86;
    if (factor == 2) {
        shl(dword_at(psp), 1);
    } else if (factor == 4 && !switch_on(var_iarithoverflow)) {
        shl(dword_at(psp), 2);
    } else {
        tier::load_top();
        imul(eax, eax, factor);
        mov(dword_at(psp), eax);
        tier::notify(tier::hooks.top_stored);
    }
}

void divide_top_by(int32_t divisor) {
    using namespace x86;
    tier::load_top();
    cdq();
    mov(ebx, divisor);
    idiv(ebx);
    mov(dword_at(psp), eax);
}

// The top cell folded into the one beneath it: lodsd, then op [esi],eax.
template <Alu op>
void combine_top_two() {
    tier::combine_top_two(op);
}

void multiply_top_two() {
    using namespace x86;
    tier::pop_to_eax();
    imul(dword_at(psp));
    mov(dword_at(psp), eax);
    tier::notify(tier::hooks.top_stored);
}

void divide_top_two() {
    using namespace x86;
    lodsd();
    xchg(dword_at(psp), eax);
    cdq();
    idiv(dword_at(psp));
    mov(dword_at(psp), eax);
}

// The choice words skip, with a short jump, the store that replaces the
// deeper cell.
template <Cond keep>
void choose_with_literal(int32_t value) {
    using namespace x86;
    cmp(dword_at(psp), value);
    Patch skip = jcc_forward(keep, Width::rel8);
    mov(dword_at(psp), value);
    patch(skip, code_here_address());
}

template <Cond keep>
void choose_between_top_two() {
    using namespace x86;
    lodsd();
    cmp(dword_at(psp), eax);
    Patch skip = jcc_forward(keep, Width::rel8);
    mov(dword_at(psp), eax);
    patch(skip, code_here_address());
}

int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t larger(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t smaller_unsigned(int32_t a, int32_t b) { return uint32_t(a) < uint32_t(b) ? a : b; }
int32_t larger_unsigned(int32_t a, int32_t b) { return uint32_t(a) > uint32_t(b) ? a : b; }

constexpr FoldingWord plus_word{wrapped_sum, add_to_top, combine_top_two<Alu::add>, true};
constexpr FoldingWord minus_word{wrapped_difference, subtract_from_top, combine_top_two<Alu::sub>, true};
constexpr FoldingWord star_word{wrapped_product, multiply_top_by, multiply_top_two, true};
constexpr FoldingWord slash_word{quotient, divide_top_by, divide_top_two, false};
constexpr FoldingWord min_word{smaller, choose_with_literal<Cond::l>, choose_between_top_two<Cond::l>, false};
constexpr FoldingWord max_word{larger, choose_with_literal<Cond::g>, choose_between_top_two<Cond::g>, false};
constexpr FoldingWord umin_word{smaller_unsigned, choose_with_literal<Cond::b>, choose_between_top_two<Cond::b>,
                                false};
constexpr FoldingWord umax_word{larger_unsigned, choose_with_literal<Cond::a>, choose_between_top_two<Cond::a>,
                                false};

}  // namespace

void gen_negate(SystemAsm& a) { emit_dual_mode_routine(a, execute_negate, compile_negate); }
void gen_plus(SystemAsm& a) { emit_dual_mode_routine(a, execute_plus, compile_plus); }
void gen_minus(SystemAsm& a) { emit_dual_mode_routine(a, execute_minus, compile_minus); }
void gen_star(SystemAsm& a) { emit_dual_mode_routine(a, execute_star, compile_star); }
void gen_slash(SystemAsm& a) { emit_dual_mode_routine(a, execute_slash, compile_slash); }
void gen_min(SystemAsm& a) { emit_dual_mode_routine(a, execute_choice<Cond::l>, compile_min); }
void gen_max(SystemAsm& a) { emit_dual_mode_routine(a, execute_choice<Cond::g>, compile_max); }
void gen_umin(SystemAsm& a) { emit_dual_mode_routine(a, execute_choice<Cond::b>, compile_umin); }
void gen_umax(SystemAsm& a) { emit_dual_mode_routine(a, execute_choice<Cond::a>, compile_umax); }

// negate has no two-literal form: one literal becomes the negated literal.
void compile_negate() {
    int32_t literal[2];
    if (take_literal_operands(1, literal) == 1) {
        compile_folded_literal(int32_t(0u - uint32_t(literal[0])));
        return;
    }
    compile_safe_prefix(1);
    x86::neg(x86::dword_at(x86::psp));
}

void compile_plus() { compile_folding(plus_word); }
void compile_minus() { compile_folding(minus_word); }
void compile_star() { compile_folding(star_word); }
void compile_slash() {
    if (tier::hooks.slash && tier::hooks.slash()) return;
    compile_folding(slash_word);
}
void compile_min() { compile_folding(min_word); }
void compile_max() { compile_folding(max_word); }
void compile_umin() { compile_folding(umin_word); }
void compile_umax() { compile_folding(umax_word); }

}  // namespace kalvo
