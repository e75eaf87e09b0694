// The branches of the control-structure words in code positions, offsets
// from CodeBase, which is what the structure records keep; the encodings
// are the assembler's (compiler/asm/branches.h, inline_offsets.h).
//
// Forward branches are compiled near and patched when their target is
// known; a structure record keeps one as the position of its rel32.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::control_jumps {

// HERE as a position.
uint32_t here();

// je/jne near (0F 84/85 rel32): the position of the displacement.
uint32_t jcc_forward(x86::Cond c);
// jmp near (E9 rel32): the position of the displacement.
uint32_t jmp_forward();
// Back to target in the shortest form that reaches it.
void jcc_back(x86::Cond c, uint32_t target);
void jmp_back(uint32_t target);
// jmp near to target, always E9 rel32.
void jmp_near(uint32_t target);

// The forward branch whose rel32 is at position now reaches target.
void patch_jump(uint32_t position, uint32_t target);
// The forward jmp whose rel32 is at position becomes the short jump to
// target when that reaches it; returns whether it did.
bool shorten_forward_jump(uint32_t position, uint32_t target);

// A call of a run-time control word (its running address) followed by its
// inline offset, 0 for now: the position of the offset.
uint32_t call_with_offset(uint32_t routine);
// The same with the offset to target.
void call_with_offset_to(uint32_t routine, uint32_t target);
// The inline offset at position now reaches target.
void patch_offset(uint32_t position, uint32_t target);

}  // namespace kalvo::control_jumps
