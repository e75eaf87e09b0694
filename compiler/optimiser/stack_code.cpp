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
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/literal_folding.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/magic_divisor.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "compiler/tier_hooks.h"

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
    tier::load_top();
    cdq();
    alu(Alu::and_, edx, int32_t((1u << shift) - 1));
    alu(Alu::add, eax, edx);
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
    alu(Alu::add, edx, eax);
    mov(dword_at(psp), edx);
}

// The newest swap the tier compiled: where it starts and ends.
struct SwapAt {
    uint32_t start, end;
};
SwapAt last_swap = {0, 0};

// An operation on the top cell alone as the default forms compile it,
// op [esi] (ModRM 00 reg 110) with no immediate, a byte or a dword, and no
// overflow trap after it (a trap would report the stack in between):
// its length, or 0.
uint32_t top_cell_operation(uint32_t at, uint32_t end) {
    if (end - at < 2 || (code_byte(at + 1) & 0xC7) != 0x06) return 0;
    uint8_t op = code_byte(at), reg = uint8_t((code_byte(at + 1) >> 3) & 7);
    uint32_t length = 0;
    if (op == 0xFF && reg <= 1) length = 2;                 // inc, dec
    else if (op == 0xF7 && (reg == 2 || reg == 3)) length = 2;  // not, neg
    else if (op == 0x83 && reg != 7) length = 3;            // add or and sub xor, imm8
    else if (op == 0x81 && reg != 7) length = 6;            // the same, imm32
    return length == end - at ? length : 0;
}

// swap, an operation on the top cell, swap: the operation on the second
// cell, when the three are the last code, after OptBarrier and inside the
// definition, the first swap the tier's own.
bool second_cell_operation() {
    uint32_t here = code_here_address();
    if (last_swap.end == 0 || last_swap.start < code_floor() || last_swap.end > here) return false;
    uint32_t length = top_cell_operation(last_swap.end, here);
    if (!length) return false;
    uint8_t op[6];
    for (uint32_t n = 0; n < length; ++n) op[n] = code_byte(last_swap.end + n);
    bool known = frame_known();
    retract_code_to(last_swap.start);
    // op [esi+4]: ModRM 01 reg 110 and the displacement, then the immediate.
    emit_byte(op[0]);
    emit_byte(uint8_t(op[1] | 0x40));
    emit_byte(4);
    for (uint32_t n = 2; n < length; ++n) emit_byte(op[n]);
    frame_kept(known);
    last_swap = {0, 0};
    return true;
}


}  // namespace

void swaps_reset() { last_swap = {0, 0}; }

bool compile_swap() {
    if (!tier_active() || !unchecked()) return false;
    if (second_cell_operation()) return true;
    bool known = frame_known();
    uint32_t start = code_here_address();
    tier::load_top();
    mov(edx, dword_at(psp, 4));
    mov(dword_at(psp, 4), eax);
    mov(dword_at(psp), edx);
    frame_kept(known);
    last_swap = {start, code_here_address()};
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
