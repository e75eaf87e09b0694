/*
 * Encodes the data movement instructions: prefix or escape byte first, then the opcode with its
 * ModRM operand, then any immediate. The overloads choose the opcode from the operand types, so
 * the width of a Mem and the order of the arguments decide which instruction comes out.
 */
#include "compiler/asm/moves.h"

#include "compiler/asm/opcodes.h"
#include "compiler/asm/operand_encoding.h"
#include "compiler/buffer/code_buffer.h"

namespace kalvo::x86 {

using namespace opcode;
using encode::number;

void mov(Reg dst, Mem32 src) { encode::memory_form(mov_load, number(dst), src.where); }

void mov(Mem32 dst, Reg src) { encode::memory_form(mov_store, number(src), dst.where); }

void mov(Reg dst, Reg src) { encode::register_form(mov_load, number(dst), src); }

void mov(Mem32 dst, int32_t value) {
    encode::memory_form(mov_imm_rm, ext_mov, dst.where);
    // The immediate must follow the whole operand, whose length varies with its displacement.
    emit_dword(uint32_t(value));
}

void mov(Reg dst, int32_t value) {
    // The register is part of the opcode, so no ModRM byte follows: ebx gives B8 + 3 = BB.
    emit_byte(uint8_t(mov_imm_reg + number(dst)));
    emit_dword(uint32_t(value));
}

void mov(Mem16 dst, Reg16 src) {
    // Without this prefix the same opcode would store 32 bits.
    emit_byte(operand_size);
    encode::memory_form(mov_store, number(src), dst.where);
}

void mov(Mem8 dst, Reg8 src) { encode::memory_form(mov_store8, number(src), dst.where); }

void movzx(Reg dst, Mem8 src) {
    emit_byte(two_byte);
    encode::memory_form(movzx_byte, number(dst), src.where);
}

void movzx(Reg dst, Mem16 src) {
    emit_byte(two_byte);
    encode::memory_form(movzx_word, number(dst), src.where);
}

void lodsd() { emit_byte(opcode::lodsd); }

void xchg(Mem32 m, Reg r) { encode::memory_form(opcode::xchg, number(r), m.where); }

void enter(uint16_t size) {
    emit_byte(opcode::enter);
    // Low byte first: a size of 0x0120 goes out as 20 01.
    emit_byte(uint8_t(size));
    emit_byte(uint8_t(size >> 8));
    emit_byte(0);  // nesting level
}

void leave() { emit_byte(opcode::leave); }

}  // namespace kalvo::x86
