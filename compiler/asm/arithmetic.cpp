/*
 * Emits the x86 machine code for integer arithmetic, logic, shifts and comparison on 32-bit
 * operands. Each call appends one instruction, opcode and operand bytes first and any immediate
 * last, so calls must be made in execution order. The ModRM reg field carries either a register
 * or, for the grouped opcodes, the number that selects the operation.
 */
#include "compiler/asm/arithmetic.h"

#include "compiler/asm/opcodes.h"
#include "compiler/asm/operand_encoding.h"
#include "compiler/buffer/code_buffer.h"

namespace kalvo::x86 {
namespace {

using namespace opcode;
using encode::number;

constexpr uint8_t field(Alu op) { return uint8_t(op); }

void memory_form(uint8_t op, uint8_t reg, Mem32 m) { encode::memory_form(op, reg, m.where); }

// A register form with an immediate: the byte form (short_op ib) when the
// value fits, else the dword form (long_op id).
void immediate_form(uint8_t short_op, uint8_t long_op, uint8_t reg, Reg rm, int32_t value) {
    // One decision drives both opcode and immediate width; if they disagreed, the processor would
    // misread the following bytes. 127 takes one byte, 128 takes four.
    bool as_byte = fits_byte(value);
    encode::register_form(as_byte ? short_op : long_op, reg, rm);
    encode::immediate(value, as_byte);
}

}  // namespace

// For cmp, 7 * 8 + 1 gives opcode 39h.
void alu(Alu op, Mem32 dst, Reg src) { memory_form(uint8_t(alu_store + field(op) * 8), number(src), dst); }

void alu(Alu op, Reg dst, Reg src) { encode::register_form(uint8_t(alu_load + field(op) * 8), number(dst), src); }

void alu(Alu op, Mem32 dst, int32_t value) {
    bool as_byte = fits_byte(value);
    memory_form(as_byte ? group1_imm8 : group1_imm32, field(op), dst);
    encode::immediate(value, as_byte);
}

void alu(Alu op, Reg dst, int32_t value) { immediate_form(group1_imm8, group1_imm32, field(op), dst, value); }

void cmp_eax(int32_t value) {
    emit_byte(cmp_eax_imm32);
    emit_dword(uint32_t(value));
}

void inc(Mem32 dst) { memory_form(group5, ext_inc, dst); }
void dec(Mem32 dst) { memory_form(group5, ext_dec, dst); }
void dec(Reg dst) { emit_byte(uint8_t(dec_reg + number(dst))); }
void neg(Mem32 dst) { memory_form(group3, ext_neg, dst); }
void not_(Mem32 dst) { memory_form(group3, ext_not, dst); }
void imul(Mem32 src) { memory_form(group3, ext_imul, src); }

// Unlike the ALU group, the reg field here holds the destination, so dst and src may differ.
void imul(Reg dst, Reg src, int32_t value) { immediate_form(imul_imm8, imul_imm32, number(dst), src, value); }

// The dividend is edx:eax, so a 32-bit value in eax needs cdq first; a zero divisor or a quotient
// beyond 32 bits raises a divide error.
void idiv(Mem32 src) { memory_form(group3, ext_idiv, src); }

void idiv(Reg src) { encode::register_form(group3, ext_idiv, src); }

// The qualifier is needed because plain cdq also names this function.
void cdq() { emit_byte(opcode::cdq); }

void shl(Mem32 dst, uint8_t count) {
    memory_form(count == 1 ? shift_one : shift_imm8, ext_shl, dst);
    // The one-bit opcode has no count byte; an extra one would be decoded as the next instruction.
    if (count != 1) emit_byte(count);
}

}  // namespace kalvo::x86
