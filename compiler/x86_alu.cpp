#include "compiler/x86_alu.h"

#include "compiler/code_buffer.h"

namespace kalvo::x86 {
namespace {

enum : uint8_t {
    op_group1_imm8 = 0x83,
    op_group1_imm32 = 0x81,
    op_group3 = 0xF7,  // neg is /3, idiv /7
    op_group5 = 0xFF,  // inc is /0, dec /1
    op_xchg = 0x87,
    op_cdq = 0x99,
    op_jcc_short = 0x70,
};
enum : uint8_t { ext_inc = 0, ext_dec = 1, ext_neg = 3, ext_idiv = 7 };

constexpr uint8_t mod_register = 3;

bool fits_byte(int32_t v) { return v >= -128 && v <= 127; }

// An instruction "opcode r/m32" whose ModRM reg field is `reg` (a register
// or an opcode extension). The memory operand's encoding (ModRM, SIB,
// displacement) is the one mov's store form lays down, so it is taken from
// there and only the opcode byte is replaced.
void memory_form(uint8_t opcode, uint8_t reg, Mem m) {
    uint32_t at = code_here_address();
    mov(m, Reg(reg));
    *reinterpret_cast<uint8_t*>(uintptr_t(at)) = opcode;
}

void register_form(uint8_t opcode, uint8_t reg, Reg rm) {
    emit_byte(opcode);
    emit_byte(uint8_t(mod_register << 6 | reg << 3 | uint8_t(rm)));
}

}  // namespace

void alu(Alu op, Mem dst, Reg src) { memory_form(uint8_t(uint8_t(op) * 8 + 1), uint8_t(src), dst); }

void alu(Alu op, Mem dst, int32_t value) {
    if (fits_byte(value)) {
        memory_form(op_group1_imm8, uint8_t(op), dst);
        emit_byte(uint8_t(value));
    } else {
        memory_form(op_group1_imm32, uint8_t(op), dst);
        emit_dword(uint32_t(value));
    }
}

void inc(Mem dst) { memory_form(op_group5, ext_inc, dst); }
void dec(Mem dst) { memory_form(op_group5, ext_dec, dst); }
void neg(Mem dst) { memory_form(op_group3, ext_neg, dst); }
void idiv(Mem src) { memory_form(op_group3, ext_idiv, src); }
void idiv(Reg src) { register_form(op_group3, ext_idiv, src); }
void xchg(Mem m, Reg r) { memory_form(op_xchg, uint8_t(r), m); }
void cdq() { emit_byte(op_cdq); }

void jcc_short(Cond c, int8_t distance) {
    emit_byte(uint8_t(op_jcc_short | uint8_t(c)));
    emit_byte(uint8_t(distance));
}

}  // namespace kalvo::x86
