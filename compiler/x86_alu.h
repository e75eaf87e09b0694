// The arithmetic and exchange instructions on cells that the stack and
// arithmetic primitives compile inline: ALU operations between a memory cell
// and a register or an immediate, the one-operand group (inc, dec, neg,
// idiv), xchg, cdq and the short conditional skip. Like the rest of the
// assembler for compiled code, every byte goes out through the code
// generator's emitters.
#pragma once
#include <cstdint>

#include "compiler/x86_asm.h"

namespace kalvo::x86 {

// The eight ALU operations; the value is the ModRM reg field of the
// immediate group and selects the opcode of the register form (op * 8 + 1).
enum class Alu : uint8_t { add = 0, or_ = 1, and_ = 4, sub = 5, xor_ = 6, cmp = 7 };

// op r/m32, r32: add [esi],eax is 01 06.
void alu(Alu op, Mem dst, Reg src);
// op r/m32, imm: the sign-extended byte form (83 /op ib) for -128..127, else
// 81 /op id.
void alu(Alu op, Mem dst, int32_t value);

void inc(Mem dst);   // FF /0
void dec(Mem dst);   // FF /1
void neg(Mem dst);   // F7 /3
void idiv(Mem src);  // F7 /7: eax = edx:eax / src, edx = remainder
void idiv(Reg src);
void xchg(Mem m, Reg r);  // 87 /r
void cdq();               // edx = the sign of eax

// Conditions of the short jumps (the low nibble of 70+cc).
enum class Cond : uint8_t { b = 0x2, ae = 0x3, e = 0x4, ne = 0x5, be = 0x6, a = 0x7, l = 0xC, ge = 0xD, le = 0xE, g = 0xF };
// jcc rel8: skips `distance` bytes when the condition holds.
void jcc_short(Cond c, int8_t distance);

}  // namespace kalvo::x86
