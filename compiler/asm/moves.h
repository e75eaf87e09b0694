// The data movement of compiled code: mov in its forms, lodsd, xchg,
// and leave, which gives back the frame of a definition with locals.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::x86 {

void mov(Reg dst, Mem32 src);        // 8B /r
void mov(Mem32 dst, Reg src);        // 89 /r
void mov(Mem32 dst, int32_t value);  // C7 /0 id
void mov(Reg dst, int32_t value);    // B8+r id
void lodsd();                        // eax = [psp]; psp += 4
void xchg(Mem32 m, Reg r);           // 87 /r
void leave();                        // esp = frame, then frame popped

}  // namespace kalvo::x86
