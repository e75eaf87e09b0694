// .S: the parameter stack at the console, from the deepest cell to the top.
#pragma once
#include <cstdint>

namespace kalvo {

// The stack whose pointer is psp and whose top is top: "Stack: empty", or
// "Stack: " and each cell printed as `.` does (current base) and a blank.
// A pointer outside the stack's block (above the top, or below its 16
// cells) shows what it can: nothing above the top, the block's cells below.
void print_stack(uint32_t psp, uint32_t top);

// .S ( -- ): the running thread's stack, unchanged.
void word_dot_s();

}  // namespace kalvo
