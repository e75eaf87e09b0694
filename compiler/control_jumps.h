// The branches that the control-structure words compile, and the inline
// offsets of their run-time words. Code positions are offsets from CodeBase
// (what the structure records keep); the patch functions take them so.
//
// Short or near is decided here and nowhere else: a backward branch takes
// its 2-byte form (opcode, rel8) when the target lies within -128..127 of
// the end of that form, else its near form (rel32 from the end of the
// instruction). Forward branches are compiled near, with a zero
// displacement, and patched when their target is known.
#pragma once
#include <cstdint>

namespace kalvo::control_asm {

// The conditions the structures test: the flag in EAX was zero (e) or not.
enum class Cond : uint8_t { e = 0x4, ne = 0x5 };

// HERE as an offset from CodeBase.
uint32_t here();

// lodsd; or eax,eax: pops the flag and sets ZF from it (AD 0B C0).
void pop_flag();
// je/jne near with a zero displacement (0F 84/85 00000000); the position
// of the displacement.
uint32_t jcc_forward(Cond c);
// jmp near with a zero displacement (E9 00000000); the position of the
// displacement.
uint32_t jmp_forward();
// je/jne back to target: 74/75 rel8 when it reaches, else 0F 84/85 rel32.
void jcc_back(Cond c, uint32_t target);
// jmp back to target: EB rel8 when it reaches, else E9 rel32.
void jmp_back(uint32_t target);
// jmp near to target, always E9 rel32.
void jmp_near(uint32_t target);
// dec dword ptr [ebp + d8] with d8 = -4 - 4k: local cell k of the frame
// that 1loc ... 4loc make (FF 4D d8).
void dec_local(uint32_t k);

// The near jump or conditional jump whose rel32 is at position now reaches
// target.
void patch_jump(uint32_t position, uint32_t target);
// The near jump (E9) whose rel32 is at position becomes EB rel8 and three
// nops when target lies at most 128 bytes after position (the short form
// ends at position + 1); returns whether it did.
bool shorten_forward_jump(uint32_t position, uint32_t target);

// A call of a run-time control word (its running address) followed by its
// inline offset, 0 for now: the position of the offset.
uint32_t call_with_offset(uint32_t routine);
// The same with the offset to target (target - position of the offset).
void call_with_offset_to(uint32_t routine, uint32_t target);
// The inline offset at position now reaches target.
void patch_offset(uint32_t position, uint32_t target);

}  // namespace kalvo::control_asm
