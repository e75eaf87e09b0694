// The calls, jumps and returns of compiled code, and the patching of a jump
// laid down before its target was known.
//
// A jump back to code already emitted takes its short form (opcode, rel8)
// when the target lies within -128..127 of the end of that form, else its
// near form (rel32). A jump forward is laid down with a zero displacement,
// named by a Patch, and patched when its target is known.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::x86 {

// The width of a displacement: the short forms' rel8 or the near forms'
// rel32.
enum class Width : uint8_t { rel8 = 1, rel32 = 4 };

// A displacement still to be filled in. Every jump here ends with its
// displacement, so it counts from at + width, as the processor counts from
// the end of the instruction.
struct Patch {
    uint32_t at;  // the address of the displacement
    Width width;
};

void call(uint32_t target);  // E8 rel32
void jmp(uint32_t target);   // E9 rel32, whatever the distance
void jmp_back(uint32_t target);          // EB rel8, else E9 rel32
void jcc_back(Cond c, uint32_t target);  // 70+cc rel8, else 0F 80+cc rel32
Patch jmp_forward();                     // E9 rel32
Patch jcc_forward(Cond c, Width w);      // 70+cc rel8 or 0F 80+cc rel32
void ret();
void nop();  // padding, and the filler of a shortened jump

// Whether the displacement can say the distance to target. A rel32 always
// can: it spans the 32-bit address space.
bool reaches(Patch p, uint32_t target);
// The displacement now reaches target. One that cannot is a fault of the
// compiler, never truncated: error 72, which the control structures raise.
void patch(Patch p, uint32_t target);

// The rel8 that a near jump's rel32 becomes when shortened: EB takes the
// place of E9, so the displacement stays where it was.
constexpr Patch short_form(Patch near_jump) { return {near_jump.at, Width::rel8}; }
// When its short form reaches target, the near jump (E9) whose rel32 is
// near_jump becomes EB rel8 and three nops: the same length, so nothing
// after it moves. Returns whether it did.
bool shorten(Patch near_jump, uint32_t target);

}  // namespace kalvo::x86
