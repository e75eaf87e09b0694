// The encodings that the whole-definition compiler emits: any of EAX, ECX,
// EDX and EBX as operands, and r/m operands that are a register, a cell at
// a base register and displacement, or an absolute address. Each writes its
// bytes at HERE.
#pragma once
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/operands.h"

namespace kalvo::optimiser::forms {

struct Operand {
    enum Kind : uint8_t { reg, imm, mem, abs } kind = imm;
    x86::Reg r = x86::Reg::eax;  // reg: the register; mem: the base
    int32_t v = 0;               // imm: the value; mem, abs: the displacement
};

// A memory operand: a base and displacement, or an absolute address.
constexpr bool is_memory(const Operand& a) { return a.kind == Operand::mem || a.kind == Operand::abs; }

constexpr Operand in_reg(x86::Reg r) { return {Operand::reg, r, 0}; }
constexpr Operand immediate(int32_t v) { return {Operand::imm, x86::Reg::eax, v}; }
constexpr Operand at(x86::Reg base, int32_t disp) { return {Operand::mem, base, disp}; }
constexpr Operand at_address(uint32_t address) { return {Operand::abs, x86::Reg::eax, int32_t(address)}; }

void mov(x86::Reg dst, const Operand& src);       // any source
void store(const Operand& dst, const Operand& src);  // dst memory; src reg or imm
void store_byte(const Operand& dst, const Operand& src);
void alu(x86::Alu op, x86::Reg dst, const Operand& src);
void alu_to(x86::Alu op, const Operand& dst, const Operand& src);  // dst memory; src reg or imm
void imul(x86::Reg dst, const Operand& src);
void imul(x86::Reg dst, const Operand& src, int32_t factor);
void lea(x86::Reg dst, x86::Reg base, int32_t disp);
// lea dst, [base + index << scale_shift + disp]; index not ESP.
void lea_scaled(x86::Reg dst, x86::Reg base, x86::Reg index, uint8_t scale_shift, int32_t disp);
// shl 4, shr 5, sar 7 by count (1..31)
void shift(uint8_t kind, x86::Reg r, uint8_t count);
void movzx_byte(x86::Reg dst, const Operand& src);  // src memory
void setcc(x86::Cond c, x86::Reg r);                 // the low byte
void movzx_low_byte(x86::Reg r);                     // r = its low byte
void neg(x86::Reg r);
void not_(x86::Reg r);
void test(x86::Reg a, x86::Reg b);
void test(const Operand& a, int32_t mask);  // a register or memory
void xchg(const Operand& m, x86::Reg r);  // m memory

}  // namespace kalvo::optimiser::forms
