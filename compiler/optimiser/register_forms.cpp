/*
 * Turns operations and operands into x86 machine code, one emit_byte at a time, keeping no state
 * between calls. A typical form writes its opcode, then modrm adds the operand byte with any SIB
 * and displacement, and an immediate comes last, the order in which the processor reads them.
 * Operand kinds are not checked, so a kind that a form does not take is encoded as a different
 * instruction. Lengths vary with the values.
 */
#include "compiler/optimiser/register_forms.h"

#include "compiler/buffer/code_buffer.h"

namespace kalvo::optimiser::forms {
namespace {

uint8_t code(x86::Reg r) { return uint8_t(r); }

// Low byte first: -2 becomes FE FF FF FF.
void dword(int32_t v) {
    for (int n = 0; n < 4; ++n) emit_byte(uint8_t(uint32_t(v) >> (8 * n)));
}

// ModRM (and SIB, displacement) for `reg` and the r/m operand.
void modrm(uint8_t reg, const Operand& rm) {
    reg = uint8_t(reg << 3);
    if (rm.kind == Operand::reg) return emit_byte(uint8_t(0xC0 | reg | code(rm.r)));
    if (rm.kind == Operand::abs) {
        emit_byte(uint8_t(0x05 | reg));
        return dword(rm.v);
    }
    uint8_t base = code(rm.r);
    // With ESP as base, r/m 4 means that a SIB byte follows; 0x24 says base ESP, no index.
    bool sib = rm.r == x86::Reg::esp;
    // EBP without a displacement would read as the absolute form (mod 0, r/m 5), so it takes a
    // zero disp8 below.
    if (rm.v == 0 && rm.r != x86::Reg::ebp) {
        emit_byte(uint8_t(reg | base));
        if (sib) emit_byte(0x24);
    } else if (rm.v >= -128 && rm.v <= 127) {
        emit_byte(uint8_t(0x40 | reg | base));
        if (sib) emit_byte(0x24);
        emit_byte(uint8_t(rm.v));
    } else {
        emit_byte(uint8_t(0x80 | reg | base));
        if (sib) emit_byte(0x24);
        dword(rm.v);
    }
}

// The processor sign-extends the short immediate: -128 fits in a byte, 128 needs four.
void op_imm(uint8_t ext, const Operand& dst, int32_t v) {
    bool small = v >= -128 && v <= 127;
    emit_byte(small ? 0x83 : 0x81);
    modrm(ext, dst);
    if (small) emit_byte(uint8_t(v));
    else dword(v);
}

}  // namespace

void mov(x86::Reg dst, const Operand& src) {
    if (src.kind == Operand::imm) {
        emit_byte(uint8_t(0xB8 + code(dst)));
        return dword(src.v);
    }
    // A move to itself emits nothing, so callers cannot count on a fixed length.
    if (src.kind == Operand::reg && src.r == dst) return;
    emit_byte(0x8B);
    modrm(code(dst), src);
}

void store(const Operand& dst, const Operand& src) {
    if (src.kind == Operand::imm) {
        emit_byte(0xC7);
        modrm(0, dst);
        return dword(src.v);
    }
    emit_byte(0x89);
    modrm(code(src.r), dst);
}

void store_byte(const Operand& dst, const Operand& src) {
    if (src.kind == Operand::imm) {
        emit_byte(0xC6);
        modrm(0, dst);
        return emit_byte(uint8_t(src.v));
    }
    emit_byte(0x88);
    modrm(code(src.r), dst);
}

// The operation's number is both the /digit of the immediate form and, times 8, the opcode's base:
// 5 gives 2B here and 29 in alu_to.
void alu(x86::Alu op, x86::Reg dst, const Operand& src) {
    if (src.kind == Operand::imm) return op_imm(uint8_t(op), in_reg(dst), src.v);
    emit_byte(uint8_t(uint8_t(op) * 8 + 3));
    modrm(code(dst), src);
}

void alu_to(x86::Alu op, const Operand& dst, const Operand& src) {
    if (src.kind == Operand::imm) return op_imm(uint8_t(op), dst, src.v);
    emit_byte(uint8_t(uint8_t(op) * 8 + 1));
    modrm(code(src.r), dst);
}

void imul(x86::Reg dst, const Operand& src) {
    emit_byte(0x0F);
    emit_byte(0xAF);
    modrm(code(dst), src);
}

void imul(x86::Reg dst, const Operand& src, int32_t factor) {
    bool small = factor >= -128 && factor <= 127;
    emit_byte(small ? 0x6B : 0x69);
    modrm(code(dst), src);
    if (small) emit_byte(uint8_t(factor));
    else dword(factor);
}

void lea(x86::Reg dst, x86::Reg base, int32_t disp) {
    emit_byte(0x8D);
    modrm(code(dst), at(base, disp));
}

void lea_scaled(x86::Reg dst, x86::Reg base, x86::Reg index, uint8_t scale_shift, int32_t disp) {
    emit_byte(0x8D);
    bool none = disp == 0 && base != x86::Reg::ebp, small = disp >= -128 && disp <= 127;
    uint8_t mod = none ? 0x00 : small ? 0x40 : 0x80;
    // r/m 4 calls for the SIB byte: EAX = EBX + ECX * 4 + 8 gives 8D 44 8B 08.
    emit_byte(uint8_t(mod | (code(dst) << 3) | 0x04));
    emit_byte(uint8_t((scale_shift << 6) | (code(index) << 3) | code(base)));
    if (none) return;
    if (small) emit_byte(uint8_t(disp));
    else dword(disp);
}

void shift(uint8_t kind, x86::Reg r, uint8_t count) {
    if (count == 1) {
        emit_byte(0xD1);
        return modrm(kind, in_reg(r));
    }
    emit_byte(0xC1);
    modrm(kind, in_reg(r));
    emit_byte(count);
}

void movzx_byte(x86::Reg dst, const Operand& src) {
    emit_byte(0x0F);
    emit_byte(0xB6);
    modrm(code(dst), src);
}

// The upper 24 bits keep their old value until movzx_low_byte clears them.
void setcc(x86::Cond c, x86::Reg r) {
    emit_byte(0x0F);
    emit_byte(uint8_t(0x90 | uint8_t(c)));
    modrm(0, in_reg(r));
}

void movzx_low_byte(x86::Reg r) {
    emit_byte(0x0F);
    emit_byte(0xB6);
    modrm(code(r), in_reg(r));
}

void neg(x86::Reg r) {
    emit_byte(0xF7);
    modrm(3, in_reg(r));
}

void not_(x86::Reg r) {
    emit_byte(0xF7);
    modrm(2, in_reg(r));
}

void test(x86::Reg a, x86::Reg b) {
    emit_byte(0x85);
    modrm(code(b), in_reg(a));
}

// This opcode has no sign-extended byte form, so the mask takes four bytes even when small.
void test(const Operand& a, int32_t mask) {
    emit_byte(0xF7);
    modrm(0, a);
    dword(mask);
}

void xchg(const Operand& m, x86::Reg r) {
    emit_byte(0x87);
    modrm(code(r), m);
}

}  // namespace kalvo::optimiser::forms
