// The recognition of code already emitted, and the one rewrite that turns
// it into other code: the tail call's call made a jump. The literal folder
// and ?enought read the literal pushes; `;` reads the final call.
#pragma once
#include <cstdint>

namespace kalvo::x86 {

// E8 rel32.
constexpr uint32_t near_call_size = 5;
// A near call at address: its target.
bool is_near_call(uint32_t address, uint32_t& target);
// The near call at address becomes a near jump to the same target.
void call_to_jump(uint32_t address);

// The literal push: sub psp,4 then mov dword [psp],value.
constexpr uint32_t literal_push_size = 9;
bool is_literal_push(uint32_t address, int32_t& value);

}  // namespace kalvo::x86
