// swap and / in the optimising tier, while ?safe is off.
//
// swap moves both cells through registers instead of the default form's
// xchg with memory, which the processor locks. / divides without that
// xchg, and by a literal divisor other than 0 and -1 (whose default forms
// raise error 2 at run time, or fold at compile time) without idiv: by a
// power of two with a shift that rounds toward zero as idiv does, by any
// other divisor with a multiply by its reciprocal (the signed magic number
// and shift, which give idiv's truncated quotient for every dividend).
// Every form leaves the stack as the default form does at each point where
// an error could be reported.
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/codegen.h"
#include "compiler/literal_folding.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/magic_divisor.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"

namespace kalvo::optimiser {
namespace {

using namespace x86;

// ( a b -- a/b ): the default's stack at the idiv (b in the top cell) kept,
// should the division fault.
void divide_general() {
    lodsd();
    mov(ebx, eax);
    mov(eax, dword_at(psp));
    mov(dword_at(psp), ebx);
    cdq();
    idiv(ebx);
    mov(dword_at(psp), eax);
}

// The top cell divided by 2^shift (1..31), negated for a negative divisor.
void divide_by_power_of_two(uint32_t shift, bool negative) {
    mov(eax, dword_at(psp));
    cdq();
    and_imm(edx, int32_t((1u << shift) - 1));
    add_reg(eax, edx);
    sar_reg(eax, uint8_t(shift));
    if (negative) neg_reg(eax);
    mov(dword_at(psp), eax);
}

void divide_by_magic(int32_t divisor) {
    MagicDivisor m = magic_divisor(divisor);
    mov(eax, m.multiplier);
    imul(dword_at(psp));
    if (divisor > 0 && m.multiplier < 0) add_load(edx, psp, 0);
    if (divisor < 0 && m.multiplier > 0) sub_load(edx, psp, 0);
    if (m.shift) sar_reg(edx, uint8_t(m.shift));
    mov(eax, edx);
    shr_reg(eax, 31);
    add_reg(edx, eax);
    mov(dword_at(psp), edx);
}

uint32_t power_of_two_shift(int32_t divisor) {
    uint32_t magnitude = divisor < 0 ? 0u - uint32_t(divisor) : uint32_t(divisor);
    if (magnitude & (magnitude - 1)) return 0;
    uint32_t shift = 0;
    while ((1u << shift) != magnitude) ++shift;
    return shift;
}

}  // namespace

bool compile_swap() {
    if (!tier_active() || !unchecked()) return false;
    bool known = frame_known();
    mov(eax, dword_at(psp));
    mov(edx, dword_at(psp, 4));
    mov(dword_at(psp, 4), eax);
    mov(dword_at(psp), edx);
    frame_kept(known);
    return true;
}

bool compile_slash() {
    if (!tier_active() || !unchecked()) return false;
    int32_t literal[2];
    int taken = take_literal_operands(2, literal);
    // Two literals fold at compile time, and the divisors 0 and -1 keep
    // their run-time errors: the default form does those, given its
    // literals back.
    if (taken == 2 || (taken == 1 && (literal[0] == 0 || literal[0] == -1))) {
        if (taken == 2) compile_literal(literal[1]);
        compile_literal(literal[0]);
        return false;
    }
    bool known = frame_known();
    if (taken == 0) {
        divide_general();
    } else if (literal[0] != 1) {
        uint32_t shift = power_of_two_shift(literal[0]);
        if (shift) divide_by_power_of_two(shift, literal[0] < 0);
        else divide_by_magic(literal[0]);
    }
    frame_kept(known);
    return true;
}

}  // namespace kalvo::optimiser
