// A call of a run-time control word followed by its inline offset: a dword
// relative to its own position, which the routine adds to its return
// address (the offset's address) to branch.
#pragma once
#include <cstdint>

namespace kalvo::x86 {

// The call of routine and the offset 0, for now: the offset's address.
uint32_t call_with_offset(uint32_t routine);
// The call of routine and the offset to target.
void call_with_offset_to(uint32_t routine, uint32_t target);
// The offset at offset_address now reaches target.
void patch_offset(uint32_t offset_address, uint32_t target);

}  // namespace kalvo::x86
