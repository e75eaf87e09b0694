#include "compiler/asm/moves.h"

#include "compiler/asm/opcodes.h"
#include "compiler/asm/operand_encoding.h"
#include "compiler/code_buffer.h"

namespace kalvo::x86 {

using namespace opcode;
using encode::number;

void mov(Reg dst, Mem32 src) {
    emit_byte(mov_load);
    encode::memory_operand(number(dst), src.where);
}

void mov(Mem32 dst, Reg src) {
    emit_byte(mov_store);
    encode::memory_operand(number(src), dst.where);
}

void mov(Reg dst, Reg src) {
    emit_byte(mov_load);
    encode::register_operand(number(dst), src);
}

void mov(Mem32 dst, int32_t value) {
    emit_byte(mov_imm_rm);
    encode::memory_operand(ext_mov, dst.where);
    emit_dword(uint32_t(value));
}

void mov(Reg dst, int32_t value) {
    emit_byte(uint8_t(mov_imm_reg + number(dst)));
    emit_dword(uint32_t(value));
}

void mov(Mem16 dst, Reg16 src) {
    emit_byte(operand_size);
    emit_byte(mov_store);
    encode::memory_operand(number(src), dst.where);
}

void mov(Mem8 dst, Reg8 src) {
    emit_byte(mov_store8);
    encode::memory_operand(number(src), dst.where);
}

void movzx(Reg dst, Mem8 src) {
    emit_byte(two_byte);
    emit_byte(movzx_byte);
    encode::memory_operand(number(dst), src.where);
}

void movzx(Reg dst, Mem16 src) {
    emit_byte(two_byte);
    emit_byte(movzx_word);
    encode::memory_operand(number(dst), src.where);
}

void lodsd() { emit_byte(opcode::lodsd); }

void xchg(Mem32 m, Reg r) {
    emit_byte(opcode::xchg);
    encode::memory_operand(number(r), m.where);
}

void leave() { emit_byte(opcode::leave); }

}  // namespace kalvo::x86
