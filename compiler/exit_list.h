// The exit list: the positions (offsets from CodeBase) of the displacements
// of the jumps that `exit` compiled in the open definition, which `;`
// resolves to the definition's epilogue.
#pragma once
#include <cstdint>

namespace kalvo {

// "Too many EXIT into a colon definition" beyond this.
constexpr uint32_t exit_list_max = 16;

void exit_list_reset();
uint32_t exit_list_count();
// Error 71 when the list is full.
void exit_list_check_room();
// After a room check.
void exit_list_add(uint32_t displacement_offset);
// The most recent position; the list must not be empty.
uint32_t exit_list_take();

}  // namespace kalvo
