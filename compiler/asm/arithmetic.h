// The arithmetic and logic of compiled code on cells: the eight-operation
// ALU group, inc dec neg not, the multiply and divide, the shift, cdq.
// Immediates in -128..127 take the sign-extended byte form wherever the
// instruction has one.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::x86 {

// The ALU operations; the value is the ModRM reg field of the immediate
// group and selects the opcode of the register forms (op * 8 + 1 or 3).
enum class Alu : uint8_t { add = 0, or_ = 1, and_ = 4, sub = 5, xor_ = 6, cmp = 7 };

void alu(Alu op, Mem32 dst, Reg src);      // op*8+1 /r: add [esi],eax is 01 06
void alu(Alu op, Reg dst, Reg src);        // op*8+3 /r: dst in the reg field
void alu(Alu op, Mem32 dst, int32_t value);  // 83 /op ib, else 81 /op id
void alu(Alu op, Reg dst, int32_t value);    // 83 /op ib, else 81 /op id

inline void add(Reg dst, int32_t value) { alu(Alu::add, dst, value); }
inline void sub(Reg dst, int32_t value) { alu(Alu::sub, dst, value); }
inline void or_(Reg dst, Reg src) { alu(Alu::or_, dst, src); }
inline void xor_(Reg dst, Reg src) { alu(Alu::xor_, dst, src); }
inline void cmp(Mem32 dst, Reg src) { alu(Alu::cmp, dst, src); }
inline void cmp(Mem32 dst, int32_t value) { alu(Alu::cmp, dst, value); }
// cmp eax, imm32 in the accumulator form (3D id), which has no byte
// immediate: always five bytes.
void cmp_eax(int32_t value);

void inc(Mem32 dst);  // FF /0
void dec(Mem32 dst);  // FF /1
void dec(Reg dst);    // 48+r
void neg(Mem32 dst);  // F7 /3
void not_(Mem32 dst);  // F7 /2
void imul(Mem32 src);                        // edx:eax = eax * src
void imul(Reg dst, Reg src, int32_t value);  // dst = src * value
void idiv(Mem32 src);  // F7 /7: eax = edx:eax / src, edx = remainder
void idiv(Reg src);
void cdq();                            // edx = the sign of eax
void shl(Mem32 dst, uint8_t count);   // the one-bit form for count 1

}  // namespace kalvo::x86
