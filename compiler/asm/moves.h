// The data movement of compiled code: mov in its forms, movzx, lodsd, xchg,
// enter and leave, which make and give back the frame of a definition with
// local cells.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::x86 {

void mov(Reg dst, Mem32 src);        // 8B /r
void mov(Mem32 dst, Reg src);        // 89 /r
void mov(Reg dst, Reg src);          // 8B /r: dst in the reg field
void mov(Mem32 dst, int32_t value);  // C7 /0 id
void mov(Reg dst, int32_t value);    // B8+r id
void mov(Mem16 dst, Reg16 src);      // 66 89 /r
void mov(Mem8 dst, Reg8 src);        // 88 /r
void movzx(Reg dst, Mem8 src);       // 0F B6 /r
void movzx(Reg dst, Mem16 src);      // 0F B7 /r
void lodsd();                        // eax = [psp]; psp += 4
void xchg(Mem32 m, Reg r);           // 87 /r
void enter(uint16_t size);           // C8 iw 00: frame pushed, set to esp, size bytes below it
void leave();                        // esp = frame, then frame popped

}  // namespace kalvo::x86
